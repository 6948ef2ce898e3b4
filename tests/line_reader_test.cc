#include "reader/line_reader.h"

#include "console/run_error.h"
#include "tests/expected_output.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>

namespace {

using namespace std::string_literals;

// What the reader gives for a file of `bytes`: its lines, then the number of
// the RunError that stopped it, if one did.
struct Reading {
    std::vector<std::string> lines;
    std::optional<int> errorNumber;
    /// For each line, whether it ended at a CR with no LF after it.
    std::vector<bool> loneCarriageReturns = {};
};

// With a code, the lines the reader gives when asked for those that open
// with it; with a letter too, told that it may pass over those without the
// letter from their fifth byte on, or with a pair, those without the pair.
Reading readAll(const std::string& bytes, std::optional<std::string_view> code = std::nullopt,
    std::optional<FirstLetter> letter = std::nullopt, std::optional<LetterPair> pair = std::nullopt)
{
    TemporaryRoot root;
    root.writeFile("index", bytes);
    OpenFiles files;
    Reading reading;
    try {
        LineReader reader(BeforeRead{}, files);
        reader.open(root.path + "/index", code.value_or(std::string_view()));
        if (letter)
            reader.passLinesWithout(*letter, 4);
        if (pair)
            reader.passLinesWithout(*pair, 4);
        std::string_view line;
        while (code ? reader.readWantedLine(line) : !reader.atEnd()) {
            reading.lines.emplace_back(code ? line : reader.readLine());
            reading.loneCarriageReturns.push_back(reader.lineEndedByLoneCarriageReturn());
        }
        reader.close();
    } catch (const RunError& error) {
        reading.errorNumber = error.errorNumber;
        closeIndexFile(files);
    }
    return reading;
}

// The lines the byte-at-a-time reference gives, in the reader's terms.
Reading referenceReading(const std::string& bytes)
{
    ReferenceLines reference = readOneByteAtATime(bytes);
    Reading reading{reference.lines, std::nullopt, reference.loneCarriageReturns};
    if (reference.tooLong)
        reading.errorNumber = 5;
    return reading;
}

struct LineCase {
    std::string bytes;
    std::vector<std::string> lines;
};

const LineCase lineCases[] = {
    {"", {}},
    {"\x1A", {}},
    {"\032DIR a\r\n", {}},
    {"a\r\nb\r\n", {"a", "b"}},
    {"a\rb\r", {"a", "b"}},
    {"a\r\nb\rc", {"a", "b", "c"}},
    {"\r\r", {"", ""}},
    {"\r\n\r\n", {"", ""}},
    {"a\r\n\nb\r\n", {"a", "\nb"}},
    {"A\n\rB\r", {"A\n\rB"}},
    {"A\n\n\rB\r", {"A\n\n\rB"}},
    {"A\n\r\rB", {"A\n\r", "B"}},
    {"a\nb\nc", {"a\nb\nc"}},
    {"a\r\n\rb", {"a", "", "b"}},
    {"a\0b\r"s, {"ab"}},
    {"\0\0"s, {""}},
    {"a\n\0\rb"s, {"a\n", "b"}},
    {"a\r\0\nb"s, {"a", "\nb"}},
    {"last\032after\r\n", {"last"}},
    {"a\r\x1A\n", {"a"}},
    {"no end", {"no end"}},
};

TEST(LineReader, LineRules)
{
    for (const LineCase& lineCase : lineCases) {
        Reading reading = readAll(lineCase.bytes);
        EXPECT_EQ(lineCase.lines, reading.lines) << "input: " << testing::PrintToString(lineCase.bytes);
        EXPECT_FALSE(reading.errorNumber) << "input: " << testing::PrintToString(lineCase.bytes);
    }
}

TEST(LineReader, LongestLineIsReadAndOneMoreIsRunErrorFive)
{
    std::string longest(maximumLineLength, 'x');
    EXPECT_EQ(std::vector<std::string>({"DIR", longest, "VER"}), readAll("DIR\r\n" + longest + "\r\nVER\r\n").lines);
    EXPECT_EQ(std::vector<std::string>({longest}), readAll(longest).lines);

    Reading tooLong = readAll("DIR\r\n" + longest + "x\r\nVER\r\n");
    EXPECT_EQ(std::vector<std::string>({"DIR"}), tooLong.lines);
    EXPECT_EQ(5, tooLong.errorNumber);

    // NUL bytes are dropped before they are counted.
    EXPECT_EQ(std::vector<std::string>({longest}), readAll(longest + "\0\0\0\r"s).lines);
}

TEST(LineReader, LineEndsAcrossBlockBoundaries)
{
    // Each byte of each tail in turn is made the last byte of the first block.
    for (const std::string& tail : {"\r\nB\r"s, "\r\n\nB\r"s, "\n\rB\r"s, "\r\rB"s, "\0\r\nB"s, "\n\n\rB"s}) {
        for (std::size_t shift = 0; shift < tail.size(); ++shift) {
            std::string bytes;
            while (bytes.size() + 200 < indexBlockSize)
                bytes += std::string(99, 'y') + "\r\n";
            bytes += std::string(indexBlockSize - 1 - shift - bytes.size(), 'z');
            bytes += tail;
            Reading expected = referenceReading(bytes);
            Reading actual = readAll(bytes);
            ASSERT_FALSE(expected.errorNumber);
            EXPECT_EQ(expected.lines, actual.lines) << testing::PrintToString(tail) << " shift " << shift;
            EXPECT_EQ(expected.errorNumber, actual.errorNumber);
        }
    }
}

TEST(LineReader, RecordsAcrossBlockBoundaries)
{
    // A record of the code asked for at the very start, and around the end
    // of the first block: cut there, right after a CR, after a CR LF, after
    // an LF that begins a line, and after a CR that an LF keeps in its line.
    // Each byte of each tail in turn is made the last byte of the first block.
    for (const std::string& tail : {"\r\nVUS a\r\n"s, "\rVUS b\r"s, "\r\n\nVUS c\r"s, "x\n\rVUS d\r"s,
             "\r\nVU\r\nVUS e"s, "\r\n\n\rVUS f\r\n"s}) {
        for (std::size_t shift = 0; shift < tail.size(); ++shift) {
            std::string bytes = "VUS first\r\n";
            while (bytes.size() + 200 < indexBlockSize)
                bytes += "DIR " + std::string(95, 'y') + (bytes.size() % 3 == 0 ? "\r" : "\r\n");
            bytes += std::string(indexBlockSize - 1 - shift - bytes.size(), 'z');
            bytes += tail + "\r\nVUS last\r\n";
            TemporaryRoot root;
            root.writeFile("FBB/BIN/TOVLA.DAT", bytes);
            ProgramRun run = runProgram({"vus"}, root.path);
            EXPECT_TRUE(sameBytes(referenceListing("VUS", bytes), run.standardOutput))
                << testing::PrintToString(tail) << " shift " << shift;
        }
    }
}

TEST(LineReader, SameLinesAsReadingOneByteAtATime)
{
    // Random files over the bytes that matter, long enough to span blocks.
    std::mt19937 random(20261230);
    const std::string alphabet = "DIRVUS \r\r\r\n\n\n\0\0x\x85"s;
    for (int round = 0; round < 60; ++round) {
        std::size_t size = std::uniform_int_distribution<std::size_t>(0, 3 * indexBlockSize)(random);
        std::string bytes;
        bytes.reserve(size);
        bool longLines = round % 4 == 0;
        for (std::size_t index = 0; index < size; ++index) {
            char byte = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
            if (longLines && (byte == '\r'))
                byte = 'L';
            bytes += byte;
        }
        if (round % 5 == 1 && size > 0)
            bytes[std::uniform_int_distribution<std::size_t>(0, size - 1)(random)] = '\x1A';
        Reading expected = referenceReading(bytes);
        Reading actual = readAll(bytes);
        ASSERT_EQ(expected.lines, actual.lines) << "round " << round;
        ASSERT_EQ(expected.loneCarriageReturns, actual.loneCarriageReturns) << "round " << round;
        ASSERT_EQ(expected.errorNumber, actual.errorNumber) << "round " << round;
    }
}

TEST(LineReader, PassesOverNoLineWithTheLetter)
{
    // Lines with the letter and without, in either case and in the upper
    // half, the letter before the byte it counts from, lines too short to
    // reach it, across block ends, with LF bytes inside lines, and NUL
    // bytes in some blocks, which the reader takes byte by byte.
    // Every third round looks for a pair instead, the letter and an A.
    const std::vector<std::string> pieces = {"VUS ", "DIR x", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "y", "Y", "\x98",
        "a", "A", "\r", "\r", "\r\n", "\r\n", "\n", "\n\r", "\0"s};
    std::mt19937 random(20270102);
    for (int round = 0; round < 40; ++round) {
        FirstLetter letter{'y', round % 2 == 0};
        std::optional<LetterPair> pair;
        if (round % 3 == 2)
            pair = LetterPair{letter, {'a', false}};
        std::size_t size = std::uniform_int_distribution<std::size_t>(0, 3 * indexBlockSize)(random);
        std::string bytes;
        std::size_t lastPiece = pieces.size() - (round % 4 == 3 ? 1 : 2);
        while (bytes.size() < size)
            bytes += pieces[std::uniform_int_distribution<std::size_t>(0, lastPiece)(random)];
        if (round % 5 == 1 && !bytes.empty())
            bytes[std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random)] = '\x1A';
        if (round % 7 == 3)
            bytes.insert(bytes.size() / 2, "\rDIR " + std::string(maximumLineLength, 'x') + "\r");
        Reading expected = referenceReading(bytes);
        Reading actual = pair ? readAll(bytes, "", std::nullopt, pair) : readAll(bytes, "", letter);
        // Every line with the letter is there, in its order among the
        // others given.
        std::size_t given = 0;
        for (const std::string& line : expected.lines) {
            bool holds = false;
            for (std::size_t index = 4; index < line.size(); ++index) {
                auto byte = static_cast<unsigned char>(line[index]);
                bool isLetter = (byte | 0x20) == 'y' || (letter.upperHalf && byte >= 0x80);
                bool isPair = index + 1 < line.size() && (line[index + 1] | 0x20) == 'a';
                holds = holds || (isLetter && (!pair || isPair));
            }
            if (given < actual.lines.size() && actual.lines[given] == line)
                ++given;
            else
                ASSERT_FALSE(holds) << "round " << round << ": a line with the letter passed over";
        }
        ASSERT_EQ(actual.lines.size(), given) << "round " << round << ": lines that are none of the file's";
        ASSERT_EQ(expected.errorNumber, actual.errorNumber) << "round " << round;
    }
}

