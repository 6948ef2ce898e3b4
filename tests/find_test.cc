// End-to-end runs of the built tovla-find: every byte of standard output
// and the exit status, for a table of searches on a small index.

#include "finder/search_words.h"
#include "tests/expected_output.h"
#include "tests/test_support.h"
#include "text/category_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// These strings are built at start-up in the order they stand, so heading and trailer must stay
// above nothingFound and the first call of found; moved below, they would be joined in before they
// exist.
const std::string heading(expectedHeading);
const std::string trailer(expectedTrailer);

// Records of several topics, with code page 437 letters (82 é, 8A è, 90 É),
// an accent typed as an apostrophe, and lines that are no records.
const std::string searchedIndex = "; parole: yagi\r\n"
                                  "DIR Yagi a 3 elementi per i 20 metri            12    3     88\r\n"
                                  "QUA Loop a telaio per le onde medie\r\n"
                                  "VER Verticale a 5/8 d'onda per i 2 metri\r\n"
                                  "dir yagi in minuscolo\r\n"
                                  " DIR yagi dopo un blank\r\n"
                                  "XYZ yagi con un codice che non c'\x8A\r\n"
                                  "DIR Yagi a 2 elementi: perch\x82 funziona\r\n"
                                  "FIL Antenna G5RV: com'\x8A fatta\r\n"
                                  "VAR PERCHE' un balun\r\n"
                                  "VUS Parabola per i 10 GHz\r\n"
                                  "LEG \x90 legale?\r\n";

// This layout holds for a record of up to 77 bytes, since 3 + 77 fills the 80 columns; a longer
// one starts on a line of its own, and a row that needs that spells it out.
std::string line(const std::string& text)
{
    return "   " + text + "\r\n";
}

const std::string yagi3 = line("DIR Yagi a 3 elementi per i 20 metri            12    3     88");
// A hex escape takes in every hex digit behind it, so the blank after \x82 also ends it; a letter
// from a to f in that place would need the literal split in two.
const std::string yagi2 = line("DIR Yagi a 2 elementi: perch\x82 funziona");
const std::string loop = line("QUA Loop a telaio per le onde medie");
const std::string vertical = line("VER Verticale a 5/8 d'onda per i 2 metri");
const std::string g5rv = line("FIL Antenna G5RV: com'\x8A fatta");
const std::string balun = line("VAR PERCHE' un balun");
const std::string dish = line("VUS Parabola per i 10 GHz");
const std::string legal = line("LEG \x90 legale?");

const std::string nothingFound = heading + line("Nessun articolo trovato con queste parole") + trailer;
// The whole output when no word is given: neither heading nor trailer goes round it.
const std::string usageLine = "DIGITARE: CERCA PAROLA... (gli articoli con tutte le parole)\r\n";

// `records` may also carry the line about unlisted articles, while `count` still tells how many
// were found: six matches under a limit of 2 list two records and end in "6 articoli".
std::string found(const std::string& records, const std::string& count)
{
    return heading + records + line(count) + trailer;
}

struct FindCase {
    const char* name;
    std::vector<std::string> words;
    std::string expected;
    // The defaults let a row stop after `expected`; a row with an index of its own must still give
    // {} here, as the fields are filled in order.
    std::vector<std::string> environment = {};
    // A literal that holds a NUL byte needs the s suffix, which keeps its full length; as a plain
    // literal it would end at the first NUL.
    std::string index = searchedIndex;
};

const std::string yagis = found(yagi3 + yagi2, "2 articoli");
const std::string perche = found(yagi2 + balun, "2 articoli");
// "per" and the words that begin with it: perché, PERCHE'.
const std::string everyPer = found(yagi3 + loop + vertical + yagi2 + balun + dish, "6 articoli");

