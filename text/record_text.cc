/*
 * Scans a record's text once for what would reach the users otherwise than it was meant, and words
 * what it finds as warnings in Italian. addTextWarnings gives a byte to the first test that claims
 * it: backslash, control byte, UTF-8 sequence, then Latin-1 accent. On the way it just counts and
 * notes first occurrences, so a text yields at most one warning for its encoding of each sort, one
 * for an escape and one for each different control byte. UTF-8 is tried before Latin-1, because a
 * byte such as E8 may open a sequence as well as stand for è.
 */
#include "text/record_text.h"

#include "text/ascii_text.h"
#include "kernels/text_scan.h"

#include <array>
#include <cstdint>

namespace {

// What the control bytes do on the console, where the users of the board
// read the listing.
struct ControlByte {
    const char* name;
    // Both members point at string literals, so a ControlByte can be returned and copied without
    // owning anything.
    const char* effect;
};

const char* symbolOnly = "sulla console è un simbolo, sul terminale di un utente può non vedersi o fare altro";

ControlByte controlByte(unsigned char byte)
{
    // The byte itself is the index, so the caller must pass 00-1F or 7F; 7F is answered by its own
    // case before the table would be read.
    static const char* const names[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "TAB", "LF",
        "VT", "FF", "CR", "SO", "SI", "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB",
        "ESC", "FS", "GS", "RS", "US"};
    switch (byte) {
    case 0x07:
        return {names[byte], "suona il campanello"};
    case 0x08:
        return {names[byte], "sulla console è un simbolo, sul terminale di un utente cancella il carattere prima"};
    case 0x09:
        return {names[byte], "va alla colonna multipla di 8 seguente, così le colonne non tornano"};
    case 0x0B:
        return {names[byte], "porta il cursore in cima allo schermo"};
    case 0x0C:
        return {names[byte], "cancella lo schermo"};
    case 0x1B:
        return {names[byte], "sulla console è un simbolo, sul terminale di un utente apre una sequenza di controllo"};
    case 0x1C:
        return {names[byte], "sposta il cursore a destra"};
    case 0x1D:
        return {names[byte], "sposta il cursore a sinistra"};
    case 0x1E:
        return {names[byte], "sposta il cursore in su"};
    case 0x1F:
        return {names[byte], "sposta il cursore in giù"};
    case 0x7F:
        return {"DEL", symbolOnly};
    default:
        return {names[byte], symbolOnly};
    }
}

// The accented letters of Italian in Latin-1; in code page 437 these bytes
// are box lines and mathematical signs, which an article title hardly has
// next to a letter.
bool isLatin1Accent(unsigned char byte)
{
    switch (byte) {
    case 0xC0: // À
    case 0xC8: // È
    case 0xC9: // É
    case 0xCC: // Ì
    case 0xD2: // Ò
    case 0xD9: // Ù
    case 0xE0: // à
    case 0xE1: // á
    case 0xE8: // è
    case 0xE9: // é
    case 0xEC: // ì
    case 0xED: // í
    case 0xF2: // ò
    case 0xF3: // ó
    case 0xF9: // ù
    case 0xFA: // ú
        return true;
    default:
        return false;
    }
}

bool isAsciiLetter(std::string_view text, std::size_t index)
{
    return index < text.size() && upperAscii(text[index]) >= 'A' && upperAscii(text[index]) <= 'Z';
}

bool isHexDigit(char byte)
{
    return (byte >= '0' && byte <= '9') || (upperAscii(byte) >= 'A' && upperAscii(byte) <= 'F');
}

} // namespace

