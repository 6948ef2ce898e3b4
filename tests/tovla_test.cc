// End-to-end runs of the built program: every byte of standard output and
// the exit status, on index files made for each case.

#include "tests/expected_output.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace {

using namespace std::string_literals;

// The tables below are built from these strings when the program starts, in the order of the file,
// so these must stay above them.
const std::string heading(expectedHeading);
const std::string trailer(expectedTrailer);
const std::string usage = expectedUsage();
const std::string notFound(expectedNotFound);

// The third and fourth lines are there to be left out: a code in small letters and a code behind a
// blank open no record, though a request may be typed in either case.
const std::string sampleIndex = "DIR Yagi a 3 elementi per i 20 metri            12    3     88\r\n"
                                "VUS Collineare per i 144 MHz                     40    5     91\r\n"
                                "dir scritto in minuscolo\r\n"
                                " DIR preceduto da un blank\r\n"
                                "VUS Parabola per i 10 GHz, illuminatore a tromba 22    1     93\r\n";

// One run: `index` becomes the whole of TOVLA.DAT, `expected` is the whole of standard output, and
// `name` is shown when the case fails. The exit status has no field because it is 0 in each case,
// even where the listing is cut short.
struct RunCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string index;
    std::string expected;
};

// A listed record loses its first four bytes, the code and the byte after it, and gets three
// blanks in front: "VUS Collineare" becomes "   Collineare".
const std::string vusListing = heading
    + "   Collineare per i 144 MHz                     40    5     91\r\n"
      "   Parabola per i 10 GHz, illuminatore a tromba 22    1     93\r\n"
    + trailer;
const std::string dirListing = heading + "   Yagi a 3 elementi per i 20 metri            12    3     88\r\n" + trailer;

// The lengths sit on both sides of a limit. Three blanks and 77 bytes make 80 and stay on one
// line; with 78 the record moves to the next line. "DIR " and 32,763 bytes make a line of 32,767,
// which ends the run without the trailer, while one byte less is listed. Ctrl-Z before a D, and 0B
// before a c, are written in octal because a hexadecimal escape would take the letter as one more
// digit. The s suffix keeps a literal from ending at its first NUL.
const RunCase runCases[] = {
    {"one request: vus", {"vus"}, sampleIndex, vusListing},
    {"upper case", {"VUS"}, sampleIndex, vusListing},
    {"mixed case", {"Dir"}, sampleIndex, dirListing},
    {"no argument", {}, sampleIndex, usage},
    {"blanks only", {"   "}, sampleIndex, usage},
    {"leading blanks", {"  dir"}, sampleIndex, dirListing},
    {"a trailing blank leaves an empty word", {"dir "}, sampleIndex, usage},
    {"the last word counts", {"foo", "bar", "vus"}, sampleIndex, vusListing},
    {"an unknown last word", {"dir", "foo"}, sampleIndex, usage},
    {"two blanks between words", {"x  dir"}, sampleIndex, dirListing},
    {"a code must match whole", {"di"}, sampleIndex, usage},
    {"no prefix match either", {"dirx"}, sampleIndex, usage},
    {"a full stop is part of the word", {"dir."}, sampleIndex, usage},
    {"a tab is no separator", {"x\tdir"}, sampleIndex, usage},
    {"a trailing tab", {"dir\t"}, sampleIndex, usage},
    {"a tab then a blank", {"\t dir"}, sampleIndex, dirListing},
    {"the tail ends at a CR", {"dir\rfoo"}, sampleIndex, dirListing},
    {"high bytes are left alone", {"dir\x85"}, sampleIndex, usage},
    {"no record of the topic", {"leg"}, sampleIndex, heading + trailer},
    {"an empty index", {"dir"}, "", heading + trailer},
    {"an index that starts with Ctrl-Z", {"dir"}, "\032DIR x\r\n", heading + trailer},
    {"records after Ctrl-Z are not listed", {"dir"}, "DIR a\r\n\032DIR b\r\n", heading + "   a\r\n" + trailer},
    {"a last line without its end", {"dir"}, "DIR a\r\nDIR b", heading + "   a\r\n   b\r\n" + trailer},
    {"a last line ended by Ctrl-Z", {"dir"}, "DIR a\x1A", heading + "   a\r\n" + trailer},
    {"short lines", {"dir"}, "DI\r\n\r\nDIR\r\nDIR \r\nDIRx\r\nDIRxABCDE\r\n",
        heading + "   \r\n   \r\n   \r\n   ABCDE\r\n" + trailer},
    {"lone CR line ends", {"dir"}, "DIR a\rVUS b\rDIR c\r", heading + "   a\r\n   c\r\n" + trailer},
    {"an extra LF hides the record after it", {"dir"}, "DIR a\r\n\nDIR b\r\n", heading + "   a\r\n" + trailer},
    {"LF line ends make one long line", {"dir"}, "DIR a\nDIR b\nVUS c\n",
        heading + "   a\r\nDIR b\r\nVUS c\r\n\r\n" + trailer},
    {"NUL bytes are dropped", {"dir"}, "D\0IR a\0b\r\n"s, heading + "   ab\r\n" + trailer},
    {"a record twice is listed twice", {"dir"}, "DIR a\r\nDIR a\r\n", heading + "   a\r\n   a\r\n" + trailer},
    {"a record of 77 bytes fits behind the blanks", {"dir"}, "DIR " + std::string(77, 'r') + "\r\n",
        heading + "   " + std::string(77, 'r') + "\r\n" + trailer},
    {"a record of 78 bytes starts on its own line", {"dir"}, "DIR " + std::string(78, 'r') + "\r\n",
        heading + "   \r\n" + std::string(78, 'r') + "\r\n" + trailer},
    {"a record of 300 bytes is written whole", {"dir"}, "DIR " + std::string(300, 'r') + "\r\n",
        heading + "   \r\n" + std::string(300, 'r') + "\r\n" + trailer},
    {"control bytes in a record", {"dir"}, "DIR a\tb\013c\x1B[31m\x85\r\n",
        heading + "   a\tb\013c\x1B[31m\x85\r\n" + trailer},
    {"a line of 32767 bytes ends the run after the records before it", {"dir"},
        "DIR a\r\nDIR b\r\nDIR " + std::string(32763, 'x') + "\r\nDIR c\r\n", heading + "   a\r\n   b\r\n"},
    {"a line of 32766 bytes is listed", {"dir"}, "DIR " + std::string(32762, 'x') + "\r\nDIR c\r\n",
        heading + "   \r\n" + std::string(32762, 'x') + "\r\n   c\r\n" + trailer},
};

