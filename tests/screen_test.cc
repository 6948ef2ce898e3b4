// Screen mode: the bytes the writer sends a terminal for what the program
// writes, on a memory file instead of a terminal.

#include "console/console_writer.h"
#include "console/screen.h"

#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::string_literals;

// One run of the writer: `use` makes the calls and `expected` is what they must send.
struct ScreenCase {
    const char* name;
    std::function<void(ConsoleWriter&)> use;
    std::string expected; // between the opening and the closing sequences
    // Most cases leave this out and get the default traits. The two that set it turn UTF-8 off or
    // give the terminal 10 rows.
    ScreenTraits traits = {};
};

// Hides the cursor, goes to column 1 and resets the colours and attributes.
const std::string opening = "\x1b[?25l\r\x1b[0m";
// Shows the cursor again, which the opening sequence hid.
const std::string closing = "\x1b[?25h";

std::string repeated(std::size_t count, char byte = 'x')
{
    return std::string(count, byte);
}

// Writes `count` one-letter lines, so that the text area holds that many rows.
void rows(ConsoleWriter& w, int count)
{
    for (int index = 0; index < count; ++index)
        w.writeText("r"), w.endLine();
}

// Two rules explain most of the line breaks expected here. A full row of 80 does not break until
// something more comes, so 80 characters and a line end give one CR LF, not two. A text that does
// not fit in the rest of the row starts on the next one, and is cut only if it is longer than a
// whole row.
const ScreenCase screenCases[] = {
    {"CR item, three blanks, text",
        [](ConsoleWriter& w) { w.writeText("\r"), w.writeSpaces(3), w.writeText("abc"), w.endLine(); },
        "\r\n   abc\r\n"},
    {"a line of exactly 80 characters takes one row",
        [](ConsoleWriter& w) { w.writeText(repeated(80)), w.endLine(), w.writeText("y"); }, repeated(80) + "\r\ny"},
    {"a text after a full line starts the next row",
        [](ConsoleWriter& w) { w.writeText(repeated(80)), w.writeText("y"), w.endLine(); }, repeated(80) + "\r\ny\r\n"},
    {"a CR item on a full line gives one empty row",
        [](ConsoleWriter& w) { w.writeText(repeated(80)), w.writeText("\r"), w.endLine(); },
        repeated(80) + "\r\n\r\n\r\n"},
    {"a 100-character record: the blanks alone, then a row of 80 and one of 20",
        [](ConsoleWriter& w) { w.writeText("   "), w.writeText(repeated(100)), w.endLine(); },
        "   \r\n" + repeated(80) + "\r\n" + repeated(20) + "\r\n"},
    {"blanks are shown characters and wrap like them",
        [](ConsoleWriter& w) { w.writeText(repeated(78)), w.writeSpaces(5), w.writeText(""), w.writeText("y"); },
        repeated(78) + "  \r\n   y"},
    {"a tab shows blanks up to the next multiple of 8, at least one",
        [](ConsoleWriter& w) { w.writeText("a\tb" + repeated(7) + "\tc"); }, "a       b" + repeated(7) + "        c"},
    {"a tab on a full line starts a new row first", [](ConsoleWriter& w) { w.writeText(repeated(80) + "\t|"); },
        repeated(80) + "\r\n        |"},
    {"LF and CR start new rows", [](ConsoleWriter& w) { w.writeText("a\nb\rc"); }, "a\r\nb\r\nc"},
    {"BEL rings and takes no column",
        [](ConsoleWriter& w) { w.writeText("\x07" + repeated(79)), w.writeText("y"), w.endLine(); },
        "\x07" + repeated(79) + "y\r\n"},
    {"control bytes are drawn as their glyphs",
        [](ConsoleWriter& w) { w.writeText("\x01\x02\x1B[31m\x1A\x0E\x08\x7F"); }, "☺☻←[31m→♫◘⌂"},
    {"NUL is a blank on the screen", [](ConsoleWriter& w) { w.writeText("a\0b"s), w.writeText(repeated(77)); },
        "a b" + repeated(77)},
    {"accented letters and the rest of the upper half",
        [](ConsoleWriter& w) { w.writeText("\x85\x8A\x82\x95\x97\x8D\x9B\xC4\xE1\xFF"); }, "àèéòùì¢─ß\u00A0"},
    {"the C1 controls of other character sets are glyphs as well",
        [](ConsoleWriter& w) { w.writeText("\x9B\x9D\x90"); }, "¢¥É"},
    {"without UTF-8, what is not printable ASCII is a question mark",
        [](ConsoleWriter& w) { w.writeText("a\x85\x1B[2J\x01\x7F~"); }, "a??[2J??~", {false, 24}},
    {"0B goes home over the rows written", [](ConsoleWriter& w) { w.writeText("ab\ncd\nef\x0Bz"); },
        "ab\r\ncd\r\nef\x1b[2A\rz"},
    {"0B on the first row", [](ConsoleWriter& w) { w.writeText("ab\x0Bz"); }, "ab\rz"},
    {"0C clears the rows written and goes home", [](ConsoleWriter& w) { w.writeText("ab\ncd\nef\x0Cz"); },
        "ab\r\ncd\r\nef\x1b[2A\r\x1b[2K\x1b[B\x1b[2K\x1b[B\x1b[2K\x1b[2Az"},
    {"1C moves right",
        [](ConsoleWriter& w) {
            // The literal is split because a hex escape takes in every hex digit after it, and `c`
            // is one. After `ab` the cursor is in column 3, so the two moves go to columns 4 and
            // 5.
            w.writeText("ab\x1C\x1C"
                        "c");
        },
        "ab\x1b[4G\x1b[5Gc"},
    {"1C from the last column goes to the next row the writer knows",
        [](ConsoleWriter& w) {
            // The 1E goes from column 2 of the second row to column 2 of the first. The 78
            // characters fill columns 2 to 79 and leave the cursor in column 80, from where 1C has
            // to go to column 1 of the row below.
            w.writeText("a\nb\x1E" + repeated(78)
                + "\x1C"
                  "c");
        },
        "a\r\nb\x1b[A" + repeated(78) + "\r\x1b[Bc"},
    {"1C on the last column of the last row stays",
        [](ConsoleWriter& w) { w.writeText(repeated(80) + "\x1C"), w.writeText("y"); }, repeated(80) + "\r\ny"},
    {"1D moves left and from column 1 to the end of the row above",
        [](ConsoleWriter& w) {
            // From column 3 the first two moves reach columns 2 and 1; the third goes up a row and
            // to column 80.
            w.writeText("ab\ncd\x1D\x1D\x1D"
                        "e");
        },
        "ab\r\ncd\x1b[2G\x1b[1G\x1b[A\x1b[80Ge"},
    {"1D on a full line moves from the last column",
        [](ConsoleWriter& w) {
            // After 80 characters the cursor still counts as being in column 80, so 1D leads to
            // 79. Then `y` and `z` take columns 79 and 80 with no line break.
            w.writeText(repeated(80)
                + "\x1D"
                  "y"),
                w.writeText("z");
        },
        repeated(80) + "\x1b[79Gyz"},
    {"1D at the top left stays",
        [](ConsoleWriter& w) {
            w.writeText("\x1D"
                        "a");
        },
        "a"},
    {"1E and 1F stay within the rows written",
        [](ConsoleWriter& w) {
            // With one row written, neither move has anywhere to go and nothing is sent. With two,
            // the first 1F and the second 1E are ignored, which leaves one move up and one down.
            w.writeText("a\x1E\x1F\nb\x1F\x1E\x1E\x1F"
                        "c");
        },
        "a\r\nb\x1b[A\x1b[Bc"},
    {"a line end from a row above the last moves down without a new row",
        [](ConsoleWriter& w) {
            // From the first of three rows, the first two line ends only reach rows 2 and 3, and
            // the third adds row 4. So the way home is 3 rows up; had each line end added a row,
            // it would be 5.
            w.writeText("a\nb\nc\x0B\n\n\n\x0B"
                        "d");
        },
        "a\r\nb\r\nc\x1b[2A\r\r\n\r\n\r\n\x1b[3A\rd"},
    {"the text area holds 24 rows, the last ones written",
        [](ConsoleWriter& w) {
            // After 30 line ends the cursor is on an empty 31st row. Only the last 24 rows can be
            // reached, so home is 23 rows up.
            rows(w, 30),
                w.writeText("\x0B"
                            "z");
        },
        [] {
            // Built by a lambda called on the spot, since the table's initialiser has no room for
            // a loop.
            std::string bytes;
            for (int index = 0; index < 30; ++index)
                bytes += "r\r\n";
            return bytes + "\x1b[23A\rz";
        }()},
    {"0C on a full text area clears all its 24 rows",
        [](ConsoleWriter& w) {
            rows(w, 30),
                w.writeText("\x0C"
                            "z");
        },
        [] {
            std::string bytes;
            for (int index = 0; index < 30; ++index)
                bytes += "r\r\n";
            bytes += "\x1b[23A\r";
            // Each row is erased and then left downwards, except the 24th, which has none below
            // it. That makes 23 moves down, which the final 23 up undo.
            for (int row = 1; row <= 24; ++row)
                bytes += row < 24 ? "\x1b[2K\x1b[B" : "\x1b[2K";
            return bytes + "\x1b[23Az";
        }()},
    {"on a shorter terminal, as many rows as it shows",
        [](ConsoleWriter& w) {
            // The area is 10 rows here, so 12 lines already overfill it and home is 9 rows up.
            rows(w, 12),
                w.writeText("\x0B"
                            "z");
        },
        [] {
            std::string bytes;
            for (int index = 0; index < 12; ++index)
                bytes += "r\r\n";
            return bytes + "\x1b[9A\rz";
        }(),
        {true, 10}},
};