// Expected records stand in the order of the index, whatever the order of the words. "per" finds
// six of them, so a limit that is refused shows as all six with no line about the rest, while a
// limit of 2 leaves 6 - 2 = 4 unlisted.
const FindCase findCases[] = {
    {"a word", {"yagi"}, yagis},
    {"capitals", {"YAGI"}, yagis},
    {"mixed case", {"yAgI"}, yagis},
    {"a word's start", {"yag"}, yagis},
    {"a prefix of another word", {"ele"}, yagis},
    {"a word's start only, never its middle", {"ela"}, nothingFound},
    {"one letter", {"L"}, found(loop + legal, "2 articoli")},
    {"an accented letter matches its plain letter", {"perche"}, perche},
    {"the accent typed as an apostrophe", {"PERCHE'"}, perche},
    {"the accented letter of the page", {"perch\x82"}, perche},
    {"the accented letter in UTF-8", {"perch\xC3\xA9"}, perche},
    {"an accented capital, and a word after an apostrophe", {"e"}, found(yagi3 + yagi2 + g5rv + legal, "4 articoli")},
    {"an apostrophe inside the word stands in the text too", {"com'e"}, found(g5rv, "1 articolo")},
    {"an apostrophe separates the text's words", {"onda"}, found(vertical, "1 articolo")},
    {"a slash inside the word", {"5/8"}, found(vertical, "1 articolo")},
    {"letters and digits together", {"g5rv"}, found(g5rv, "1 articolo")},
    {"page, number and year are text too", {"88"}, found(yagi3, "1 articolo")},
    {"two words", {"yagi", "funziona"}, found(yagi2, "1 articolo")},
    {"two words in one argument", {"yagi funziona"}, found(yagi2, "1 articolo")},
    {"two words in either order", {"funz", "YAG"}, found(yagi2, "1 articolo")},
    {"each word must be there", {"yagi", "zzz"}, nothingFound},
    {"nothing found", {"zzz"}, nothingFound},
    {"the code is not searched", {"dir"}, nothingFound},
    {"a line that is no record is not searched", {"minuscolo"}, nothingFound},
    {"punctuation alone is no word, beside a word", {"-", "per"}, everyPer},
    {"no word", {}, usageLine},
    {"punctuation alone is no word", {"'", "-", ""}, usageLine},
    {"at most the limit", {"per"},
        found(yagi3 + loop + line("Altri 4 articoli non elencati: aggiungere una parola alla ricerca"), "6 articoli"),
        {"TOVLA_FIND_LIMIT=2"}},
    {"one more than the limit", {"yagi"},
        found(yagi3 + line("Un altro articolo non elencato: aggiungere una parola alla ricerca"), "2 articoli"),
        {"TOVLA_FIND_LIMIT=1"}},
    {"just the limit", {"per"}, everyPer, {"TOVLA_FIND_LIMIT=6"}},
    {"a limit of 0 is no limit to use", {"per"}, everyPer, {"TOVLA_FIND_LIMIT=0"}},
    {"a limit that is no number", {"per"}, everyPer, {"TOVLA_FIND_LIMIT=due"}},
    {"a limit with a sign", {"per"}, everyPer, {"TOVLA_FIND_LIMIT=+2"}},
    {"a limit with a blank", {"per"}, everyPer, {"TOVLA_FIND_LIMIT=2 "}},
    {"an empty limit", {"per"}, everyPer, {"TOVLA_FIND_LIMIT="}},
    {"a limit too large to read", {"per"}, everyPer, {"TOVLA_FIND_LIMIT=99999999999999999999999"}},
    {"the default limit is 100", {"x"},
        found([] {
            std::string records;
            // Of the 101 records 100 are listed, and the one left over takes the singular wording.
            for (int index = 0; index < 100; ++index)
                records += line("DIR x");
            return records + line("Un altro articolo non elencato: aggiungere una parola alla ricerca");
        }(),
            "101 articoli"),
        {}, [] {
            std::string index;
            for (int count = 0; count < 101; ++count)
                index += "DIR x\r\n";
            return index;
        }()},
    {"a text of 73 bytes fits behind the code", {"r"}, found(line("DIR " + std::string(73, 'r')), "1 articolo"), {},
        "DIR " + std::string(73, 'r') + "\r\n"},
    {"a text of 74 bytes starts on its own line", {"r"}, found("   \r\nDIR " + std::string(74, 'r') + "\r\n", "1 articolo"),
        {}, "DIR " + std::string(74, 'r') + "\r\n"},
    {"the index's line rules", {"b"}, found(line("DIR b") + line("VUS a\r\nb") + line("DIR b"), "3 articoli"), {},
        "DIR a\rDIR b\r\nVUS a\nb\r\n\nDIR b\r\nDIR \0b\r\n\x1A" "DIR b\r\n"s},
    {"an empty index", {"yagi"}, nothingFound, {}, ""},
};

