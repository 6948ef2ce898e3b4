#include "text/code_page.h"

#include "console/screen.h"
#include "text/ascii_text.h"
#include "text/record_text.h"

#include <algorithm>
#include <array>

namespace {

struct NearestForm {
    char32_t character;
    std::string_view form;
};

// The characters a spreadsheet puts in for the sysop (typographic quotes
// and dashes, the ellipsis), those an Italian title has and the page lacks
// (the capital vowels with a grave accent, written the way a typewriter
// wrote them), and the signs of prices and trade marks. The forms are code
// page 437 bytes. Sorted by character.
constexpr auto nearestForms = std::to_array<NearestForm>({
    {0x00A6, "|"}, {0x00A8, "\""}, {0x00A9, "(C)"}, {0x00AE, "(R)"}, {0x00AF, "-"}, {0x00B3, "3"},
    {0x00B4, "'"}, {0x00B8, ","}, {0x00B9, "1"}, {0x00BE, "3/4"},
    {0x00C0, "A'"}, {0x00C1, "A"}, {0x00C2, "A"}, {0x00C3, "A"}, {0x00C8, "E'"}, {0x00CA, "E"}, {0x00CB, "E"},
    {0x00CC, "I'"}, {0x00CD, "I"}, {0x00CE, "I"}, {0x00CF, "I"}, {0x00D0, "D"}, {0x00D2, "O'"}, {0x00D3, "O"},
    {0x00D4, "O"}, {0x00D5, "O"}, {0x00D7, "x"}, {0x00D8, "O"}, {0x00D9, "U'"}, {0x00DA, "U"}, {0x00DB, "U"},
    {0x00DD, "Y"}, {0x00DE, "Th"}, {0x00E3, "a"}, {0x00F0, "d"}, {0x00F5, "o"}, {0x00F8, "o"}, {0x00FD, "y"},
    {0x00FE, "th"},
    {0x0152, "OE"}, {0x0153, "oe"}, {0x0160, "S"}, {0x0161, "s"}, {0x0178, "Y"}, {0x017D, "Z"}, {0x017E, "z"},
    {0x2002, " "}, {0x2003, " "}, {0x2004, " "}, {0x2005, " "}, {0x2006, " "}, {0x2007, " "}, {0x2008, " "},
    {0x2009, " "}, {0x200A, " "},
    {0x2010, "-"}, {0x2011, "-"}, {0x2012, "-"}, {0x2013, "-"}, {0x2014, "-"}, {0x2015, "-"},
    {0x2018, "'"}, {0x2019, "'"}, {0x201A, "'"}, {0x201B, "'"}, {0x201C, "\""}, {0x201D, "\""}, {0x201E, "\""},
    {0x201F, "\""}, {0x2022, "\xF9"}, {0x2026, "..."}, {0x202F, " "}, {0x2032, "'"}, {0x2033, "\""},
    {0x2039, "<"}, {0x203A, ">"}, {0x20AC, "EUR"}, {0x2122, "TM"}, {0x2212, "-"},
});

constexpr bool sortedByCharacter()
{
    for (std::size_t index = 1; index < nearestForms.size(); ++index) {
        if (nearestForms[index - 1].character >= nearestForms[index].character)
            return false;
    }
    return true;
}
static_assert(sortedByCharacter(), "nearestForms is searched by halves");

struct PageByte {
    char32_t character;
    unsigned char byte;
};

// The character of a UTF-8 sequence known to be whole and well formed.
char32_t decodeWhole(std::string_view sequence)
{
    auto byte = [&](std::size_t index) { return static_cast<char32_t>(static_cast<unsigned char>(sequence[index])); };
    switch (sequence.size()) {
    case 1:
        return byte(0);
    case 2:
        return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
        return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
        return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    }
}

// The upper half of the page, by character, read off the display's own
// table, so that what the screen draws for a byte and what is written for a
// character are one fact. The lower half is ASCII.
using UpperHalf = std::array<PageByte, 128>;

const UpperHalf& upperHalf()
{
    static const UpperHalf table = [] {
        UpperHalf built{};
        for (unsigned byte = 0x80; byte <= 0xFF; ++byte)
            built[byte - 0x80] = {decodeWhole(glyphOf(static_cast<unsigned char>(byte))), static_cast<unsigned char>(byte)};
        std::sort(built.begin(), built.end(),
            [](const PageByte& left, const PageByte& right) { return left.character < right.character; });
        return built;
    }();
    return table;
}

// The bytes of the characters below U+0400, where the accented letters are,
// straight by character; 0 where the page lacks one.
constexpr char32_t directLimit = 0x400;
using DirectBytes = std::array<unsigned char, directLimit>;

const DirectBytes& directBytes()
{
    static const DirectBytes table = [] {
        DirectBytes built{};
        for (char32_t character = 0x20; character < 0x7F; ++character)
            built[character] = static_cast<unsigned char>(character);
        for (const PageByte& entry : upperHalf()) {
            if (entry.character < directLimit)
                built[entry.character] = entry.byte;
        }
        return built;
    }();
    return table;
}

// The byte of `character` in code page 437, or -1 when the page lacks it.
int pageByteOf(char32_t character)
{
    if (character < directLimit) {
        unsigned char byte = directBytes()[character];
        return byte != 0 ? byte : -1;
    }
    const UpperHalf& table = upperHalf();
    auto found = std::lower_bound(table.begin(), table.end(), character,
        [](const PageByte& entry, char32_t wanted) { return entry.character < wanted; });
    return found != table.end() && found->character == character ? found->byte : -1;
}

} // namespace