TEST(Screen, TerminalBytes)
{
    for (const ScreenCase& screenCase : screenCases) {
        std::string written = writtenOnScreenBy(screenCase.use, screenCase.traits);
        EXPECT_TRUE(sameBytes(opening + screenCase.expected + closing, written)) << screenCase.name;
    }
}

TEST(Screen, NothingWrittenLeavesTheTerminalAlone)
{
    // Blanks with no text after them send nothing, not even the opening and closing sequences.
    EXPECT_TRUE(sameBytes("", writtenOnScreenBy([](ConsoleWriter& w) { w.writeText(""), w.writeSpaces(80); }, {})));
}

TEST(Screen, TheFitRuleCountsTheSameColumns)
{
    // The same calls wrap at the same places in both modes; only the bytes
    // that make a line end differ.
    auto use = [](ConsoleWriter& w) {
        // Three blanks and 77 characters fill the row to exactly 80, the longest that still fits.
        w.writeText("\r"), w.writeSpaces(3), w.writeText(repeated(77)), w.endLine();
        // 79 and 5 make 84, so the second text has to start a new row.
        w.writeText(repeated(79)), w.writeText(repeated(5, 'y')), w.endLine();
        // The tab stands in column 8, where it is one blank wide on the screen, just as it is one
        // byte in the redirected output. That is why the loop below can turn it into a single
        // blank. Then 8 and 72 fill the row, and `z` goes to the next.
        w.writeText(repeated(7) + "\t"), w.writeText(repeated(72, 'y')), w.writeText("z"), w.endLine();
    };
    std::string redirected = writtenBy(use);
    std::string screen = writtenOnScreenBy(use, {});
    std::string expected;
    for (std::size_t index = 0; index < redirected.size(); ++index) {
        if (redirected[index] == '\t')
            expected += " ";
        else
            expected += redirected[index];
    }
    EXPECT_TRUE(sameBytes(opening + expected + closing, screen));
}

TEST(Screen, EveryShownByteHasAGlyphOfOneCharacter)
{
    // An int, because an unsigned char would wrap from 255 to 0 and never end the loop.
    for (int byte = 0; byte < 256; ++byte) {
        std::string_view glyph = glyphOf(static_cast<unsigned char>(byte));
        ASSERT_FALSE(glyph.empty()) << byte;
        // One UTF-8 character: a lead byte and only continuation bytes after it.
        unsigned char lead = static_cast<unsigned char>(glyph[0]);
        // The lead byte gives the length in UTF-8: `à` starts with 0xC3 and takes two bytes, `☺`
        // starts with 0xE2 and takes three. A glyph of four bytes would fail here.
        std::size_t expectedLength = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
        EXPECT_EQ(expectedLength, glyph.size()) << byte;
        // No glyph is itself a control byte of the terminal.
        EXPECT_FALSE(lead < 0x20 || lead == 0x7F) << byte;
    }
}

} // namespace