TEST(Find, ExactOutputAndStatus)
{
    // The checks are EXPECT, so a row that fails does not keep the later ones from running; the
    // row's name tells which it was.
    for (const FindCase& findCase : findCases) {
        TemporaryRoot root;
        root.writeFile("FBB/BIN/TOVLA.DAT", findCase.index);
        ProgramRun run = runFinder(findCase.words, root.path, findCase.environment);
        EXPECT_TRUE(sameBytes(findCase.expected, run.standardOutput)) << findCase.name;
        EXPECT_EQ("", run.standardError) << findCase.name;
        // The status is 0 for a hit, for nothing found and for the usage line alike, so only the
        // output tells them apart.
        EXPECT_EQ(0, run.exitStatus) << findCase.name;
    }
}

TEST(Find, TheSampleIndex)
{
    // This index lies in the source tree, so editing it can break the test: a second record there
    // with a word that begins with "perche" would change both the list and the count.
    ProgramRun run = runFinder({"perche'"}, TOVLA_SOURCE_DIR "/examples");
    EXPECT_TRUE(sameBytes(
        found(line("DIR Yagi a 2 elementi: perch\x82 funziona                       71      4     90"), "1 articolo"),
        run.standardOutput));
    EXPECT_EQ(0, run.exitStatus);
}

TEST(Find, MissingIndexOrDirectory)
{
    TemporaryRoot root;
    root.makeDirectory("FBB/BIN");
    ProgramRun run = runFinder({"yagi"}, root.path);
    EXPECT_TRUE(sameBytes(std::string(expectedNotFound), run.standardOutput));
    EXPECT_EQ("tovla-find: errore 53 nell'apertura di " + root.path + "/FBB/BIN/TOVLA.DAT: No such file or directory\n",
        run.standardError);
    EXPECT_EQ(0, run.exitStatus);

    // Without a word the index is not looked for.
    run = runFinder({}, root.path);
    // The index is still missing under this root, so a run that tried to open it first would have
    // answered as above instead of with the usage line.
    EXPECT_TRUE(sameBytes(usageLine, run.standardOutput));
    EXPECT_EQ(0, run.exitStatus);
}

TEST(Find, FailuresAfterTheHeadingAreSilent)
{
    TemporaryRoot root;
    // The third line has 4 + 40000 bytes, past the 32767 at which reading gives up. The output
    // then stops after the first match, with no count and no trailer, the last record is never
    // reached, and only standard error tells why.
    root.writeFile("FBB/BIN/TOVLA.DAT", "DIR a\r\nDIR b\r\nDIR " + std::string(40000, 'a') + "\r\nDIR a\r\n");
    ProgramRun run = runFinder({"a"}, root.path);
    EXPECT_TRUE(sameBytes(heading + line("DIR a"), run.standardOutput));
    EXPECT_EQ("tovla-find: errore 5 nella lettura di " + root.path + "/FBB/BIN/TOVLA.DAT: riga di 32767 byte o più\n",
        run.standardError);
    EXPECT_EQ(0, run.exitStatus);
}

// A record found as the writer lays it out, worked out on its own: the
// indent, then the code, a blank and the text as one item, on a line of its
// own when it does not fit behind the indent; a CR or an LF in the text
// ends the line, a NUL byte is not written.
std::string written(const std::string& record)
{
    std::string out;
    std::size_t column = 0;
    // The fourth byte of the record is dropped and a blank written in its place, whatever it was:
    // "DIRECT" comes out as "DIR CT". A record of three or four bytes has no text, and the size
    // check keeps substr from throwing on the shorter one.
    for (const std::string& item :
        {std::string("   "), record.substr(0, 3) + " " + (record.size() > 4 ? record.substr(4) : "")}) {
        // Behind the indent 80 - 3 = 77 columns are left, so a text of 73 bytes makes an item of
        // 77 that fits, and one of 74 moves to the next line. The size counts NUL bytes too,
        // though they take no column when written.
        if (column != 0 && item.size() > 80 - column) {
            out += "\r\n";
            column = 0;
        }
        for (char byte : item) {
            if (byte == '\r' || byte == '\n') {
                out += "\r\n";
                column = 0;
            } else if (byte != '\0') {
                out += byte;
                ++column;
            }
        }
    }
    return out + "\r\n";
}