TEST(LineReader, ProgramListsWhatReadingOneByteAtATimeFinds)
{
    // Pieces of index files: records and near-records, every kind of line
    // end, tab and code page 437 bytes, and in odd rounds NUL (a block with
    // a NUL byte takes another road through the reader than one without);
    // some rounds add long lines that cross blocks, and a few a line too
    // long to read.
    const std::vector<std::string> pieces = {"DIR ", "DIR ", "DIR", "VUS ", "dir ", " DIR ", "Yagi 3 el. ", "\x85",
        "\t", "\r", "\r", "\r\n", "\r\n", "\n", "\n\r", "x", "\0"s};
    std::mt19937 random(20261231);
    for (int round = 0; round < 40; ++round) {
        std::size_t size = std::uniform_int_distribution<std::size_t>(0, 3 * indexBlockSize)(random);
        std::size_t lastPiece = pieces.size() - (round % 2 == 0 ? 2 : 1);
        std::string bytes;
        while (bytes.size() < size) {
            bytes += pieces[std::uniform_int_distribution<std::size_t>(0, lastPiece)(random)];
            if (round % 3 == 0 && random() % 200 == 0)
                bytes += std::string(std::uniform_int_distribution<std::size_t>(70, 9000)(random), 'L');
        }
        if (round % 10 == 7)
            bytes.insert(bytes.size() / 2, "DIR " + std::string(maximumLineLength, 'T') + "\r\n");
        if (round % 5 == 1 && !bytes.empty())
            bytes[std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random)] = '\x1A';

        ReferenceLines reference = readOneByteAtATime(bytes);
        TemporaryRoot root;
        root.writeFile("FBB/BIN/TOVLA.DAT", bytes);
        ProgramRun run = runProgram({"dir"}, root.path);
        // A line too long ends the listing after the records before it.
        ASSERT_TRUE(sameBytes(referenceListing("DIR", bytes), run.standardOutput)) << "round " << round;
        ASSERT_EQ(0, run.exitStatus) << "round " << round;
        ASSERT_EQ(reference.tooLong, !run.standardError.empty()) << "round " << round;
    }
}