TEST(Tovla, ExactOutputAndStatus)
{
    // Each case gets a root of its own, so no index is left over from the case before, and a
    // failed expectation does not keep the later cases from running.
    for (const RunCase& runCase : runCases) {
        TemporaryRoot root;
        root.writeFile("FBB/BIN/TOVLA.DAT", runCase.index);
        ProgramRun run = runProgram(runCase.arguments, root.path);
        EXPECT_TRUE(sameBytes(runCase.expected, run.standardOutput)) << runCase.name;
        EXPECT_EQ(0, run.exitStatus) << runCase.name;
    }
}

TEST(Tovla, MissingIndexOrDirectory)
{
    // Standard output is the one line of the old system; standard error
    // tells the sysop which path was missing.
    struct MissingCase {
        // The deepest directory made below the root; with an empty string the root itself is all
        // there is.
        const char* made;
        std::string standardError;
    };
    // A missing file gives 53, a missing directory 76, and the path told is the first one that is
    // not there: with FBB alone it stops at FBB/BIN and does not name the file.
    const MissingCase missingCases[] = {
        {"FBB/BIN", "tovla: errore 53 nell'apertura di @ROOT@/FBB/BIN/TOVLA.DAT: No such file or directory\n"},
        {"FBB", "tovla: errore 76 nell'apertura di @ROOT@/FBB/BIN: No such file or directory\n"},
        {"", "tovla: errore 76 nell'apertura di @ROOT@/FBB: No such file or directory\n"},
    };
    for (const MissingCase& missingCase : missingCases) {
        TemporaryRoot root;
        root.makeDirectory(missingCase.made);
        ProgramRun run = runProgram({"vus"}, root.path);
        EXPECT_TRUE(sameBytes(notFound, run.standardOutput)) << "with only '" << missingCase.made << "'";
        EXPECT_EQ(0, run.exitStatus);
        // The root has a new name in each run, so the expected text carries @ROOT@ and withRoot
        // puts the real path in its place.
        EXPECT_EQ(withRoot(missingCase.standardError, root.path), run.standardError);
    }
}