void addTextWarnings(std::string_view text, bool lineFeedsAllowed, std::vector<std::string>& warnings)
{
    std::size_t utf8Characters = 0;
    std::string firstUtf8;
    std::size_t latin1Bytes = 0;
    unsigned char firstLatin1 = 0;
    // Stays empty until the first escape is found, and so is also the sign that later ones are
    // passed over.
    std::string firstEscape;
    // Bit n for the byte n below 20, bit 32 for 7F.
    std::uint64_t controlSeen = 0;
    // The mask tells which bytes occurred, this array in what order. 33 places hold 00-1F and 7F,
    // since the mask lets a byte in once.
    unsigned char controlOrder[33];
    std::size_t controls = 0;

    for (std::size_t index = 0; index < text.size(); ++index) {
        unsigned char byte = static_cast<unsigned char>(text[index]);
        // What is skipped here reaches none of the tests below: a test for a further byte needs
        // isByteToLookAt to let that byte through.
        if (!isByteToLookAt(byte))
            continue;
        if (byte == '\\') {
            if (firstEscape.empty() && index + 3 < text.size() && (text[index + 1] == 'x' || text[index + 1] == 'X')
                && isHexDigit(text[index + 2]) && isHexDigit(text[index + 3]))
                firstEscape = std::string(text.substr(index, 4));
        } else if (isControlByte(byte)) {
            if ((byte == '\n' || byte == '\r') && lineFeedsAllowed)
                continue;
            // 7F goes to bit 32, the first one free behind 00-1F; TAB, for one, sets bit 9. The
            // one is 64 bits wide because a shift by 32 needs more than 32 bits.
            std::uint64_t bit = std::uint64_t{1} << (byte == 0x7F ? 32 : byte);
            if ((controlSeen & bit) == 0) {
                controlSeen |= bit;
                controlOrder[controls++] = byte;
            }
        } else if (std::size_t length = utf8SequenceLength(text.substr(index))) {
            if (utf8Characters++ == 0) {
                for (std::size_t part = 0; part < length; ++part) {
                    if (part > 0)
                        firstUtf8 += ' ';
                    firstUtf8 += hexDigits(static_cast<unsigned char>(text[index + part]));
                }
            }
            // One less than the length, since the loop's own step adds the last: for C3 A0 at
            // index 4 the next byte looked at is the one at 6.
            index += length - 1;
        } else if (isLatin1Accent(byte) && (isAsciiLetter(text, index + 1) || (index > 0 && isAsciiLetter(text, index - 1)))) {
            // The neighbouring letter decides: E0 at the end of "citt" counts as à, while E0
            // between two blanks is left as a code page 437 sign.
            if (latin1Bytes++ == 0)
                firstLatin1 = byte;
        }
    }

    if (utf8Characters)
        warnings.push_back(
            "testo in UTF-8, non in code page 437 (caratteri: " + std::to_string(utf8Characters) + ", il primo " + firstUtf8
                + ")");
    if (latin1Bytes)
        warnings.push_back(
            "testo in Latin-1, non in code page 437 (lettere accentate: " + std::to_string(latin1Bytes) + ", la prima "
                + hexDigits(firstLatin1) + "; in code page 437 à è é ì ò ù sono 85 8A 82 8D 95 97)");
    if (!firstEscape.empty())
        warnings.push_back(
            "\"" + firstEscape + "\" scritto per esteso: tovla stampa le quattro lettere, non il byte "
                + firstEscape.substr(2));
    for (std::size_t index = 0; index < controls; ++index) {
        ControlByte control = controlByte(controlOrder[index]);
        warnings.push_back(
            "byte di controllo " + hexDigits(controlOrder[index]) + " (" + control.name + "): " + control.effect);
    }
}

// The lead byte sets the length and narrows the range of the second byte, where overlong forms and
// values outside Unicode show. ASCII yields 0 as well, so callers must tell it apart themselves.
// `text` must not be empty, as its first byte is read untested.
std::size_t utf8SequenceLength(std::string_view text)
{
    auto byte = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    // The index is tested before the byte is read, so a sequence cut off by the end of the text
    // yields 0.
    auto continues = [&](std::size_t index, unsigned lowest, unsigned highest) {
        return index < text.size() && byte(index) >= lowest && byte(index) <= highest;
    };
    unsigned lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF)
        return continues(1, 0x80, 0xBF) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // E0 80 80 would spell U+0000 in three bytes; from E0 A0 80, which is U+0800, three are
        // needed.
        unsigned lowest = lead == 0xE0 ? 0xA0 : 0x80;
        // ED A0 80 would be U+D800, the first surrogate, which UTF-8 does not allow.
        unsigned highest = lead == 0xED ? 0x9F : 0xBF;
        return continues(1, lowest, highest) && continues(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        unsigned lowest = lead == 0xF0 ? 0x90 : 0x80;
        // F4 8F BF BF is U+10FFFF, the last code point; F4 90 would go beyond it.
        unsigned highest = lead == 0xF4 ? 0x8F : 0xBF;
        return continues(1, lowest, highest) && continues(2, 0x80, 0xBF) && continues(3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}