// What reading one byte at a time finds of the lines that open with `code`.
Reading referenceOpeningWith(const std::string& bytes, std::string_view code)
{
    Reading all = referenceReading(bytes);
    Reading reading{{}, all.errorNumber};
    for (std::size_t index = 0; index < all.lines.size(); ++index) {
        if (all.lines[index].starts_with(code)) {
            reading.lines.push_back(all.lines[index]);
            reading.loneCarriageReturns.push_back(all.loneCarriageReturns[index]);
        }
    }
    return reading;
}

TEST(LineReader, LinesOpeningWithTheCodeAreThoseReadingOneByteAtATimeFinds)
{
    // The reader passes over other lines without looking at them, so the
    // places that decide whether a code opens a line are made common: runs
    // of CR and LF before it (CR LF pairs, an LF that keeps a CR in its
    // line), the code inside lines and cut short, across block ends.
    const std::vector<std::string> pieces = {"VUS ", "VUS", "VUS", "VU", "DIR ", "x", "xx", "\r", "\r", "\n", "\r\n",
        "\r\n", "\n\r", "\r\n\r\n", "\n\r\n\r", "\r\n\n", "\0"s};
    std::mt19937 random(20261233);
    for (int round = 0; round < 60; ++round) {
        std::size_t size = std::uniform_int_distribution<std::size_t>(0, 3 * indexBlockSize)(random);
        std::size_t lastPiece = pieces.size() - (round % 4 == 3 ? 1 : 2);
        std::string bytes;
        while (bytes.size() < size)
            bytes += pieces[std::uniform_int_distribution<std::size_t>(0, lastPiece)(random)];
        if (round % 5 == 1 && !bytes.empty())
            bytes[std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random)] = '\x1A';
        Reading expected = referenceOpeningWith(bytes, "VUS");
        Reading actual = readAll(bytes, "VUS");
        ASSERT_EQ(expected.lines, actual.lines) << "round " << round;
        ASSERT_EQ(expected.loneCarriageReturns, actual.loneCarriageReturns) << "round " << round;
    }

    // Blocks of little else than line ends, and lines that hold a CR every
    // few bytes, each kept in the line by the LF before it: at the longest
    // length, and one byte too long, which stops the reading wherever it
    // stands.
    std::string emptyLines;
    while (emptyLines.size() < 2 * indexBlockSize)
        emptyLines += emptyLines.size() % 5000 < 2 ? "VUS e\r\n" : "\r\n";
    std::string keptCarriageReturns;
    while (keptCarriageReturns.size() < maximumLineLength - 4)
        keptCarriageReturns += "x\n\r";
    std::string longest = keptCarriageReturns.substr(0, maximumLineLength - 4);
    // Blocks that records fill are taken line by line, the others not.
    std::string records;
    while (records.size() < indexBlockSize + 5000)
        records += records.size() % 7 == 0 ? "VUS r\r\n\n\r\n" : "VUS " + std::to_string(records.size()) + "\r";
    for (const std::string& bytes : {emptyLines, emptyLines + "\n\rVUS\r\n", records + emptyLines + records,
             emptyLines.substr(0, 90000) + records + "DIR " + longest + "x\r\nVUS b\r\n",
             "VUS a\r\n" + emptyLines.substr(0, 70000) + "DIR " + longest + "\r\nVUS b\r\n",
             "VUS a\r\n" + emptyLines.substr(0, 70000) + "DIR " + longest + "x\r\nVUS b\r\n",
             "VUS a\r\n" + emptyLines.substr(0, 70000) + "VUS " + longest + "x\r\nVUS b\r\n",
             // Bytes after a Ctrl-Z in the same block are never data.
             "VUS a\r\n" + emptyLines.substr(0, 70000) + "\x1A\r\nVUS b\r\n"}) {
        Reading expected = referenceOpeningWith(bytes, "VUS");
        Reading actual = readAll(bytes, "VUS");
        EXPECT_EQ(expected.lines, actual.lines) << bytes.size();
        EXPECT_EQ(expected.loneCarriageReturns, actual.loneCarriageReturns) << bytes.size();
        EXPECT_EQ(expected.errorNumber, actual.errorNumber) << bytes.size();
    }
}

