#include "console/screen.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The characters of code page 437, the display's own, by byte. The control
// codes have glyphs too: the display drew them like any other character,
// and 00 as a blank.
constexpr char16_t codePage437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8
};

struct Glyph {
    char bytes[3];
    unsigned char length;
};

constexpr std::array<Glyph, 256> glyphTable = [] {
    std::array<Glyph, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        unsigned point = codePage437[byte];
        Glyph& glyph = table[byte];
        if (point < 0x80) {
            glyph = {{static_cast<char>(point)}, 1};
        } else if (point < 0x800) {
            glyph = {{static_cast<char>(0xC0 | point >> 6), static_cast<char>(0x80 | (point & 0x3F))}, 2};
        } else {
            glyph = {{static_cast<char>(0xE0 | point >> 12), static_cast<char>(0x80 | ((point >> 6) & 0x3F)),
                         static_cast<char>(0x80 | (point & 0x3F))},
                3};
        }
    }
    return table;
}();

// The writer's own control sequences, the ANSI and DEC ones that terminals
// and their emulators have understood for decades.
constexpr std::string_view defaultRendition = "\x1b[0m";
constexpr std::string_view rowUp = "\x1b[A";
constexpr std::string_view rowDown = "\x1b[B";
constexpr std::string_view eraseRow = "\x1b[2K";

// The length of a sequence that `addNumbered` makes.
constexpr std::size_t numberedLength(int count)
{
    std::size_t digitCount = 1;
    for (; count >= 10; count /= 10)
        ++digitCount;
    return 3 + digitCount;
}

// The longest renderings of one byte, after the start of the output: 0C on
// a full text area homes, clears every row and homes again; a tab shows up
// to 8 blanks, each of which may start a new row first; a move left goes up
// a row and to any column; any other byte starts a new row and shows a glyph
// of up to 3 bytes.
constexpr std::size_t outputStartLength = cursorHiding.size() + 1 + defaultRendition.size();
constexpr std::size_t longestClear = 2 * numberedLength(screenAreaRowLimit - 1) + 1
    + screenAreaRowLimit * eraseRow.size() + (screenAreaRowLimit - 1) * rowDown.size();
constexpr std::size_t longestTab = 8 * (2 + 3);
constexpr std::size_t longestMove = rowUp.size() + numberedLength(std::numeric_limits<int>::max());
static_assert(outputStartLength + std::max({longestClear, longestTab, longestMove}) <= longestScreenRendering,
    "ScreenBytes cannot hold the longest rendering of a byte");

void addNumbered(ScreenBytes& out, int count, char final)
{
    // Room for the introducer, any int and the final byte.
    char sequence[16] = "\x1b[";
    char* end = std::to_chars(sequence + 2, sequence + sizeof sequence - 1, count).ptr;
    *end++ = final;
    out.add(std::string_view(sequence, static_cast<std::size_t>(end - sequence)));
}

void rowsUp(ScreenBytes& out, int count)
{
    // A count of 0 would mean 1 to the terminal.
    if (count > 0)
        addNumbered(out, count, 'A');
}

// An absolute column rather than a relative move: a terminal whose cursor
// waits on the last column for the next character counts relative moves
// from different places.
void toColumn(ScreenBytes& out, int column)
{
    addNumbered(out, column + 1, 'G');
}

void newRow(ScreenState& screen, int& column, ScreenBytes& out)
{
    // The terminal scrolls by itself when the row is its last one; once the
    // text area is full, that scrolling moves the area with the output.
    out.add("\r\n");
    column = 0;
    if (screen.row < screen.usedRows) {
        ++screen.row;
    } else if (screen.usedRows < screen.areaRows) {
        ++screen.usedRows;
        ++screen.row;
    }
}

void home(ScreenState& screen, int& column, ScreenBytes& out)
{
    rowsUp(out, screen.row - 1);
    out.add("\r");
    screen.row = 1;
    column = 0;
}

void show(ScreenState& screen, int lineWidth, int& column, unsigned char byte, ScreenBytes& out)
{
    // A full line keeps its last character on its own row: the next one
    // starts a new row first, so a line of exactly the width takes one row.
    if (column >= lineWidth)
        newRow(screen, column, out);
    if (screen.utf8Glyphs) {
        const Glyph& glyph = glyphTable[byte];
        out.add(std::string_view(glyph.bytes, glyph.length));
    } else {
        char plain = byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '?';
        out.add(std::string_view(&plain, 1));
    }
    ++column;
}

} // namespace

ScreenState::ScreenState(ScreenTraits traits)
    : utf8Glyphs(traits.utf8Glyphs)
    , areaRows(std::clamp(traits.rows, 1, screenAreaRowLimit))
{
}

void ScreenBytes::add(std::string_view text)
{
    // The bound above makes this impossible; should a new sequence outgrow
    // it, the program stops here instead of writing past the buffer.
    if (text.size() > sizeof bytes - size)
        std::abort();
    std::memcpy(bytes + size, text.data(), text.size());
    size += text.size();
}

std::string_view glyphOf(unsigned char byte)
{
    return std::string_view(glyphTable[byte].bytes, glyphTable[byte].length);
}

void renderScreenByte(ScreenState& screen, int lineWidth, int& column, unsigned char byte, ScreenBytes& out)
{
    if (!screen.started) {
        // The output starts at column 1 of the row the cursor stands on, in
        // the terminal's default colours, whatever an earlier program left.
        out.add(cursorHiding);
        out.add("\r");
        out.add(defaultRendition);
        screen.started = true;
        column = 0;
    }

    // The cursor stands on the last column both when the line is full and
    // when one column is left.
    int cursorColumn = column < lineWidth ? column : lineWidth - 1;
    switch (byte) {
    case 0x07:
        out.add("\x07");
        break;
    case 0x09:
        do
            show(screen, lineWidth, column, ' ', out);
        while (column % 8 != 0);
        break;
    case 0x0A:
    case 0x0D:
        newRow(screen, column, out);
        break;
    case 0x0B:
        home(screen, column, out);
        break;
    case 0x0C: {
        home(screen, column, out);
        for (int row = 1; row <= screen.usedRows; ++row) {
            out.add(eraseRow);
            if (row < screen.usedRows)
                out.add(rowDown);
        }
        rowsUp(out, screen.usedRows - 1);
        break;
    }
    case 0x1C: // right
        if (cursorColumn < lineWidth - 1) {
            column = cursorColumn + 1;
            toColumn(out, column);
        } else if (screen.row < screen.usedRows) {
            out.add("\r");
            out.add(rowDown);
            ++screen.row;
            column = 0;
        }
        break;
    case 0x1D: // left
        if (cursorColumn > 0) {
            column = cursorColumn - 1;
            toColumn(out, column);
        } else if (screen.row > 1) {
            out.add(rowUp);
            --screen.row;
            column = lineWidth - 1;
            toColumn(out, column);
        }
        break;
    case 0x1E: // up
        if (screen.row > 1) {
            out.add(rowUp);
            --screen.row;
        }
        break;
    case 0x1F: // down
        if (screen.row < screen.usedRows) {
            out.add(rowDown);
            ++screen.row;
        }
        break;
    default:
        show(screen, lineWidth, column, byte, out);
        break;
    }
}
