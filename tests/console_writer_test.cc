/*
 * Checks the bytes that a console writer puts out for a screen 80 columns wide. A table of short
 * call sequences fixes the rules for wrapping, line ends and control bytes; larger runs then push
 * text across the end of the output buffer. Whole rows are compared with the same bytes written
 * piece by piece, and the fast copy routines with their one-byte-at-a-time twins, so the simple
 * road serves as the reference for the quick one.
 */
#include "console/console_writer.h"

#include "console/byte_copy.h"
#include "tests/guarded_bytes.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <utility>

namespace {

using namespace std::string_literals;

struct WriterCase {
    const char* name;
    // Makes its calls on a fresh writer that starts at column 0, so no case depends on the one
    // before.
    std::function<void(ConsoleWriter&)> use;
    std::string expected;
};

std::string repeated(std::size_t count, char byte = 'x')
{
    return std::string(count, byte);
}

// A text moves to the next line as a whole when it would pass column 80: 79 and 5 make 84, so the
// five go below. A text that ends exactly at 80 leaves the line open, and endLine then adds a
// single line end, while a CR item adds two. A text that starts at column 0 stays whole however
// long it is, as moving it would gain nothing.
const WriterCase writerCases[] = {
    {"CR item, three blanks, text",
        [](ConsoleWriter& w) { w.writeText("\r"), w.writeSpaces(3), w.writeText("abc"), w.endLine(); },
        "\r\n   abc\r\n"},
    {"usage heading shape: the second CR item fits at column 67",
        [](ConsoleWriter& w) {
            // 58 and 9 make 67, so the CR still fits and ends this line; endLine then adds an
            // empty one.
            w.writeText("\r"), w.writeText(repeated(58)), w.writeText(repeated(9, 'y')), w.writeText("\r"), w.endLine();
        },
        "\r\n" + repeated(58) + repeated(9, 'y') + "\r\n\r\n"},
    {"a 64-byte and a 9-byte text still share the line",
        [](ConsoleWriter& w) {
            w.writeText(repeated(64)), w.writeText(repeated(9, 'y')), w.writeText("\r"), w.endLine();
        },
        repeated(64) + repeated(9, 'y') + "\r\n\r\n"},
    {"a record too long for the rest of the line starts on the next",
        [](ConsoleWriter& w) { w.writeText("   "), w.writeText(repeated(100)), w.endLine(); },
        "   \r\n" + repeated(100) + "\r\n"},
    {"the same after a blank item", [](ConsoleWriter& w) { w.writeSpaces(3), w.writeText(repeated(100)), w.endLine(); },
        "   \r\n" + repeated(100) + "\r\n"},
    {"77 bytes still fit behind three blanks",
        [](ConsoleWriter& w) { w.writeText("   "), w.writeText(repeated(77)), w.endLine(); },
        "   " + repeated(77) + "\r\n"},
    {"79 then 5", [](ConsoleWriter& w) { w.writeText(repeated(79)), w.writeText(repeated(5, 'y')), w.endLine(); },
        repeated(79) + "\r\n" + repeated(5, 'y') + "\r\n"},
    {"a text ending at column 80, then a text",
        [](ConsoleWriter& w) { w.writeText(repeated(80)), w.writeText("y"), w.endLine(); }, repeated(80) + "\r\ny\r\n"},
    {"a text ending at column 80, then endLine", [](ConsoleWriter& w) { w.writeText(repeated(80)), w.endLine(); },
        repeated(80) + "\r\n"},
    {"a CR item at column 80", [](ConsoleWriter& w) { w.writeText(repeated(80)), w.writeText("\r"); },
        repeated(80) + "\r\n\r\n"},
    {"an empty text at column 80 writes nothing", [](ConsoleWriter& w) { w.writeText(repeated(80)), w.writeText(""); },
        repeated(80)},
    {"an empty text past column 80 ends the line",
        [](ConsoleWriter& w) { w.writeText(repeated(78)), w.writeSpaces(5), w.writeText(""); },
        repeated(78) + "     \r\n"},
    {"blanks are written past the width", [](ConsoleWriter& w) { w.writeText(repeated(79)), w.writeSpaces(5); },
        repeated(79) + "     "},
    {"a long text at column 0 is never cut", [](ConsoleWriter& w) { w.writeText(repeated(100)); }, repeated(100)},
    {"blank counts are taken modulo the width, negatives as none",
        [](ConsoleWriter& w) {
            // 80 is 0 modulo the width and writes nothing, 85 leaves 5, and 32767 leaves 47, since
            // 409 * 80 is 32720.
            w.writeSpaces(0), w.writeSpaces(-3), w.writeSpaces(80), w.writeSpaces(-32768), w.writeText("|"),
                w.writeSpaces(85), w.writeText("|"), w.writeSpaces(32767), w.writeText("|");
        },
        "|     |" + repeated(47, ' ') + "|"},
    {"endLine on an empty line gives an empty line", [](ConsoleWriter& w) { w.endLine(), w.endLine(); }, "\r\n\r\n"},
    {"LF and CR inside a text become CR LF and restart the count",
        [](ConsoleWriter& w) { w.writeText("ab\ncd\re"), w.writeText(repeated(76)); }, "ab\r\ncd\r\ne" + repeated(76)},
    {"after an LF the count starts anew",
        [](ConsoleWriter& w) { w.writeText(repeated(70) + "\n" + repeated(70)), w.writeText(repeated(10, 'y')); },
        repeated(70) + "\r\n" + repeated(70) + repeated(10, 'y')},
    {"NUL bytes are dropped and take no column",
        [](ConsoleWriter& w) { w.writeText("a\0b"s), w.writeText(repeated(78)); }, "ab" + repeated(78)},
    {"a tab is kept and moves to the next multiple of 8",
        [](ConsoleWriter& w) { w.writeText(repeated(7) + "\t"), w.writeText(repeated(72, 'y')); },
        repeated(7) + "\t" + repeated(72, 'y')},
    {"a tab at column 8 moves to 16",
        [](ConsoleWriter& w) { w.writeText(repeated(8) + "\t"), w.writeText(repeated(65, 'y')); },
        repeated(8) + "\t\r\n" + repeated(65, 'y')},
    {"0B and 0C go out as they are and reset the count",
        [](ConsoleWriter& w) {
            // Each of the two bytes sets the column back to 0. That is why 80 bytes fit behind the
            // 0B, and why the z follows the 0C without a line end.
            w.writeText(repeated(70) + "\x0B"), w.writeText(repeated(80, 'y') + "\x0C"), w.writeText("z");
        },
        repeated(70) + "\x0B" + repeated(80, 'y') + "\x0C" + "z"},
    {"other control bytes and high bytes take one column each",
        [](ConsoleWriter& w) {
            // Seven bytes and 73 make 80, so the y has to wrap. If one of the seven took no
            // column, it would still fit.
            w.writeText("\x01\x07\x08\x1A\x1B\x85\xFF"), w.writeText(repeated(73)), w.writeText("y");
        },
        "\x01\x07\x08\x1A\x1B\x85\xFF" + repeated(73) + "\r\ny"},
    {"a row of 77 bytes behind three blanks", [](ConsoleWriter& w) { w.writeLine("   ", repeated(77)); },
        "   " + repeated(77) + "\r\n"},
    {"a row of 78 bytes starts on the next line", [](ConsoleWriter& w) { w.writeLine("   ", repeated(78)); },
        "   \r\n" + repeated(78) + "\r\n"},
    {"a row after a text shares its line", [](ConsoleWriter& w) { w.writeText("ab"), w.writeLine("   ", "cd"); },
        "ab   cd\r\n"},
    {"a row with a tab, an LF or a NUL", [](ConsoleWriter& w) { w.writeLine("   ", "a\tb\nc\0d"s); },
        "   a\tb\r\ncd\r\n"},
    {"an empty row", [](ConsoleWriter& w) { w.writeLine("   ", ""), w.writeLine("", ""); }, "   \r\n\r\n"},
    {"a text of line ends longer than the buffer", [](ConsoleWriter& w) { w.writeText(repeated(40000, '\n')); },
        [] {
            // Every LF grows to two bytes, so the output is twice as long as the text. A check for
            // room that counted the input bytes would be too small.
            std::string lineEnds;
            for (int count = 0; count < 40000; ++count)
                lineEnds += "\r\n";
            return lineEnds;
        }()},
};

TEST(ConsoleWriter, RedirectedBytes)
{
    for (const WriterCase& writerCase : writerCases)
        EXPECT_TRUE(sameBytes(writerCase.expected, writtenBy(writerCase.use))) << writerCase.name;
}

TEST(ConsoleWriter, OutputLargerThanTheBufferArrivesWhole)
{
    // Numbered lines make a lost, doubled or swapped stretch show up at its place.
    std::string text;
    for (int index = 0; index < 50000; ++index)
        text += "riga " + std::to_string(index) + "\n";
    std::string expected;
    for (int index = 0; index < 50000; ++index)
        expected += "riga " + std::to_string(index) + "\r\n";
    EXPECT_TRUE(sameBytes(expected, writtenBy([&](ConsoleWriter& w) { w.writeText(text); })));
    // Rows that fill the buffer to every last byte it can take before a
    // row no longer fits whole.
    for (std::size_t first = 70; first < 77; ++first) {
        std::string rows;
        std::string row = repeated(first);
        // A row takes 75 to 81 bytes with indent and line end, so this many rows come to nearly
        // twice the buffer or more and cross its end. The seven lengths vary how much room is left
        // there.
        for (std::size_t index = 0; index < 2 * outputBufferSize / 80; ++index)
            rows += "   " + row + "\r\n";
        EXPECT_TRUE(sameBytes(rows, writtenBy([&](ConsoleWriter& w) {
            for (std::size_t index = 0; index < 2 * outputBufferSize / 80; ++index)
                w.writeLine("   ", row);
        }))) << first;
    }
}

TEST(ConsoleWriter, RowsAreWrittenAsTheirTextsAndALineEnd)
{
    // A row goes into the buffer at once when it fits, low bytes and all;
    // it must give the bytes its indent, its text and a line end give, on
    // their own and row after row across the end of the buffer.
    std::mt19937 random(20261234);
    // The NUL is added as a char, and 0E and 85 are there as bytes that need no special treatment.
    // One byte in eight comes from this set, so stretches of plain text lie between them.
    const std::string alphabet = "abcdefgh  \r\n\t\x0B\x0C\x01\x08\x0E\x85"s + '\0';
    for (const char* indent : {"   ", "", "\t", " \n"}) {
        std::vector<std::string> texts;
        for (int round = 0; round < 3000; ++round) {
            // Up to 89 bytes, so that texts fall on both sides of what fits behind the indent.
            std::size_t size = random() % 90;
            std::string text;
            for (std::size_t index = 0; index < size; ++index)
                text += random() % 8 == 0 ? alphabet[random() % alphabet.size()] : 'x';
            texts.push_back(text);
        }
        // One writer takes all 3000 rows, so that the column and the fill of the buffer carry over
        // from row to row.
        std::string rows = writtenBy([&](ConsoleWriter& w) {
            for (const std::string& text : texts)
                w.writeLine(indent, text);
        });
        std::string pieces = writtenBy([&](ConsoleWriter& w) {
            for (const std::string& text : texts)
                w.writeText(indent), w.writeText(text), w.endLine();
        });
        EXPECT_TRUE(sameBytes(pieces, rows)) << testing::PrintToString(indent);
    }
}

TEST(ConsoleWriter, VectorSearchFindsLowBytesAsOneByteAtATimeDoes)
{
    // Texts of every length up to a few vector widths, with no low byte or
    // with one or two (0D, 0A, 09, 00, 01 or 0E, which is not low) placed
    // on every position, around the last overlapping load above all. The
    // text and the copy both end where readable memory does, so that a
    // kernel that reads or writes past either fails here in every build;
    // without a vector road the twins still run to the guard. Before the
    // text stand NULs, which a kernel that looked back would take for a
    // low byte, and a write before the copy shows.
    GuardedBytes source(128), target(128);
    const std::string untouched(GuardedBytes::margin, '?');
    // Runs one routine with both ends against the guard and returns its result with the bytes of
    // the copy. The target is filled with '?' first, so a byte left unwritten differs from the
    // text.
    auto copied = [&](auto copy, const std::string& text) {
        char* to = target.room(text.size(), '?');
        auto result = copy(source.place(text, '\0'), to);
        EXPECT_EQ(untouched, std::string(to - GuardedBytes::margin, GuardedBytes::margin))
            << "written before the copy of " << testing::PrintToString(text);
        return std::pair{result, std::string(to, text.size())};
    };
    // The s suffix keeps the NUL and what follows it in the string.
    const std::string lowOnes = "\r\n\t\0\x01\x0E"s;
    for (std::size_t size = 0; size <= 70; ++size) {
        std::string plain(size, 'x');
        // copyUpToLowByte returns how many bytes precede the first low one, and copyPlain whether
        // there was none. A plain text therefore gives its size and true.
        EXPECT_EQ(std::pair(size, plain), copied(copyUpToLowByte, plain)) << size;
        EXPECT_EQ(std::pair(size, plain), copied(copyUpToLowByteOneByOne, plain)) << size;
        EXPECT_EQ(std::pair(true, plain), copied(copyPlain, plain)) << size;
        EXPECT_EQ(std::pair(true, plain), copied(copyPlainOneByOne, plain)) << size;
        for (std::size_t at = 0; at < size; ++at) {
            for (char low : lowOnes) {
                std::string text = plain;
                text[at] = low;
                // The second low byte must not win over the first. Where text[at] is 0E, which is
                // not low, this LF is the one to be found.
                if (at + 5 < size)
                    text[at + 5] = '\n';
                auto [plainPart, expected] = copied(copyUpToLowByteOneByOne, text);
                auto [vectorPart, copy] = copied(copyUpToLowByte, text);
                EXPECT_EQ(plainPart, vectorPart) << testing::PrintToString(text);
                // Just the part before the low byte is compared, since the routines may differ in
                // what they leave behind it.
                EXPECT_EQ(text.substr(0, plainPart), copy.substr(0, plainPart)) << testing::PrintToString(text);
                // copyPlain copies the whole text even when it answers false, low bytes included,
                // so the full text is expected here.
                EXPECT_EQ(std::pair(plainPart == size, text), copied(copyPlainOneByOne, text))
                    << testing::PrintToString(text);
                EXPECT_EQ(std::pair(plainPart == size, text), copied(copyPlain, text)) << testing::PrintToString(text);
            }
        }
    }
}

} // namespace