// An index of about three blocks of the given mix of records, lines too
// short to hold a code among them.
struct RecordMix {
    const char* name;
    std::vector<std::string> openings;
    std::size_t shortestText;
    std::size_t longestText;
    std::vector<std::string> lineEnds;
    bool lineFeedsInside;
};

const RecordMix recordMixes[] = {
    {"every record matching", {"VUS "}, 30, 80, {"\r\n", "\r\n", "\r"}, false},
    {"no record matching", {"DIR ", "VER ", "VAR ", "vus ", " VUS", "VU"}, 30, 80, {"\r\n", "\r"}, false},
    {"30-byte lines", {"VUS ", "DIR ", "LEG "}, 26, 26, {"\r\n", "\r\n", "\r"}, false},
    {"300-byte lines", {"VUS ", "DIR ", "LEG "}, 296, 296, {"\r\n", "\r\n", "\r"}, false},
    {"lone CR line ends", {"VUS ", "DIR ", "LEG "}, 0, 90, {"\r"}, false},
    {"LF bytes inside lines", {"VUS ", "DIR ", "LEG "}, 0, 90, {"\r\n", "\r"}, true},
};

std::string mixedIndex(const RecordMix& mix, std::mt19937& random)
{
    const std::string letters = "Antenna Yagi 3 el. 144 MHz\t\x85\x8A";
    std::string bytes;
    while (bytes.size() < 3 * indexBlockSize) {
        std::string line = mix.openings[random() % mix.openings.size()];
        std::size_t length = std::uniform_int_distribution<std::size_t>(mix.shortestText, mix.longestText)(random);
        for (std::size_t index = 0; index < length; ++index)
            line += letters[random() % letters.size()];
        if (mix.lineFeedsInside && random() % 2 == 0) {
            const char* inside[] = {"\n", "\n\n", "\n\r", "\n\r\r"};
            std::size_t at = std::uniform_int_distribution<std::size_t>(0, line.size())(random);
            line.insert(at, inside[random() % 4]);
        }
        bytes += line + mix.lineEnds[random() % mix.lineEnds.size()];
    }
    return bytes;
}

