/*
 * Converts table text between its own character set and UTF-8, and matches the sets with their
 * names. A caller can find UTF-16 by its mark with `utf16MarkOf`, then feed the bytes after the
 * mark to `decodeTable` piece by piece, giving again those it did not take. `bytesAsRead` goes the
 * other way for the single-byte sets, using the same `windows1252Character` mapping, so that both
 * directions agree.
 */
#include "tools/table_charset.h"

#include "text/ascii_text.h"
#include "text/record_text.h"

#include <span>

namespace {

// Windows-1252's bytes 80 to 9F; the five it leaves unused stand for the
// control characters of the same number, as in ISO-8859-1.
constexpr std::array<char16_t, 32> windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D,
    0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
    0x0153, 0x009D, 0x017E, 0x0178};

constexpr char32_t replacementCharacter = 0xFFFD;

// Yields the bytes written, one to four, and checks neither the room at `to` nor the character, so
// callers must pass no surrogate. For example, E9 becomes C3 A9: E9 >> 6 is 3, and its low six
// bits are 29.
std::size_t putUtf8(char32_t character, char* to)
{
    if (character < 0x80) {
        to[0] = static_cast<char>(character);
        return 1;
    }
    if (character < 0x800) {
        to[0] = static_cast<char>(0xC0 | character >> 6);
        to[1] = static_cast<char>(0x80 | (character & 0x3F));
        return 2;
    }
    if (character < 0x10000) {
        to[0] = static_cast<char>(0xE0 | character >> 12);
        to[1] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        to[2] = static_cast<char>(0x80 | (character & 0x3F));
        return 3;
    }
    to[0] = static_cast<char>(0xF0 | character >> 18);
    to[1] = static_cast<char>(0x80 | ((character >> 12) & 0x3F));
    to[2] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    to[3] = static_cast<char>(0x80 | (character & 0x3F));
    return 4;
}

// Needs `index + 1` inside `bytes`. The casts to unsigned keep a byte of 80 or more from spreading
// its sign over the other half of the unit.
char16_t unitAt(std::string_view bytes, std::size_t index, bool littleEndian)
{
    auto first = static_cast<unsigned char>(bytes[index]);
    auto second = static_cast<unsigned char>(bytes[index + 1]);
    return static_cast<char16_t>(littleEndian ? first | second << 8 : first << 8 | second);
}

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit < 0xDC00;
}

bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit < 0xE000;
}

} // namespace

// `charset` stays as it was when there is no mark. The caller has to skip the yielded length,
// since `decodeTable` would write the mark out as a character.
std::size_t utf16MarkOf(std::string_view start, TableCharset& charset)
{
    if (start.starts_with("\xFF\xFE")) {
        charset = TableCharset::utf16LittleEndian;
        return 2;
    }
    if (start.starts_with("\xFE\xFF")) {
        charset = TableCharset::utf16BigEndian;
        return 2;
    }
    return 0;
}

std::size_t decodeTable(TableCharset charset, std::string_view bytes, bool last, char* to, std::size_t& written)
{
    written = 0;
    if (charset == TableCharset::windows1252 || charset == TableCharset::iso88591) {
        for (char byte : bytes) {
            auto value = static_cast<unsigned char>(byte);
            char32_t character = value;
            if (charset == TableCharset::windows1252)
                character = windows1252Character(value);
            written += putUtf8(character, to + written);
        }
        return bytes.size();
    }
    bool littleEndian = charset == TableCharset::utf16LittleEndian;
    std::size_t index = 0;
    // Two bytes of UTF-16 give at most three of UTF-8, and a pair of
    // surrogates, four bytes, gives four.
    while (index + 2 <= bytes.size()) {
        char16_t unit = unitAt(bytes, index, littleEndian);
        char32_t character = unit;
        std::size_t taken = 2;
        if (isHighSurrogate(unit)) {
            // The partner may come with the next piece, so the two or three bytes left here are
            // not taken yet.
            if (index + 4 > bytes.size() && !last)
                break;
            // Zero is no low surrogate, so a high one at the very end falls to the replacement
            // below.
            char16_t low = index + 4 <= bytes.size() ? unitAt(bytes, index + 2, littleEndian) : 0;
            if (isLowSurrogate(low)) {
                // D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600.
                character = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                taken = 4;
            } else {
                // Only the two bytes of the lone surrogate are taken; the unit after it is read
                // again as a character of its own.
                character = replacementCharacter;
            }
        } else if (isLowSurrogate(unit)) {
            character = replacementCharacter;
        }
        written += putUtf8(character, to + written);
        index += taken;
    }
    // One odd byte can remain here; its replacement takes three bytes, still within
    // `mostUtf8PerByte`.
    if (last && index < bytes.size()) {
        written += putUtf8(replacementCharacter, to + written);
        index = bytes.size();
    }
    return index;
}

bool charsetNamed(std::string_view given, TableCharset& charset)
{
    // The two arrays differ in length, so spans give them one type to loop over.
    for (const auto& names : {std::span<const CharsetName>(charsetNames), std::span<const CharsetName>(charsetAliases)}) {
        for (const CharsetName& entry : names) {
            if (sameIgnoringCase(entry.name, given)) {
                charset = entry.charset;
                return true;
            }
        }
    }
    return false;
}

std::string_view charsetName(TableCharset charset)
{
    for (const CharsetName& entry : charsetNames) {
        if (entry.charset == charset)
            return entry.name;
    }
    // Both byte orders end here, as `charsetNames` has no entry for them.
    return "utf-16";
}

char32_t windows1252Character(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? windows1252High[byte - 0x80] : byte;
}

std::string bytesAsRead(TableCharset charset, std::string_view utf8)
{
    std::string bytes;
    bytes.reserve(utf8.size());
    for (std::size_t index = 0; index < utf8.size();) {
        std::size_t length = utf8SequenceLength(utf8.substr(index));
        if (length == 0) {
            // A byte that starts no sequence passes through unchanged.
            bytes += utf8[index++];
            continue;
        }
        // The mask drops the length bits of the first byte: 1F, 0F and 07 for lengths 2, 3 and 4.
        // So E2 82 AC gives 20AC.
        char32_t character = static_cast<unsigned char>(utf8[index]) & (0x7F >> length);
        for (std::size_t next = 1; next < length; ++next)
            character = character << 6 | (static_cast<unsigned char>(utf8[index + next]) & 0x3F);
        index += length;
        unsigned byte = 0;
        // Searches the mapping backwards by trying each byte value: in windows-1252, 20AC stops at
        // 80. Reaching 100 means the set lacks the character, which then becomes a question mark.
        while (byte < 0x100
            && (charset == TableCharset::windows1252 ? windows1252Character(static_cast<unsigned char>(byte))
                                                     : static_cast<char32_t>(byte))
                != character)
            ++byte;
        bytes += static_cast<char>(byte < 0x100 ? byte : '?');
    }
    return bytes;
}
