// End-to-end runs of the built tovla-check: every byte of standard output
// and standard error and the exit status, on small index files made for each
// finding; and its counts against what tovla itself lists.

#include "text/category_table.h"
#include "tests/expected_output.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <random>

namespace {

using namespace std::string_literals;

const std::string aligned = "DIR Yagi a 3 elementi per i 20 metri                        112      3     64\r\n";

// One index file and what a quiet run on it has to give. The findings stand in the order of the
// output, which need not be the order of the lines.
struct CheckCase {
    const char* name;
    // The raw bytes of the file. A std::string can hold NUL bytes, but only if the literal has the
    // s suffix or a given length; otherwise it ends at the first NUL.
    std::string index;
    /// The findings, each line without the "FILE:" in front.
    std::string findings;
    // Without --strict, warnings alone leave this at 0, and one error makes it 1.
    int exitStatus;
};

const CheckCase checkCases[] = {
    {"a clean index", aligned + "; commento\r\nVUS Collineare\r\n", "", 0},
    {"LF line ends", "DIR a\nDIR b\nVUS c\n",
        "1: errore: LF senza CR: tovla non vi termina la riga, e legge qui una riga sola (LF: 3, record uniti: 3)\n",
        1},
    {"an extra LF hides a record", aligned + "\nVUS b\r\n",
        "2: errore: LF senza CR: tovla non vi termina la riga, e legge qui una riga sola (LF: 1, record uniti: 1)\n",
        1},
    {"LF CR line ends", "DIR a\n\rDIR b\n\rx\n\r",
        "1: errore: LF senza CR: tovla non vi termina la riga, e legge qui una riga sola (LF: 3, record uniti: 2)\n",
        1},
    {"a line of 32767 bytes", aligned + "DIR " + std::string(32763, 'x') + "\r\nVUS c\r\nx\r\n",
        "2: errore: riga di 32767 byte, oltre i 32766: tovla si ferma qui, e perde questa riga e quelle seguenti "
        "(righe seguenti: 2, record persi: 2)\n",
        1},
    {"a line of 32766 bytes", aligned + "; " + std::string(32764, 'x') + "\r\n", "", 0},
    {"a second line too long", aligned + std::string(40000, 'x') + "\r\n" + std::string(32767, 'y') + "\r\n",
        "3: errore: riga di 32767 byte, oltre i 32766\n"
        "2: errore: riga di 40000 byte, oltre i 32766: tovla si ferma qui, e perde questa riga e quelle seguenti "
        "(righe seguenti: 1, record persi: 0)\n",
        1},
    {"nothing to list", "; solo un commento\r\n", "1: errore: nessun record: tovla non elenca nulla per nessun codice\n",
        1},
    {"an empty file", "", "1: errore: nessun record: tovla non elenca nulla per nessun codice\n", 1},
    {"a code in lower case", aligned + "dir Quad\r\n",
        "2: avviso: codice \"dir\" non in maiuscole: tovla non elenca la riga\n", 0},
    {"a code in mixed case", aligned + "Vus\r\n", "2: avviso: codice \"Vus\" non in maiuscole: tovla non elenca la riga\n",
        0},
    {"a word that begins like a code", aligned + "Direttive e altro\r\nNOTE bene\r\n", "", 0},
    {"a three-letter word that is no code", aligned + "VSU Collineare\r\n",
        "2: avviso: \"VSU\" non è un codice (DIR QUA VER FIL VUS VAR LEG): tovla non elenca la riga\n", 0},
    {"no blank after the code", aligned + "VUSAntenna\r\nVUS\tTab\r\n",
        "2: avviso: dopo il codice VUS c'è \"A\" e non un blank: tovla non stampa la colonna 4\n"
        "3: avviso: dopo il codice VUS c'è il byte 09 e non un blank: tovla non stampa la colonna 4\n",
        0},
    {"blanks before a code", aligned + " DIR a\r\n\t vus b\r\n   \r\n",
        "2: avviso: blank prima del codice: tovla non elenca la riga\n"
        "3: avviso: blank prima del codice: tovla non elenca la riga\n",
        0},
    {"a text of 77 bytes fits", "DIR " + std::string(77, 't') + "\r\n", "", 0},
    {"a text of 78 bytes wraps", "DIR " + std::string(78, 't') + "\r\n",
        "1: avviso: testo di 78 byte, oltre i 77 che stanno dietro i tre blank: tovla lascia i blank soli e lo manda a "
        "capo\n",
        0},
    {"UTF-8", aligned + "DIR Perch\xC3\xA9 pi\xC3\xB9 \xE2\x82\xAC\r\n",
        "2: avviso: testo in UTF-8, non in code page 437 (caratteri: 3, il primo C3 A9)\n", 0},
    {"Latin-1", aligned + "DIR Perch\xE9 pi\xF9\r\n",
        "2: avviso: testo in Latin-1, non in code page 437 (lettere accentate: 2, la prima E9; in code page 437 à è é ì ò "
        "ù sono 85 8A 82 8D 95 97)\n",
        0},
    {"code page 437 and its signs", aligned + "DIR Perch\x82 pi\x97, 45\xF8 e \xE0 \xF3 1\r\n", "", 0},
    {"an escape written out", aligned + "DIR pi\\x97 bello\r\n",
        "2: avviso: \"\\x97\" scritto per esteso: tovla stampa le quattro lettere, non il byte 97\n", 0},
    {"control bytes", aligned + "DIR a\x07" "b\x1B[31mc\x0C\x07\x7F\r\n",
        "2: avviso: byte di controllo 07 (BEL): suona il campanello\n"
        "2: avviso: byte di controllo 1B (ESC): sulla console è un simbolo, sul terminale di un utente apre una "
        "sequenza di controllo\n"
        "2: avviso: byte di controllo 0C (FF): cancella lo schermo\n"
        "2: avviso: byte di controllo 7F (DEL): sulla console è un simbolo, sul terminale di un utente può non vedersi o "
        "fare altro\n",
        0},
    {"control bytes outside a record", aligned + "; a\x07" "b\r\n", "", 0},
    {"NUL bytes", aligned + "DIR a\0b\0\r\nD\0IR c\r\n"s,
        "2: avviso: byte NUL, che tovla toglie dalla riga: 2\n3: avviso: byte NUL, che tovla toglie dalla riga: 1\n", 0},
    {"data after a Ctrl-Z", aligned + "\x1A" "DIR b\r\nc\r\x1A" "VUS d",
        "2: avviso: dati dopo il Ctrl-Z: tovla ignora quel che segue (righe: 3, record: 2)\n", 0},
    {"runs of Ctrl-Z bytes across words of the block",
        "VUS uno\r\n" + std::string(130, '\x1A') + "DIR due\r\n" + std::string(70, '\x1A') + "VUS tre\r\nQUA \x1A\x1Aq\r\n",
        "2: avviso: dati dopo il Ctrl-Z: tovla ignora quel che segue (righe: 4, record: 3)\n", 0},
    {"a Ctrl-Z that opens a line", "VUS uno\r\nVUS due\r\n\x1AVUS tre\r\n",
        "3: avviso: dati dopo il Ctrl-Z: tovla ignora quel che segue (righe: 1, record: 1)\n", 0},
    {"a Ctrl-Z that opens the file", "\x1A" + aligned,
        "1: avviso: dati dopo il Ctrl-Z: tovla ignora quel che segue (righe: 1, record: 1)\n"
        "1: errore: nessun record: tovla non elenca nulla per nessun codice\n",
        1},
    {"a Ctrl-Z after a lone CR", "VUS uno\r\x1A\nVUS due",
        "2: avviso: dati dopo il Ctrl-Z: tovla ignora quel che segue (righe: 1, record: 0)\n", 0},
    {"a Ctrl-Z that ends the file", aligned + "\x1A", "", 0},
    {"a Ctrl-Z inside a line", aligned + "VUS a\x1A" "b\r\n",
        "2: avviso: dati dopo il Ctrl-Z: tovla ignora quel che segue (righe: 1, record: 0)\n", 0},
    {"columns out of line", aligned + "DIR Yagi a 3 elementi per i 20 metri                   112     3     64\r\n",
        "2: avviso: pagina, numero e anno non in colonna con l'intestazione: finiscono in colonna 58, 64 e 71, non 63, "
        "70 e 77\n",
        0},
    {"a text without numbers at its end", aligned + "DIR Yagi 3 elementi, vedi anche 12 e 13\r\n", "", 0},
};

// Compares whole outputs, so a finding too many, a missing one or a changed order fails as surely
// as a wrong word. The case name in each message tells which row of the table failed.
TEST(TovlaCheck, FindingsOnTheirLinesAndExitStatus)
{
    for (const CheckCase& checkCase : checkCases) {
        TemporaryRoot root;
        root.writeFile("index.dat", checkCase.index);
        // The checker puts the name in front of a finding just as it was given, so the same string
        // serves as argument and as expected prefix.
        std::string path = root.path + "/index.dat";
        std::string expected;
        // Puts the path and a colon before each finding. Every finding in the table has to end in
        // LF: without one, find gives npos, adding 1 wraps to 0, and the loop would start over
        // without end.
        for (std::size_t start = 0; start < checkCase.findings.size();) {
            std::size_t end = checkCase.findings.find('\n', start) + 1;
            expected += path + ":" + checkCase.findings.substr(start, end - start);
            start = end;
        }
        // -q keeps the summary line out, so that the output of a clean index is empty.
        ProgramRun run = runChecker({"-q", path}, root.path);
        EXPECT_TRUE(sameBytes(expected, run.standardOutput)) << checkCase.name;
        // Findings belong to standard output even when they are errors; standard error is for
        // files and options the checker cannot use.
        EXPECT_EQ("", run.standardError) << checkCase.name;
        EXPECT_EQ(checkCase.exitStatus, run.exitStatus) << checkCase.name;
    }
}

// A search that handles several bytes at once can miss one at a border, so the same byte is moved
// through a record place by place.
TEST(TovlaCheck, BytesFoundWhereverTheyStandInARecord)
{
    // The finding is kept without path and line number, which depend on the place and are added in
    // the loop.
    struct {
        std::string bytes;
        std::string finding;
    } const kinds[] = {
        {"\n", "errore: LF senza CR: tovla non vi termina la riga, e legge qui una riga sola (LF: 1, record uniti: 1)"},
        {"\x07", "avviso: byte di controllo 07 (BEL): suona il campanello"},
        {"\x7F", "avviso: byte di controllo 7F (DEL): sulla console è un simbolo, sul terminale di un utente può non "
                 "vedersi o fare altro"},
        {"\\x97", "avviso: \"\\x97\" scritto per esteso: tovla stampa le quattro lettere, non il byte 97"},
        {"\xC3\xA9", "avviso: testo in UTF-8, non in code page 437 (caratteri: 1, il primo C3 A9)"},
        {"\xE9", "avviso: testo in Latin-1, non in code page 437 (lettere accentate: 1, la prima E9; in code page 437 à "
                 "è é ì ò ù sono 85 8A 82 8D 95 97)"},
    };
    for (const auto& kind : kinds) {
        // The byte at every place of a record, one line each; the second
        // record of each line makes the LF one merge two.
        std::string index;
        std::string expected;
        TemporaryRoot root;
        std::string path = root.path + "/index.dat";
        // Offset 0 puts the byte right behind the code and its blank, offset 47 puts it behind 47
        // letters. For a one-byte kind the lines are 56 bytes long, so the byte stands at 57 *
        // offset + 4 in the file and its place in any block of 64 bytes differs from line to line.
        for (std::size_t offset = 0; offset < 48; ++offset) {
            // The letters before and after add up to 48, which keeps the lines of one kind equally
            // long. The LF kind puts "VUS " behind the byte, so that a second record starts there;
            // the others get a letter, so that the byte is not the last of the text.
            index += "DIR " + std::string(offset, 'a') + kind.bytes + (kind.bytes == "\n" ? "VUS " : "a")
                + std::string(48 - offset, 'a') + "\r\n";
            std::string finding = kind.finding;
            // The LF does not end a line for the checker either, so the merged pair still takes
            // one line number and offset + 1 holds for this kind too. Both DIR and VUS count as
            // merged, hence 2.
            if (kind.bytes == "\n")
                finding.replace(finding.find("uniti: 1"), 8, "uniti: 2");
            expected += path + ":" + std::to_string(offset + 1) + ": " + finding + "\n";
        }
        root.writeFile("index.dat", index);
        ProgramRun run = runChecker({"-q", path}, root.path);
        // PrintToString writes control and high bytes as escapes, which keeps the failure message
        // readable.
        EXPECT_TRUE(sameBytes(expected, run.standardOutput)) << testing::PrintToString(kind.bytes);
    }
}

TEST(TovlaCheck, LineFeedsCountedAcrossTheLimitOfALineTooLong)
{
    // 2,000 records with LF line ends: the 1,561st spans the limit of the
    // line, and the rest is beyond it.
    std::string record = "DIR abcdefghijklmnop\n";
    // Without any CR LF the whole file is one line of 2000 * 21 = 42000 bytes.
    std::string index;
    for (int count = 0; count < 2000; ++count)
        index += record;
    // Ties the numbers of the comment above to the 21 bytes of the record: 1560 records take 32760
    // bytes, and the six left before the limit hold "DIR ab" of the next one. A record of another
    // length needs new numbers here and in the expected text.
    static_assert(32766 / 21 == 1560);
    TemporaryRoot root;
    root.writeFile("index.dat", index);
    std::string path = root.path + "/index.dat";
    ProgramRun run = runChecker({"-q", path}, root.path);
    // The two counts measure different things. The 2000 merged records are those a reader ending
    // lines at LF would see, while a single record is lost because the whole file is one line
    // beginning with DIR. As that line is not listed, the third finding follows.
    EXPECT_TRUE(sameBytes(path
            + ":1: errore: LF senza CR: tovla non vi termina la riga, e legge qui una riga sola (LF: 2000, record "
              "uniti: 2000)\n"
            + path
            + ":1: errore: riga di 42000 byte, oltre i 32766: tovla si ferma qui, e perde questa riga e quelle "
              "seguenti (righe seguenti: 0, record persi: 1)\n"
            + path + ":1: errore: nessun record: tovla non elenca nulla per nessun codice\n",
        run.standardOutput));
    EXPECT_EQ(1, run.exitStatus);

    // The code that spans the limit is cut after each of its letters.
    for (std::size_t shift = 0; shift < 4; ++shift) {
        // With shift 0 the LF is the first byte beyond the limit, with 1 it is the last within it,
        // and with 2 and 3 the limit falls behind "D" and behind "DI". The run of x is no record,
        // so one merged record is right for all four.
        std::string spanning = std::string(32766 - shift, 'x') + "\nDIR tail\r\n";
        root.writeFile("index.dat", spanning);
        run = runChecker({"-q", path}, root.path);
        // Searches for the counts alone, since the line is also too long and gives further
        // findings.
        EXPECT_NE(std::string::npos, run.standardOutput.find("(LF: 1, record uniti: 1)")) << "shift " << shift;
    }
}

// The same two files go through different options, so that a change in output or status can come
// only from the option.
TEST(TovlaCheck, SummaryStrictAndSeveralFiles)
{
    TemporaryRoot root;
    // Two DIR, one VUS and one LEG make the 4 records; the comment and the empty line are the 2
    // other lines.
    root.writeFile("good.dat", aligned + aligned + "VUS a\r\nLEG b\r\n; c\r\n\r\n");
    root.writeFile("warned.dat", aligned + "dir x\r\n");
    std::string good = root.path + "/good.dat";
    std::string warned = root.path + "/warned.dat";
    std::string goodSummary
        = good + ": record 4 (DIR 2, QUA 0, VER 0, FIL 0, VUS 1, VAR 0, LEG 1), altre righe 2, errori 0, avvisi 0\n";
    std::string warning = warned + ":2: avviso: codice \"dir\" non in maiuscole: tovla non elenca la riga\n";
    // The "dir" line is both a warning and one of the other lines: a code that tovla does not list
    // is not counted as a record.
    std::string warnedSummary
        = warned + ": record 1 (DIR 1, QUA 0, VER 0, FIL 0, VUS 0, VAR 0, LEG 0), altre righe 1, errori 0, avvisi 1\n";

    // Findings come before the summary of their own file, and files follow the order of the
    // arguments.
    ProgramRun run = runChecker({good, warned}, root.path);
    EXPECT_TRUE(sameBytes(goodSummary + warning + warnedSummary, run.standardOutput));
    EXPECT_EQ(0, run.exitStatus);
    // --strict changes the status and not a byte of the output.
    run = runChecker({"--strict", good, warned}, root.path);
    EXPECT_TRUE(sameBytes(goodSummary + warning + warnedSummary, run.standardOutput));
    EXPECT_EQ(1, run.exitStatus);
    // Strictness has nothing to act on without a finding, so the status stays 0.
    run = runChecker({"--quiet", "--strict", good}, root.path);
    EXPECT_EQ("", run.standardOutput);
    EXPECT_EQ(0, run.exitStatus);

    // A file that cannot be read does not stop the others, and gives 2.
    run = runChecker({"-q", root.path + "/missing.dat", warned, "--", "-q"}, root.path);
    // The missing file stands before the readable one, so this warning shows that the run went on.
    // The first -q is the option; the one behind "--" is taken as a file name and gives the second
    // error.
    EXPECT_TRUE(sameBytes(warning, run.standardOutput));
    EXPECT_EQ("tovla-check: errore 53 nell'apertura di " + root.path
            + "/missing.dat: No such file or directory\n"
              "tovla-check: errore 53 nell'apertura di -q: No such file or directory\n",
        run.standardError);
    // A file that cannot be opened outweighs the result of the others, here a warning that would
    // have given 0.
    EXPECT_EQ(2, run.exitStatus);
}

// Without a file argument the checker looks for FBB/BIN/TOVLA.DAT below the root.
TEST(TovlaCheck, WithoutFileChecksTheIndexTovlaReads)
{
    TemporaryRoot root;
    // The mixed case is deliberate: the directories and the file must be found whatever their
    // case, and the summary must show the names as they are on disk.
    root.writeFile("Fbb/bin/tovla.dat", aligned);
    ProgramRun run = runChecker({}, root.path);
    EXPECT_TRUE(sameBytes(root.path
            + "/Fbb/bin/tovla.dat: record 1 (DIR 1, QUA 0, VER 0, FIL 0, VUS 0, VAR 0, LEG 0), altre righe 0, errori 0, "
              "avvisi 0\n",
        run.standardOutput));
    EXPECT_EQ(0, run.exitStatus);

    // A fresh root is needed, because the one above already has the directories that must be
    // missing here.
    TemporaryRoot empty;
    run = runChecker({}, empty.path);
    EXPECT_EQ("", run.standardOutput);
    // The message stops at the first part of the path that is missing and gives it in capitals, as
    // there is no name on disk to show. A missing directory gives 76.
    EXPECT_EQ("tovla-check: errore 76 nell'apertura di " + empty.path + "/FBB: No such file or directory\n",
        run.standardError);
    EXPECT_EQ(2, run.exitStatus);
    // Now both directories exist and just the file is missing, so the number changes from 76 to 53
    // and the path is given whole.
    empty.makeDirectory("FBB/BIN");
    run = runChecker({}, empty.path);
    EXPECT_EQ("tovla-check: errore 53 nell'apertura di " + empty.path + "/FBB/BIN/TOVLA.DAT: No such file or directory\n",
        run.standardError);
    EXPECT_EQ(2, run.exitStatus);
}

// Opening a FIFO for reading can wait for a writer, and /dev/zero has no end, so both must be
// turned down before any read.
TEST(TovlaCheck, RefusesAnythingButARegularFileAtOnce)
{
    TemporaryRoot root;
    std::string fifo = root.path + "/fifo";
    // An ASSERT, because a missing file gives status 2 as well: without the FIFO the test would
    // pass and prove nothing.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // Bounded, so that a checker that waits fails the test instead of
    // hanging it.
    ProgramRun run
        = runShell("timeout 10 \"$TOVLA_CHECK\" \"$TOVLA_ROOT/fifo\" /dev/zero 2>/dev/null; echo \"status $?\"", root.path);
    // When timeout has to stop the checker it returns 124, so 2 can only come from the checker
    // itself.
    EXPECT_EQ("status 2\n", run.standardOutput);
}

TEST(TovlaCheck, NonRegularFilesAreToldOnStandardError)
{
    TemporaryRoot root;
    // The two arguments also show that the first refusal does not end the run, and that the
    // message names the kind of each.
    ProgramRun run = runChecker({"/dev/zero", root.path}, root.path);
    EXPECT_EQ("tovla-check: errore 75 nell'apertura di /dev/zero: non è un file regolare ma un dispositivo a caratteri\n"
              "tovla-check: errore 75 nell'apertura di "
            + root.path + ": non è un file regolare ma una directory\n",
        run.standardError);
    EXPECT_EQ(2, run.exitStatus);
}

TEST(TovlaCheck, OptionsOfACommandLineTool)
{
    TemporaryRoot root;
    ProgramRun run = runChecker({"--version"}, root.path);
    // TOVLA_VERSION is joined to its neighbours by the preprocessor, so the build has to define it
    // as a string literal.
    EXPECT_EQ("tovla-check (Tovla) " TOVLA_VERSION "\n", run.standardOutput);
    EXPECT_EQ(0, run.exitStatus);
    run = runChecker({"--help"}, root.path);
    // Only the first line is fixed and the options are looked up one by one, so the wording of the
    // help can change without touching this test.
    EXPECT_TRUE(run.standardOutput.starts_with("Uso: tovla-check [OPZIONE]... [FILE]...\n"));
    for (const char* option : {"-q, --quiet", "--strict", "--help", "--version"})
        EXPECT_NE(std::string::npos, run.standardOutput.find(option)) << option;
    EXPECT_EQ(0, run.exitStatus);
    // Close to --quiet but not the beginning of it, so it must not pass for a shortened option.
    // The run ends with 2 before it checks an index.
    run = runChecker({"--quite"}, root.path);
    EXPECT_EQ("", run.standardOutput);
    EXPECT_EQ("tovla-check: opzione non valida: '--quite'\nProvare 'tovla-check --help' per maggiori informazioni.\n",
        run.standardError);
    EXPECT_EQ(2, run.exitStatus);
}

TEST(TovlaCheck, CommandLineTakesTheUsualSpellings)
{
    TemporaryRoot root;
    // The tab behind VUS gives one warning and no error, so the status shows whether --strict was
    // taken: 1 with it, 0 without.
    root.writeFile("-i.dat", aligned + "VUS\tTab\r\n");
    const std::string finding = "-i.dat:2: avviso: ";
    // The rows cover shortened options (--qu, --str), options behind a file, and "--". In the
    // fourth row --strict stands behind "--", so it is a file that cannot be opened: the status is
    // 2 and the summary of -i.dat still appears.
    struct Case {
        std::vector<std::string> arguments;
        // Whether the summary must be absent.
        bool quiet;
        int exitStatus;
    } const cases[] = {
        {{"--", "-i.dat"}, false, 0},
        {{"-q", "--", "-i.dat"}, true, 0},
        {{"--qu", "--", "-i.dat"}, true, 0},
        {{"--", "-i.dat", "--strict"}, false, 2},
        {{"--str", "-q", "./-i.dat"}, true, 1},
        {{"./-i.dat", "--quiet", "--strict"}, true, 1},
    };
    // Run where the file is, so that its name can start with "-".
    auto runThere = [&](const std::vector<std::string>& arguments) {
        // The quotes keep blanks in the path and arguments together, but none of these strings may
        // hold a single quote. Because of the cd, the path of the binary has to hold from any
        // directory.
        std::string command = "cd '" + root.path + "' && exec timeout 60 '" TOVLA_CHECK_BINARY "'";
        for (const std::string& argument : arguments)
            command += " '" + argument + "'";
        return runShell(command, root.path);
    };
    for (const Case& testCase : cases) {
        ProgramRun run = runThere(testCase.arguments);
        EXPECT_EQ(testCase.exitStatus, run.exitStatus) << testCase.arguments.front();
        // Holds for every row, even the one that ends in 2, since -i.dat is read in all of them.
        EXPECT_NE(std::string::npos, run.standardOutput.find(finding)) << run.standardOutput;
        // ": record " occurs in the summary but not in the finding of this file, so its absence
        // means a quiet run.
        EXPECT_EQ(testCase.quiet, run.standardOutput.find(": record ") == std::string::npos) << run.standardOutput;
    }
    // After "--" an option is a file's name, and one the program cannot read.
    ProgramRun run = runThere({"-q", "--", "--strict"});
    // A status of 2 alone could also come from a refused option, so the next check asks for the
    // name as well.
    EXPECT_EQ(2, run.exitStatus);
    EXPECT_NE(std::string::npos, run.standardError.find("--strict")) << run.standardError;
}

TEST(TovlaCheck, ControlBytesOfANameAreShownAndEachFindingIsOneLine)
{
    TemporaryRoot root;
    // An LF and a tab are legal in a file name here. Printed raw, the LF would break each finding
    // in two for whoever reads the output line by line.
    root.writeFile("x\ny\t.dat", "vus a\r\n");
    std::string shown = root.path + "/x\\x0Ay\\x09.dat";
    // The closing "--" has no name behind it and must add neither a file nor an error.
    ProgramRun run = runChecker({root.path + "/x\ny\t.dat", root.path + "/no\rfile", "--"}, root.path);
    EXPECT_EQ(shown + ":1: avviso: codice \"vus\" non in maiuscole: tovla non elenca la riga\n" + shown
            + ":1: errore: nessun record: tovla non elenca nulla per nessun codice\n" + shown
            + ": record 0 (DIR 0, QUA 0, VER 0, FIL 0, VUS 0, VAR 0, LEG 0), altre righe 1, errori 1, avvisi 1\n",
        run.standardOutput);
    EXPECT_EQ("tovla-check: errore 53 nell'apertura di " + root.path + "/no\\x0Dfile: No such file or directory\n",
        run.standardError);
    EXPECT_EQ(2, run.exitStatus);

    // The escaping covers a refused option too, as that text also comes from the command line.
    run = runChecker({"--x\ny"}, root.path);
    EXPECT_EQ("tovla-check: opzione non valida: '--x\\x0Ay'\nProvare 'tovla-check --help' per maggiori informazioni.\n",
        run.standardError);
}

// Writing to /dev/full fails with "No space left on device". The index has no finding, so the 2
// comes from the failed write alone.
TEST(TovlaCheck, AFullOutputIsToldAndGivesTwo)
{
    TemporaryRoot root;
    root.writeFile("FBB/BIN/TOVLA.DAT", aligned);
    // The redirection covers the checker and not the echo, whose line can therefore still be read.
    ProgramRun run = runShell("\"$TOVLA_CHECK\" >/dev/full; echo \"status $?\"", root.path);
    EXPECT_EQ("status 2\n", run.standardOutput);
    EXPECT_EQ("tovla-check: errore 25 nella scrittura dello standard output: No space left on device\n",
        run.standardError);
}

TEST(TovlaCheck, AClosedOutputIsToldAndGivesTwo)
{
    // Far more findings than a pipe holds, with a reader that takes ten
    // bytes and goes away.
    std::string index;
    // A finding takes more than 60 bytes, so the output passes a megabyte and the checker is still
    // writing when its reader has gone.
    for (int line = 0; line < 20000; ++line)
        index += "dir minuscolo\r\n";
    TemporaryRoot root;
    root.writeFile("FBB/BIN/TOVLA.DAT", index);
    // PIPESTATUS[0] is the status of the checker, where $? would give that of head. It is a bash
    // array, so the shell has to be bash.
    ProgramRun run = runShell("\"$TOVLA_CHECK\" | head -c 10 >/dev/null; echo \"status ${PIPESTATUS[0]}\"", root.path);
    // A checker killed by SIGPIPE would show 141 here, and print no message.
    EXPECT_EQ("status 2\n", run.standardOutput);
    EXPECT_EQ("tovla-check: errore 25 nella scrittura dello standard output: Broken pipe\n", run.standardError);
}

// The record lines of a listing: the lines between the heading and the
// trailer (or the end, when a line too long stopped it) that begin with the
// three blanks of a record. The random files below never put a blank right
// after a CR or LF, so no other line begins so.
std::size_t recordLines(const std::string& listing)
{
    std::string_view body = listing;
    EXPECT_TRUE(body.starts_with(expectedHeading));
    body.remove_prefix(expectedHeading.size());
    // The test is needed because a listing cut short has no trailer to take off.
    if (body.ends_with(expectedTrailer))
        body.remove_suffix(expectedTrailer.size());
    std::size_t count = 0;
    for (std::size_t start = 0; start < body.size();) {
        std::size_t end = body.find("\r\n", start);
        // Adds 1 or 0. A text too long for its line leaves the three blanks alone on theirs and
        // goes on below, so it still counts once.
        count += body.substr(start).starts_with("   ");
        start = end == std::string_view::npos ? body.size() : end + 2;
    }
    return count;
}

// The count after "CODE " in the checker's summary line.
std::size_t summaryCount(const std::string& summary, std::string_view code)
{
    // Starting at the parenthesis keeps a code that happens to be in the path from being taken for
    // the count.
    std::size_t at = summary.find(" (");
    at = summary.find(std::string(code) + " ", at);
    // stoul stops at the comma, so "DIR 2, QUA 0" gives 2 for DIR. A missing code gives 99999,
    // which no listing here reaches, so the comparison fails instead of throwing.
    return at == std::string::npos ? 99999 : std::stoul(summary.substr(at + code.size() + 1));
}

TEST(TovlaCheck, CountsWhatTovlaLists)
{
    // Records and near-records with every oddity of line ends, NUL bytes,
    // Ctrl-Z, long texts and lines too long.
    const std::vector<std::string> pieces = {"DIR ", "QUA ", "VER ", "FIL ", "VUS ", "VAR ", "LEG ", "VUS", "dir ",
        " DIR ", "VSU ", "Yagi", "x", "\r", "\r", "\r\n", "\r\n", "\r\n", "\n", "\n\r", "\n\n", "\r\r", "\0"s,
        std::string(80, 't')};
    // The fixed seed makes a failing round come back on the next run.
    std::mt19937 random(20261230);
    for (int round = 0; round < 60; ++round) {
        // One round in six may be large, enough to hold several lines near the limit; the others
        // stay small to keep the run short.
        std::size_t size = std::uniform_int_distribution<std::size_t>(0, round % 6 == 0 ? 100000 : 3000)(random);
        std::string bytes;
        while (bytes.size() < size) {
            bytes += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
            // With "VUS " these pieces are 32704 to 32804 bytes long, on both sides of the limit
            // of 32766. The order of the conditions matters: rounds of another kind draw no number
            // here, so changing it changes all later files.
            if (round % 5 == 2 && random() % 400 == 0)
                bytes += "VUS " + std::string(std::uniform_int_distribution<std::size_t>(32700, 32800)(random), 'L');
        }
        // Overwrites a byte instead of adding one, so the Ctrl-Z can also fall inside a code or
        // between CR and LF.
        if (round % 4 == 1 && !bytes.empty())
            bytes[std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random)] = '\x1A';

        TemporaryRoot root;
        root.writeFile("FBB/BIN/TOVLA.DAT", bytes);
        ProgramRun check = runChecker({}, root.path);
        // Such files may well have errors, so 1 is accepted; 2 would mean that there are no counts
        // to compare.
        ASSERT_LE(check.exitStatus, 1) << "round " << round << ": " << check.standardError;
        // The summary is the last line. The search starts one byte before the final LF, so that it
        // finds the line end before the summary, or npos when there are no findings above it.
        std::size_t summaryStart = check.standardOutput.rfind('\n', check.standardOutput.size() - 2);
        std::string summary = check.standardOutput.substr(summaryStart == std::string::npos ? 0 : summaryStart + 1);
        for (const Category& category : CategoryTable) {
            // Each code needs a listing of its own from tovla, which is the reference here: the
            // checker has to agree with it and not with a third count made by the test.
            ProgramRun listing = runProgram({std::string(category.code)}, root.path);
            ASSERT_EQ(recordLines(listing.standardOutput), summaryCount(summary, category.code))
                << "round " << round << ", " << category.code << ": " << summary;
        }
    }
}

} // namespace