TEST(Tovla, UsageNeedsNoIndex)
{
    // The root stays empty: if the request were not judged before the index is missed, the output
    // would be the not-found line instead of the usage screen.
    TemporaryRoot root;
    // The first element is spelled out as a vector because the list takes its element type from
    // it; {"foo"} alone gives none.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"foo"}}) {
        ProgramRun run = runProgram(arguments, root.path);
        EXPECT_TRUE(sameBytes(usage, run.standardOutput));
        EXPECT_EQ(0, run.exitStatus);
    }
}

TEST(Tovla, NamesMatchWithoutRegardToCase)
{
    // The spellings must not share a root: they hold the same records, so one that is found would
    // hide another that is not.
    for (const char* path : {"fbb/bin/tovla.dat", "Fbb/Bin/Tovla.dat", "FBB/bin/TOVLA.DAT"}) {
        TemporaryRoot root;
        root.writeFile(path, sampleIndex);
        ProgramRun run = runProgram({"dir"}, root.path);
        EXPECT_TRUE(sameBytes(dirListing, run.standardOutput)) << path;
    }
}

TEST(Tovla, ExactCaseWinsThenTheSmallestName)
{
    TemporaryRoot root;
    // No directory is named FBB yet, so the smallest name in byte order is taken: F (46) comes
    // before f (66), which makes it Fbb. Inside it the exact TOVLA.DAT is preferred to tovla.dat.
    // The files can only lie side by side on a file system that tells case apart.
    root.writeFile("fbb/BIN/TOVLA.DAT", "DIR from fbb\r\n");
    root.writeFile("Fbb/BIN/TOVLA.DAT", "DIR from Fbb\r\n");
    root.writeFile("Fbb/BIN/tovla.dat", "DIR lower\r\n");
    EXPECT_TRUE(sameBytes(heading + "   from Fbb\r\n" + trailer, runProgram({"dir"}, root.path).standardOutput));
    // Now FBB exists and wins over Fbb, although its file has no exact name. Of the two files in
    // it TOVLA.dat is the smaller, since O (4F) comes before o (6F) at the second letter.
    root.writeFile("FBB/bin/Tovla.Dat", "DIR mixed\r\n");
    root.writeFile("FBB/bin/TOVLA.dat", "DIR upper\r\n");
    EXPECT_TRUE(sameBytes(heading + "   upper\r\n" + trailer, runProgram({"dir"}, root.path).standardOutput));
}

TEST(Tovla, FailuresOtherThanAMissingFileAreToldOnStandardErrorOnly)
{
    TemporaryRoot root;
    // The third line is 40,004 bytes long, past the limit of 32,766, so the two records before it
    // are listed and the trailer is missing.
    root.writeFile("FBB/BIN/TOVLA.DAT", "DIR a\r\nDIR b\r\nDIR " + std::string(40000, 'x') + "\r\n");
    ProgramRun run = runProgram({"dir"}, root.path);
    EXPECT_TRUE(sameBytes(heading + "   a\r\n   b\r\n", run.standardOutput));
    EXPECT_EQ(0, run.exitStatus);
    EXPECT_EQ("tovla: errore 5 nella lettura di " + root.path + "/FBB/BIN/TOVLA.DAT: riga di 32767 byte o più\n",
        run.standardError);
}

TEST(Tovla, ControlBytesOfAPathAreShownOnTheOneLineOfStandardError)
{
    TemporaryRoot root;
    // This directory, and not the temporary root above it, is the root the program is given. It
    // holds no FBB, so the error message has to quote its name.
    std::string named = root.path + "/a\nb\x1B[1m\x7F";
    root.makeDirectory("a\nb\x1B[1m\x7F");
    ProgramRun run = runProgram({"dir"}, named);
    EXPECT_TRUE(sameBytes("Non trovo \\FBB\\BIN\\Tovla.DAT\r\n", run.standardOutput));
    // The line feed, the escape and the 7F appear as a backslash, an x and two digits, while the
    // printable "[1m" stays as it is; a raw line feed would break the message in two.
    EXPECT_EQ("tovla: errore 76 nell'apertura di " + root.path + "/a\\x0Ab\\x1B[1m\\x7F/FBB: No such file or directory\n",
        run.standardError);
    EXPECT_EQ(0, run.exitStatus);
}