char32_t characterOfPageByte(unsigned char byte)
{
    return decodeWhole(glyphOf(byte));
}

void encodeCodePage437(std::string_view text, bool transliterate, EncodedText& encoded)
{
    encoded.bytes.clear();
    encoded.missing.clear();
    encoded.notUtf8 = false;
    encoded.badBytes.clear();
    encoded.replaced.clear();
    for (std::size_t index = 0; index < text.size();) {
        // Printable ASCII, most of a title, goes over as it stands, a
        // stretch at a time.
        std::size_t plain = index;
        while (plain < text.size() && text[plain] >= 0x20 && text[plain] < 0x7F)
            ++plain;
        if (plain > index) {
            encoded.bytes.append(text.data() + index, plain - index);
            index = plain;
            continue;
        }
        bool ascii = static_cast<unsigned char>(text[index]) < 0x80;
        std::size_t length = ascii ? 1 : utf8SequenceLength(text.substr(index));
        if (length == 0) {
            encoded.notUtf8 = true;
            std::size_t end = std::min(text.size(), index + 4);
            for (std::size_t bad = index; bad < end; ++bad) {
                if (bad > index)
                    encoded.badBytes += ' ';
                encoded.badBytes += hexDigits(static_cast<unsigned char>(text[bad]));
            }
            return;
        }
        char32_t character = decodeWhole(text.substr(index, length));
        index += length;
        if (int byte = pageByteOf(character); byte >= 0) {
            encoded.bytes += static_cast<char>(byte);
            continue;
        }
        std::string_view form = transliterate ? nearestForm(character) : std::string_view();
        if (form.empty()) {
            if (std::find(encoded.missing.begin(), encoded.missing.end(), character) == encoded.missing.end())
                encoded.missing.push_back(character);
            continue;
        }
        encoded.bytes += form;
        if (std::find(encoded.replaced.begin(), encoded.replaced.end(), character) == encoded.replaced.end())
            encoded.replaced.push_back(character);
    }
}

std::string_view nearestForm(char32_t character)
{
    auto found = std::lower_bound(nearestForms.begin(), nearestForms.end(), character,
        [](const NearestForm& entry, char32_t wanted) { return entry.character < wanted; });
    return found != nearestForms.end() && found->character == character ? found->form : std::string_view();
}

void appendCodePage437AsUtf8(std::string_view bytes, std::string& utf8)
{
    for (char byte : bytes) {
        unsigned char value = static_cast<unsigned char>(byte);
        if (value >= 0x20 && value < 0x7F)
            utf8 += byte;
        else
            utf8 += glyphOf(value);
    }
}

std::string codePointName(char32_t character)
{
    // At least four digits, as code points are written, and up to six.
    auto high = static_cast<unsigned char>(character >> 16);
    std::string name = high == 0 ? "" : high < 0x10 ? hexDigits(high).substr(1) : hexDigits(high);
    name += hexDigits(static_cast<unsigned char>(character >> 8));
    name += hexDigits(static_cast<unsigned char>(character));
    return "U+" + name;
}

std::string utf8Of(char32_t character)
{
    std::string bytes;
    if (character < 0x80) {
        bytes += static_cast<char>(character);
    } else if (character < 0x800) {
        bytes += static_cast<char>(0xC0 | character >> 6);
        bytes += static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        bytes += static_cast<char>(0xE0 | character >> 12);
        bytes += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | character >> 18);
        bytes += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (character & 0x3F));
    }
    return bytes;
}