TEST(LineReader, EveryRecordMixListsWhatReadingOneByteAtATimeFinds)
{
    std::mt19937 random(20261232);
    for (const RecordMix& mix : recordMixes) {
        std::string bytes = mixedIndex(mix, random);
        // The same with a line of the longest length in the second block,
        // and with a line one byte too long there, which ends the listing.
        std::string longest = "DIR " + std::string(maximumLineLength - 4, 'L') + "\r\n";
        std::string tooLong = "LEG " + std::string(maximumLineLength - 3, 'L') + "\r\n";
        std::size_t second = bytes.find('\r', indexBlockSize + 100) + 2;
        for (const std::string& variant : {bytes, bytes.substr(0, second) + longest + bytes.substr(second),
                 bytes.substr(0, second) + tooLong + bytes.substr(second)}) {
            Reading expected = referenceReading(variant);
            Reading actual = readAll(variant);
            EXPECT_EQ(expected.lines, actual.lines) << mix.name;
            EXPECT_EQ(expected.loneCarriageReturns, actual.loneCarriageReturns) << mix.name;
            EXPECT_EQ(expected.errorNumber, actual.errorNumber) << mix.name;

            TemporaryRoot root;
            root.writeFile("FBB/BIN/TOVLA.DAT", variant);
            ProgramRun run = runProgram({"vus"}, root.path);
            EXPECT_TRUE(sameBytes(referenceListing("VUS", variant), run.standardOutput)) << mix.name;
            EXPECT_EQ(expected.errorNumber.has_value(), !run.standardError.empty()) << mix.name;
            EXPECT_EQ(0, run.exitStatus) << mix.name;
        }
    }
}