// An index past 2 GiB, all of it a hole after its one record and the Ctrl-Z
// that ends the data, so that it costs no disk and no time: a 32-bit build
// without a 64-bit off_t could not open it at all.
TEST(Tovla, AnIndexOfMoreThanTwoGibibytes)
{
    TemporaryRoot root;
    root.writeFile("FBB/BIN/TOVLA.DAT", "DIR a\r\n\x1A");
    const std::string index = root.path + "/FBB/BIN/TOVLA.DAT";
    std::error_code refused;
    // The size is 2,147,487,744 bytes, above the 2,147,483,647 that a signed 32-bit offset can
    // hold. The constant is widened before the shift because 1 << 31 does not fit an int.
    std::filesystem::resize_file(index, (std::uintmax_t{1} << 31) + 4096, refused);
    // A file system that cannot hold such a file says nothing about the program, so the test is
    // skipped and not failed.
    if (refused)
        GTEST_SKIP() << "the file system of " << root.path << " holds no file of 2 GiB: " << refused.message();
    ProgramRun run = runProgram({"dir"}, root.path);
    EXPECT_TRUE(sameBytes(heading + "   a\r\n" + trailer, run.standardOutput));
    EXPECT_EQ("", run.standardError);
    EXPECT_EQ(0, run.exitStatus);
}

TEST(Tovla, ClosedPipeEndsQuietlyWithStatusZero)
{
    TemporaryRoot root;
    std::string index;
    // The listing comes to about 500,000 bytes, far more than a pipe usually holds, so the program
    // is still writing when its reader leaves.
    for (int record = 0; record < 20000; ++record)
        index += "DIR articolo numero " + std::to_string(record) + "\r\n";
    root.writeFile("FBB/BIN/TOVLA.DAT", index);
    // od takes one byte and exits, which closes the pipe. PIPESTATUS[0] is the status of the
    // program; $? would be that of od.
    ProgramRun run = runShell("\"$TOVLA\" dir | od -An -tx1 -N1; echo \"status ${PIPESTATUS[0]}\"", root.path);
    // 0d is the CR that opens the heading. Status 0 together with the message below shows that the
    // program met the failed write itself and was not ended by SIGPIPE.
    EXPECT_EQ(" 0d\nstatus 0\n", run.standardOutput);
    EXPECT_EQ("tovla: errore 25 nella scrittura dello standard output: Broken pipe\n", run.standardError);
}

// The sample index as a sysop gets it: the listing of two topics byte for
// byte, and every topic with records of its own, as the line rules give them.
TEST(Tovla, SampleIndexThatShipsWithTheProgram)
{
    // The examples directory of the source tree serves as the root here, so this test must not
    // write to it.
    const std::string examples = std::string(TOVLA_SOURCE_DIR) + "/examples";
    const std::string sample = readWholeFile(examples + "/FBB/BIN/TOVLA.DAT");
    // These two listings are written out by hand, so they do not depend on referenceListing, which
    // supplies the expected text for the loop over all topics below. The byte 97 in "Servit\x97"
    // has to come through unchanged.
    const struct {
        const char* request;
        std::string records;
    } listings[] = {
        {"vus",
            "   Collineare per i 144 MHz                                 40      5     91\r\n"
            "   Parabola per i 10 GHz, illuminatore a tromba             22      1     93\r\n"
            "   Yagi a 9 elementi per i 432 MHz                         104      3     78\r\n"
            "   Antenna a elica per i satelliti                         188      7     84\r\n"
            "   Discone per la ricezione da 100 a 500 MHz                57     12     80\r\n"
            "   Quad a 4 elementi per i 2 metri                         121      6     73\r\n"
            "   Slot per i 1296 MHz                                      30      9     88\r\n"},
        {"leg",
            "   Antenne e condominio: che cosa dice la legge             14      1     82\r\n"
            "   Servit\x97 e permessi per il traliccio                      60      5     87\r\n"
            "   Il regolamento comunale e le antenne                     36      9     92\r\n"},
    };
    for (const auto& listing : listings) {
        ProgramRun run = runProgram({listing.request}, examples);
        EXPECT_TRUE(sameBytes(heading + listing.records + trailer, run.standardOutput)) << listing.request;
        EXPECT_EQ(0, run.exitStatus);
        EXPECT_EQ("", run.standardError);
    }
    for (const ExpectedTopic& topic : expectedTopics()) {
        ProgramRun run = runProgram({topic.code}, examples);
        std::string expected = referenceListing(topic.code, sample);
        // Without this check a topic that has no records would pass with a bare heading and
        // trailer on both sides.
        EXPECT_GT(expected.size(), heading.size() + trailer.size()) << "the sample has no " << topic.code << " records";
        EXPECT_TRUE(sameBytes(expected, run.standardOutput)) << topic.code;
    }
}

} // namespace