bool isRecordLine(const std::string& line)
{
    // Only the first three bytes count, and their case matters: "dir yagi" and " DIR yagi" are no
    // records, while "DIR" alone, or with any byte behind it, is one.
    for (const auto& category : CategoryTable) {
        if (line.size() >= 3 && line.compare(0, 3, category.code) == 0)
            return true;
    }
    return false;
}

// The expected list is built here from the bytes, but the word rules are those of
// finder/search_words.h, so this holds reading, choice of records, layout and count to account,
// not the rules themselves.
TEST(Find, RandomIndexesListWhatReadingOneByteAtATimeFinds)
{
    // Pieces of index files: records and near-records, the words searched
    // for and their near misses, in either case, with their letters far
    // apart, in the upper half, before the text, every kind of line end
    // and LF inside a line; NUL in odd rounds (a block with NUL is read byte
    // by byte), now and then a Ctrl-Z, and a few long lines.
    const std::vector<std::string> pieces
        = {"DIR ", "VUS ", "dir ", " DIR ", "Yagi ", "yAGI", "ya", "gi ", "y", "\x98", "zz", "Z ", "perch\x82 ", "ch",
            "ele", "tele", "e", "\x85", "x", " ", "\t", "\r", "\r", "\r\n", "\r\n", "\r\n", "\n", "\n\r", "\0"s};
    const std::vector<std::vector<std::string>> searches
        = {{"yagi"}, {"zzz"}, {"zz"}, {"perche", "ele"}, {"y"}, {"ch"}, {"\x98"}};
    // The fixed seed lets a failing round be repeated. All draws come from this one sequence, so
    // adding or removing one changes every later round.
    std::mt19937 random(20270103);
    // With seven searches, 28 rounds give each of them every remainder of 4 once, so each meets
    // two rounds with NUL pieces and one with long runs.
    for (int round = 0; round < 28; ++round) {
        std::size_t size = std::uniform_int_distribution<std::size_t>(0, 300000)(random);
        // The bounds are inclusive, so even rounds stop just short of the NUL piece, which must
        // therefore stay last in `pieces`.
        std::size_t lastPiece = pieces.size() - (round % 2 == 0 ? 2 : 1);
        std::string bytes;
        while (bytes.size() < size) {
            bytes += pieces[std::uniform_int_distribution<std::size_t>(0, lastPiece)(random)];
            // A run is longer than the room on an output line can be, or close to it, yet one run
            // alone stays far below the 32767 bytes at which the finder gives up.
            if (round % 4 == 0 && random() % 500 == 0)
                bytes += std::string(std::uniform_int_distribution<std::size_t>(70, 9000)(random), 'y');
        }
        // The Ctrl-Z replaces a byte, so the size stays the same. An empty index must be left out,
        // because size() - 1 would wrap round to a huge bound.
        if (round % 5 == 1 && !bytes.empty())
            bytes[std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random)] = '\x1A';
        const std::vector<std::string>& arguments = searches[static_cast<std::size_t>(round) % searches.size()];
        std::vector<const char*> pointers;
        for (const std::string& argument : arguments)
            pointers.push_back(argument.c_str());
        std::vector<std::string> words = searchWordsOf(pointers);

        std::string records;
        std::size_t count = 0;
        for (const std::string& line : readOneByteAtATime(bytes).lines) {
            // The search starts behind the code and the byte after it, so a code never counts as a
            // word; the size check keeps substr from throwing on a record of three bytes.
            if (isRecordLine(line) && holdsEveryWord(line.size() > 4 ? std::string_view(line).substr(4) : "", words)) {
                records += written(line);
                ++count;
            }
        }
        std::string expected = count == 0
            ? nothingFound
            : found(records, count == 1 ? "1 articolo" : std::to_string(count) + " articoli");

        TemporaryRoot root;
        root.writeFile("FBB/BIN/TOVLA.DAT", bytes);
        // A record takes at least three bytes and a line end, so an index of some 300000 bytes
        // holds far fewer than a million; under the default limit of 100 most lists would be cut.
        ProgramRun run = runFinder(arguments, root.path, {"TOVLA_FIND_LIMIT=1000000"});
        ASSERT_TRUE(sameBytes(expected, run.standardOutput)) << "round " << round;
        ASSERT_EQ(0, run.exitStatus) << "round " << round;
    }
}

} // namespace