// What a reader with a `DroppedBytes` action gives: each line as handed
// out, what it dropped (a NUL as "\0", then the bytes beyond the limit), and
// the lines after each Ctrl-Z, after a "^Z" entry.
std::vector<std::string> readAllShowingDropped(const std::string& bytes)
{
    TemporaryRoot root;
    root.writeFile("index", bytes);
    OpenFiles files;
    std::vector<std::string> seen;
    std::string dropped;
    DroppedBytes show{[](void* context, std::string_view part) { static_cast<std::string*>(context)->append(part); },
        &dropped};
    LineReader reader(BeforeRead{}, files, show);
    reader.open(root.path + "/index");
    do {
        while (!reader.atEnd()) {
            std::string_view line = reader.readLine();
            seen.push_back(line.size() > 12 ? std::to_string(line.size()) + " bytes" : std::string(line));
            if (!dropped.empty())
                seen.push_back("dropped " + (dropped.size() > 12 ? std::to_string(dropped.size()) : dropped));
            dropped.clear();
        }
        seen.push_back("^Z");
    } while (reader.passCtrlZ());
    seen.pop_back();
    reader.close();
    return seen;
}

TEST(LineReader, ShowsWhatItDropsAndReadsPastCtrlZWhenAsked)
{
    using Lines = std::vector<std::string>;
    std::string longest(maximumLineLength, 'x');
    // The limit falls inside the block, and across a block end.
    std::string line(30000, 'y');
    std::string crossing = line + "\r\n" + line + "\r\n" + line + "\r\n" + line + "\r\n"
        + std::string(maximumLineLength + 20, 'z');
    static_assert(4 * 30002 < indexBlockSize && 4 * 30002 + maximumLineLength > indexBlockSize);
    struct {
        std::string bytes;
        Lines seen;
    } const cases[] = {
        {"a\0b\0\r\nc\r"s, {"ab", "dropped \0\0"s, "c"}},
        {longest + "\r\nnext\r\n", {"32766 bytes", "next"}},
        {longest + "tail\r\nnext\r\n", {"32766 bytes", "dropped tail", "next"}},
        {longest + "t\0ai\nl\n\rx\rnext"s, {"32766 bytes", "dropped t\0ai\nl\n\rx"s, "next"}},
        {"\0"s + longest + "tail\r\nnext\r\n", {"32766 bytes", "dropped \0tail"s, "next"}},
        {crossing + "\r\nlast", {"30000 bytes", "30000 bytes", "30000 bytes", "30000 bytes", "32766 bytes", "dropped 20", "last"}},
        {"a\r\n\x1A" "b\r\nc\x1A" "d", {"a", "^Z", "b", "c", "^Z", "d"}},
        {"a\x1A\x1A", {"a", "^Z", "^Z"}},
        {"a\r\x1A\nb\x1A", {"a", "^Z", "\nb", "^Z"}},
        {"no Ctrl-Z\r\n", {"no Ctrl-Z"}},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(testCase.seen, readAllShowingDropped(testCase.bytes))
            << testing::PrintToString(testCase.bytes.substr(testCase.bytes.size() > 40 ? testCase.bytes.size() - 40 : 0));

    // A Ctrl-Z in the next block, and the data after it.
    std::string far = std::string(indexBlockSize + 5, 'f') + "\x1A" + std::string(indexBlockSize, 'g') + "\rh";
    EXPECT_EQ(Lines({"32766 bytes", "dropped " + std::to_string(indexBlockSize + 5 - maximumLineLength), "^Z",
                  "32766 bytes", "dropped " + std::to_string(indexBlockSize - maximumLineLength), "h"}),
        readAllShowingDropped(far));
}

TEST(LineReader, ReadingAtTheEndIsRunErrorSixtyTwo)
{
    TemporaryRoot root;
    root.writeFile("index", "a\r\n");
    OpenFiles files;
    LineReader reader(BeforeRead{}, files);
    reader.open(root.path + "/index");
    EXPECT_EQ("a", reader.readLine());
    EXPECT_TRUE(reader.atEnd());
    try {
        reader.readLine();
        ADD_FAILURE() << "no RunError";
    } catch (const RunError& error) {
        EXPECT_EQ(62, error.errorNumber);
    }
    reader.close();
}

} // namespace
