// End-to-end runs of the built tovla-index: every byte of the index or the
// table it writes, of standard error and the exit status; the round trips
// through tovla-index, tovla-check and tovla itself.

#include "text/category_table.h"
#include "tests/expected_output.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace {

using namespace std::string_literals;

/// Waits for `child` to end, for 60 seconds at most: a run that hangs is
/// killed, and then counts as one that did not end by itself. Yields the
/// status of `waitpid`.
int waitWithin(pid_t child)
{
    // Polls with sleeps between the looks, so that the limit can be kept without a signal or a
    // second thread. A process that ends in time is reaped here too, so the caller must not wait
    // for the same child again.
    int status = 0;
    // Most runs take a millisecond or two: the waits start short.
    for (useconds_t waited = 0, pause = 500; waited < 60000000; waited += pause, pause = std::min(pause * 2, 50000u)) {
        // With `WNOHANG` the call yields 0 while the child still runs and the child's own number
        // once it has been reaped. Only then does `status` hold something to hand back.
        if (waitpid(child, &status, WNOHANG) == child)
            return status;
        // The sleeps run 500, 1000, 2000 and so on up to 32000 microseconds, 63.5 ms in all, and
        // stay at 50 ms from then on. The loop adds the pause just slept before it doubles it.
        // Only the sleeps are counted, so the real limit is a little over 60 seconds.
        usleep(pause);
    }
    // SIGKILL cannot be caught or ignored, so the blocking wait that follows comes to an end and
    // leaves no zombie behind.
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    // This marks the test as failed but does not leave the function. The caller gets the status of
    // the killed run, which `runIndexer` turns into -1.
    ADD_FAILURE() << "the run did not end within 60 seconds";
    return status;
}

/// Runs the built tovla-index in `root` (which is also `TOVLA_ROOT`), with
/// `input` as its standard input.
ProgramRun runIndexer(const std::vector<std::string>& arguments, const TemporaryRoot& root, const std::string& input = "")
{
    // The three streams go through files and not pipes: the run cannot block on a full pipe, and
    // nobody has to read while it works. They lie in a folder of their own, apart from the folders
    // whose entries the tests count.
    root.writeFile("run/stdin", input);
    std::string in = root.path + "/run/stdin";
    std::string out = root.path + "/run/stdout";
    std::string error = root.path + "/run/stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
    // `O_TRUNC` matters when one root serves several runs. Without it the end of a longer earlier
    // output would still follow a shorter new one, and the byte comparisons would fail.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The first element is the program itself, and the test's arguments follow in their order, so
    // a test passes only what a user would type after the name.
    std::vector<std::string> command{TOVLA_INDEX_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    pid_t child = startProcess(command, root.path, actions);
    // Released before the check for a failed start, so that both ways out of the function free the
    // actions.
    posix_spawn_file_actions_destroy(&actions);
    ProgramRun run;
    // A program that could not be started leaves no output worth reading: the caller gets a
    // `ProgramRun` as it is constructed, and nothing is waited for.
    if (child < 0)
        return run;
    int status = waitWithin(child);
    // An exit status lies between 0 and 255, so -1 cannot be mistaken for one. A run that crashed
    // or was killed thus fails any comparison with the 0, 1 or 2 the tests expect.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Both files are read after the child has ended, when nothing more will be written to them by
    // it.
    run.standardOutput = readWholeFile(out);
    run.standardError = readWholeFile(error);
    return run;
}

// The header row, which counts as row 1 in messages: the first row appended to it is row 2. It is
// also the first line that the table command writes when no other separator is asked for, so tests
// use it both as input and as expected output.
const std::string header = "codice;titolo;pagina;numero;anno\r\n";

// A table as an Italian spreadsheet exports it: a byte-order mark, `;`
// between fields, every field quoted or not, CR LF, a blank row.
const std::string spreadsheetExport = "\xEF\xBB\xBF\"Codice\";\"Titolo\";\"Pagina\";\"Numero\";\"Anno\"\r\n"
                                      "\"dir\";\"Yagi a 3 elementi; \"\"la classica\"\"\";\"112\";\"3\";\"1964\"\r\n"
                                      ";;;;\r\n"
                                      "\"VUS\";\"Collineare per i 144 MHz, però corta\";40;5;91\r\n"
                                      "LEG;\"Servitù \"\"e\"\" permessi\";60;5;87\r\n";
// A record is the code, a blank, the title filled to 50 columns, then page, number and year set to
// the right in 8, 6 and 6 columns, each with a blank in front. That makes 77 bytes before the CR
// LF. The bytes 95 and 97 are ò and ù in code page 437, one byte each, so accents do not shift the
// columns.
const std::string spreadsheetIndex
    = "DIR Yagi a 3 elementi; \"la classica\"                        112      3   1964\r\n"
      "VUS Collineare per i 144 MHz, per\x95 corta                     40      5     91\r\n"
      "LEG Servit\x97 \"e\" permessi                                     60      5     87\r\n";

// Two tables that differ in all their outward form must give the same bytes. The first shows that
// the byte-order mark does not become part of the first column's name and that the row of bare
// separators leaves no record.
TEST(TovlaIndex, BuildsAnIndexFromASpreadsheetsExport)
{
    TemporaryRoot root;
    root.writeFile("articoli.csv", spreadsheetExport);
    ProgramRun run = runIndexer({"build", root.path + "/articoli.csv"}, root);
    EXPECT_TRUE(sameBytes(spreadsheetIndex, run.standardOutput));
    EXPECT_EQ("", run.standardError);
    EXPECT_EQ(0, run.exitStatus);

    // The same from standard input, with commas, LF and the columns in
    // another order.
    ProgramRun fromInput = runIndexer({"build"}, root,
        "Anno,Page,TITLE,issue,code\n1964,112,\"Yagi a 3 elementi; \"\"la classica\"\"\",3,DIR\n"
        "91,40,\"Collineare per i 144 MHz, però corta\",5,vus\n87,60,\"Servitù \"\"e\"\" permessi\",5,Leg\n");
    // The index keeps its own order of fields whatever the order of the columns, takes English
    // column names in either case, and writes the codes "vus" and "Leg" in capitals.
    EXPECT_TRUE(sameBytes(spreadsheetIndex, fromInput.standardOutput));
    EXPECT_EQ("", fromInput.standardError);
    EXPECT_EQ(0, fromInput.exitStatus);
}

// One table and what becomes of it. The same expectations serve for a run to standard output and
// for a run with `-o`, so a case describes the result and not where it goes.
struct BuildCase {
    const char* name;
    // A `std::string` and not a C string, since a table may hold a NUL byte. Such a case gives the
    // length itself, as the 19 bytes of the row with "abc\0def", or the literal would stop at the
    // NUL.
    std::string table;
    /// Standard error, each line without the "FILE:" in front of it, and
    /// the closing line of a run with errors as "!".
    std::string messages;
    // 0 when the table gave an index, warnings or not; 1 when an error in the table kept it from
    // being written.
    int exitStatus;
    // Empty in the cases with errors: one bad row holds back the good rows too.
    std::string index;
};

// One record in its two forms, this one as the index holds it and `recordRow` as the table does.
// Tests also use this line as the old index that a failed run must leave alone, so it has to
// differ from the index the run would write.
const std::string recordLine = "DIR Yagi a 3 elementi per i 20 metri                        112      3     64\r\n";
const std::string recordRow = "DIR;Yagi a 3 elementi per i 20 metri;112;3;64\r\n";
// The text is plain ASCII, so bytes and columns agree and `substr` can cut it to any width. The
// three numbers take 23 columns: a title of 54 makes 77, which still fits the line, and one of 55
// makes 78, which does not.
const std::string fiftyFive = "Una quad a due elementi costruita con le canne da pesca";

const BuildCase buildCases[] = {
    {"a code that is none", header + recordRow + "VSU;Collineare;40;5;91\r\n",
        "3: errore: colonna \"codice\": \"VSU\" non è un codice (DIR QUA VER FIL VUS VAR LEG)\n!", 1, ""},
    {"no code", header + " ;Collineare;40;5;91\r\n", "2: errore: colonna \"codice\": vuota\n!", 1, ""},
    {"numbers that are none or do not fit", header + "DIR;Yagi;12a;1234567;\r\n",
        "2: errore: colonna \"pagina\": \"12a\" non è un numero\n"
        "2: errore: colonna \"numero\": \"1234567\" non sta nelle sue colonne (al più 6 cifre)\n"
        "2: errore: colonna \"anno\": vuota\n!",
        1, ""},
    {"the widest numbers", header + "DIR;Yagi;12345678;123456;000064\r\n", "", 0,
        "DIR Yagi                                               12345678 123456 000064\r\n"},
    {"a character the page lacks", header + "DIR;Prezzo 12 €;1;2;3\r\nDIR;☺;1;2;3\r\n",
        "2: errore: colonna \"titolo\": carattere U+20AC (€) che la code page 437 non ha; con --translit: \"EUR\"\n"
        "3: errore: colonna \"titolo\": carattere U+263A (☺) che la code page 437 non ha: le emoji non stanno "
        "nell'indice, toglierle dal titolo nel foglio\n!",
        1, ""},
    {"a NUL byte in a title", header + std::string("DIR;abc\0def;1;2;3\r\n", 19),
        "2: errore: colonna \"titolo\": carattere di controllo U+0000, che nell'indice non si può scrivere\n!", 1, ""},
    {"bytes that are not UTF-8", header + recordRow + "DIR;Perch\xE9 s\xEC;1;2;3\r\nVAR;Citt\xE0;1;2;3\r\n",
        "3: errore: colonna \"titolo\": byte E9 che non è UTF-8: la tabella è in un altro set di caratteri. Esportarla di nuovo in UTF-8, "
        "o dire il suo con --charset (utf-8, windows-1252, iso-8859-1; un foglio di calcolo esporta in windows-1252 se "
        "non gli si dice altro)\n!",
        1, ""},
    {"a line end inside a title", header + "DIR;\"Yagi\r\na 3 elementi\";1;2;3\r\nVUS;\"a\tb\";1;2;3\r\n",
        "2: errore: colonna \"titolo\": a capo dentro il campo (U+000D): nell'indice un record sta su una riga sola\n"
        "4: errore: colonna \"titolo\": carattere di controllo U+0009, che nell'indice non si può scrivere\n!",
        1, ""},
    {"rows of the wrong length", header + "DIR;Yagi;1;2\r\nDIR;Yagi;1;2;3;4\r\n",
        "2: errore: la riga ha 4 campi, l'intestazione 5\n3: errore: la riga ha 6 campi, l'intestazione 5\n!", 1, ""},
    {"a quote left open", header + recordRow + "DIR;\"Yagi;1;2;3\r\n" + recordRow,
        "3: errore: colonna \"titolo\": virgolette aperte e mai chiuse fino alla fine del file: chiudere il campo con "
        "le sue virgolette, e raddoppiare quelle del testo (\"\")\n!",
        1, ""},
    {"text after a closing quote", header + "DIR;\"Yagi\" a 3;1;2;3\r\n" + recordRow,
        "2: errore: colonna \"titolo\": testo dopo le virgolette che chiudono il campo: tra virgolette va il campo "
        "intero, e le virgolette del testo vanno raddoppiate (\"\")\n!",
        1, ""},
    {"a header with faults", "codice;titolo;autore;anno;titolo\r\n" + recordRow,
        "1: errore: intestazione: colonna \"autore\" sconosciuta (le colonne: codice, titolo, pagina, numero, anno)\n"
        "1: errore: intestazione: colonna \"titolo\" due volte\n"
        "1: errore: intestazione: manca la colonna \"pagina\"\n"
        "1: errore: intestazione: manca la colonna \"numero\"\n!",
        1, ""},
    {"an empty table", "", "1: errore: tabella vuota: manca l'intestazione\n!", 1, ""},
    {"a header alone", header + ";;;;\r\n\r\n", "1: errore: nessun record: la tabella ha solo l'intestazione\n!", 1,
        ""},
    {"blank rows", header + "\r\n" + recordRow + ";;;;\r\n \t; ;;;\r\n\r\n" + recordRow, "", 0,
        recordLine + recordLine},
    {"blanks around the fields", header + "  dir ; Yagi a 3 elementi per i 20 metri ;  112 ; 3 ;64 \r\n", "", 0,
        "DIR  Yagi a 3 elementi per i 20 metri                       112      3     64\r\n"},
    {"a title longer than its columns", header + "QUA;" + fiftyFive + ";7;12;2001\r\nQUA;" + fiftyFive.substr(0, 52)
            + ";7;12;2001\r\n",
        "2: avviso: colonna \"titolo\": titolo di 55 colonne, oltre le 50: scritto intero, e pagina, numero e anno più "
        "a destra dell'intestazione; il testo passa le 77 colonne, e tovla lo stampa sulla riga dopo i tre blank\n"
        "3: avviso: colonna \"titolo\": titolo di 52 colonne, oltre le 50: scritto intero, e pagina, numero e anno più "
        "a destra dell'intestazione\n",
        0,
        "QUA " + fiftyFive + "        7     12   2001\r\nQUA " + fiftyFive.substr(0, 52) + "        7     12   2001\r\n"},
    {"blanks after a long title", header + "QUA;" + fiftyFive.substr(0, 52) + "   ;7;12;2001\r\n",
        "2: avviso: colonna \"titolo\": titolo di 52 colonne, oltre le 50: scritto intero, e pagina, numero e anno più "
        "a destra dell'intestazione\n",
        0, "QUA " + fiftyFive.substr(0, 52) + "        7     12   2001\r\n"},
    {"what tovla-check would say", header + "DIR;Dipolo ╚a╔ e ├⌐;1;2;3\r\n",
        "2: avviso: colonna \"titolo\": tovla-check dirà: testo in UTF-8, non in code page 437 (caratteri: 1, il primo "
        "C3 A9)\n"
        "2: avviso: colonna \"titolo\": tovla-check dirà: testo in Latin-1, non in code page 437 (lettere accentate: 2, "
        "la prima C8; in code page 437 à è é ì ò ù sono 85 8A 82 8D 95 97)\n",
        0, "DIR Dipolo \xC8" "a\xC9 e \xC3\xA9" + std::string(35, ' ') + "        1      2      3\r\n"},
    {"errors in one row, the others right", header + recordRow + "LEG;x;y;1;1\r\n" + recordRow + "FOO;x;1;1;1\r\n",
        "3: errore: colonna \"pagina\": \"y\" non è un numero\n"
        "5: errore: colonna \"codice\": \"FOO\" non è un codice (DIR QUA VER FIL VUS VAR LEG)\n!",
        1, ""},
    {"a no-break space after a code", header + "VUS\xC2\xA0;Collineare;40;5;91\r\n",
        "2: errore: colonna \"codice\": \"VUS\\xC2\\xA0\" non è un codice (DIR QUA VER FIL VUS VAR LEG)\n!", 1, ""},
    {"every character the page lacks, in one message", header + "DIR;’Yagi“ – ☺…’;1;2;3\r\n",
        "2: errore: colonna \"titolo\": caratteri che la code page 437 non ha: U+2019 (’) (con --translit: \"'\"), "
        "U+201C (“) (con --translit: \"\"\"), U+2013 (–) (con --translit: \"-\"), U+263A (☺), U+2026 (…) (con "
        "--translit: \"...\"): le emoji non stanno nell'indice, toglierle dal titolo nel foglio\n!",
        1, ""},
    {"numbers from cells with decimals or thousands marks", header + "DIR;Yagi;15,00;1.984;112.0\r\n",
        "2: errore: colonna \"pagina\": \"15,00\" non è un numero intero: la cella ha un formato con decimali o con "
        "il punto delle migliaia; nel foglio darle il formato \"0\" (numero senza decimali) prima di esportare\n"
        "2: errore: colonna \"numero\": \"1.984\" non è un numero intero: la cella ha un formato con decimali o con "
        "il punto delle migliaia; nel foglio darle il formato \"0\" (numero senza decimali) prima di esportare\n"
        "2: errore: colonna \"anno\": \"112.0\" non è un numero intero: la cella ha un formato con decimali o con il "
        "punto delle migliaia; nel foglio darle il formato \"0\" (numero senza decimali) prima di esportare\n!",
        1, ""},
    {"a byte that is not UTF-8 in a message", header + "DIR;Yagi;\"1\xB9\";2;3\r\n",
        "2: errore: colonna \"pagina\": byte B9 che non è UTF-8: la tabella è in un altro set di caratteri. Esportarla di nuovo in UTF-8, "
        "o dire il suo con --charset (utf-8, windows-1252, iso-8859-1; un foglio di calcolo esporta in windows-1252 se "
        "non gli si dice altro)\n!",
        1, ""},
    {"a tab after a title, as one inside it", header + "DIR;Yagi\t;1;2;3\r\n",
        "2: errore: colonna \"titolo\": carattere di controllo U+0009, che nell'indice non si può scrivere\n!", 1, ""},
    {"a title of 54 columns still fits the line", header + "QUA;" + fiftyFive.substr(0, 54) + ";7;12;2001\r\n",
        "2: avviso: colonna \"titolo\": titolo di 54 colonne, oltre le 50: scritto intero, e pagina, numero e anno più "
        "a destra dell'intestazione\n",
        0, "QUA " + fiftyFive.substr(0, 54) + "        7     12   2001\r\n"},
    {"a record longer than tovla reads", header + "DIR;" + std::string(32740, 'x') + ";1;2;3\r\n" + recordRow,
        "2: errore: colonna \"titolo\": il record sarebbe di 32767 byte, oltre i 32766 che tovla legge in una riga\n!",
        1, ""},
    {"the longest record tovla reads", header + "DIR;" + std::string(32739, 'x') + ";1;2;3\r\n",
        "2: avviso: colonna \"titolo\": titolo di 32739 colonne, oltre le 50: scritto intero, e pagina, numero e anno "
        "più a destra dell'intestazione; il testo passa le 77 colonne, e tovla lo stampa sulla riga dopo i tre blank\n",
        0, "DIR " + std::string(32739, 'x') + "        1      2      3\r\n"},
    {"a row that starts further down than it is counted", header + "DIR;\"a\nb\";1;2;3\r\nXXX;Yagi;1;2;3\r\n",
        "2: errore: colonna \"titolo\": a capo dentro il campo (U+000A): nell'indice un record sta su una riga sola\n"
        "4: errore: colonna \"codice\": \"XXX\" non è un codice (DIR QUA VER FIL VUS VAR LEG)\n!",
        1, ""},
};

// Each table is run twice, first to standard output and then over an existing index, because the
// two ways out must agree on the status and on writing nothing after an error.
TEST(TovlaIndex, ErrorsNameTheirRowAndColumnAndNothingIsWritten)
{
    for (const BuildCase& buildCase : buildCases) {
        // A root for each case, so that no index or leftover file of one case can change the next.
        TemporaryRoot root;
        root.writeFile("t.csv", buildCase.table);
        std::string path = root.path + "/t.csv";
        std::string expected;
        // Takes the messages apart after each line end and puts the path in front. From "2:
        // errore: ...\n!" come the piece "2: errore: ...\n", which gets the path, and the piece
        // "!", which has no line end and so reaches to the end of the string.
        for (std::size_t start = 0; start < buildCase.messages.size();) {
            std::size_t end = buildCase.messages.find('\n', start);
            end = end == std::string::npos ? buildCase.messages.size() : end + 1;
            std::string line = buildCase.messages.substr(start, end - start);
            start = end;
            // The "!" adds nothing to the expected text. It only says that a closing line has to
            // be there, which is checked apart from the findings.
            expected += line == "!" ? "" : path + ":" + line;
        }
        ProgramRun run = runIndexer({"build", path}, root);
        std::string messages = run.standardError;
        // The findings begin with the path of the table, the closing line with the program's name.
        // Cutting from that name on leaves the findings alone for the exact comparison; the
        // wording of the closing line has tests of its own.
        std::size_t closing = messages.find("tovla-index: ");
        bool closed = closing != std::string::npos;
        if (closed)
            messages.erase(closing);
        EXPECT_TRUE(sameBytes(expected, messages)) << buildCase.name;
        // Checked in both directions: a table with errors must have the closing line, and one with
        // warnings alone must not.
        EXPECT_EQ(buildCase.messages.ends_with("!"), closed) << buildCase.name;
        EXPECT_TRUE(sameBytes(buildCase.index, run.standardOutput)) << buildCase.name;
        EXPECT_EQ(buildCase.exitStatus, run.exitStatus) << buildCase.name;

        // With -o the old index stays as it was when there are errors, and
        // no file is left behind.
        root.writeFile("FBB/BIN/TOVLA.DAT", recordLine);
        // The old index is a valid one with a single record, so a run that wrongly emptied it, or
        // wrote half of the new one, would show in the comparison.
        std::string index = root.path + "/FBB/BIN/TOVLA.DAT";
        ProgramRun toFile = runIndexer({"build", path, "-o", index}, root);
        EXPECT_EQ(buildCase.exitStatus, toFile.exitStatus) << buildCase.name;
        EXPECT_TRUE(sameBytes(buildCase.exitStatus == 0 ? buildCase.index : recordLine, readWholeFile(index)))
            << buildCase.name;
        // The folder holds the index and nothing more. A temporary file that outlived the run
        // would make two entries, even when the index itself is right.
        EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(root.path + "/FBB/BIN"),
                         std::filesystem::directory_iterator()))
            << buildCase.name;
    }
}

TEST(TovlaIndex, ClosingLineCountsTheRowsWithErrors)
{
    TemporaryRoot root;
    // The last row has two bad numbers, "y" and "z", and the first a bad code. That makes three
    // errors but two rows, and the closing line must say 2.
    ProgramRun run = runIndexer({"build"}, root, header + "FOO;x;1;1;1\r\n" + recordRow + "DIR;x;y;z;1\r\n");
    EXPECT_TRUE(run.standardError.ends_with("tovla-index: righe con errori: 2; l'indice non è stato scritto\n"))
        << run.standardError;
    EXPECT_EQ("", run.standardOutput);
    EXPECT_EQ(1, run.exitStatus);
}

TEST(TovlaIndex, TranslitWritesTheNearestFormAndSaysSo)
{
    TemporaryRoot root;
    // Characters that code page 437 has stay as they are: the ì of "così" becomes the byte 8D,
    // while È, which the page lacks, becomes "E'". The title is filled to 50 columns after the
    // change: the first one is 36 columns long by then and gets 14 blanks.
    std::string table = header + "VAR;“Il balun” – 1:1 … È così, 12 €;52;8;79\r\nVAR;‘a’ — ‘b’;1;2;3\r\n";
    ProgramRun run = runIndexer({"build", "--translit"}, root, table);
    EXPECT_TRUE(sameBytes("VAR \"Il balun\" - 1:1 ... E' cos\x8D, 12 EUR" + std::string(14, ' ')
            + "       52      8     79\r\nVAR 'a' - 'b'" + std::string(41, ' ') + "        1      2      3\r\n",
        run.standardOutput));
    // Standard input is named "-" in messages. A character is told once for each row however often
    // it occurs there: the second title has two opening and two closing quotes, yet one warning
    // for either kind.
    EXPECT_TRUE(sameBytes("-:2: avviso: colonna \"titolo\": U+201C (“) scritto come \"\"\"\n"
                          "-:2: avviso: colonna \"titolo\": U+201D (”) scritto come \"\"\"\n"
                          "-:2: avviso: colonna \"titolo\": U+2013 (–) scritto come \"-\"\n"
                          "-:2: avviso: colonna \"titolo\": U+2026 (…) scritto come \"...\"\n"
                          "-:2: avviso: colonna \"titolo\": U+00C8 (È) scritto come \"E'\"\n"
                          "-:2: avviso: colonna \"titolo\": U+20AC (€) scritto come \"EUR\"\n"
                          "-:3: avviso: colonna \"titolo\": U+2018 (‘) scritto come \"'\"\n"
                          "-:3: avviso: colonna \"titolo\": U+2019 (’) scritto come \"'\"\n"
                          "-:3: avviso: colonna \"titolo\": U+2014 (—) scritto come \"-\"\n",
        run.standardError));
    EXPECT_EQ(0, run.exitStatus);
}

// The sample index as a table, with the warnings for its lines that are no
// records; and that table written back into the sample's records.
TEST(TovlaIndex, TheSampleGoesToATableAndBack)
{
    // The expected records are picked out of the sample here by their codes alone, without the
    // program, so that the round trip is measured against the file itself.
    std::string sample = readWholeFile(TOVLA_SOURCE_DIR "/examples/FBB/BIN/TOVLA.DAT");
    std::string records;
    for (std::size_t start = 0; start < sample.size();) {
        // Relies on each line of the sample ending in CR LF, for the next start is worked out from
        // the place found. The two added bytes keep the line end in `line`, as the comparison
        // needs it.
        std::size_t end = sample.find("\r\n", start) + 2;
        std::string line = sample.substr(start, end - start);
        start = end;
        for (const Category& category : CategoryTable)
            records += line.starts_with(category.code) ? line : "";
    }
    TemporaryRoot root;
    // The folders and the file are in other letter cases than the usual name, and the command
    // below names no file. The run must find the index by itself, and its warnings must give the
    // path as it is on the disk.
    root.writeFile("fbb/bin/Tovla.dat", sample);
    ProgramRun table = runIndexer({"table"}, root);
    std::string path = root.path + "/fbb/bin/Tovla.dat";
    EXPECT_TRUE(sameBytes(path + ":1: avviso: riga che non è un record, lasciata fuori\n" + path
            + ":2: avviso: riga che non è un record, lasciata fuori\n" + path + ":16: avviso: riga vuota, lasciata fuori\n"
            + path + ":25: avviso: riga che non è un record, lasciata fuori\n" + path
            + ":36: avviso: riga che non è un record, lasciata fuori\n",
        table.standardError));
    EXPECT_EQ(0, table.exitStatus);
    EXPECT_TRUE(table.standardOutput.starts_with(
        header + "DIR;Yagi a 3 elementi per i 20 metri;112;3;64\r\n"
                 "DIR;Una direttiva a 5 elementi per i 10 metri;48;7;68\r\n"));
    EXPECT_NE(std::string::npos, table.standardOutput.find("\r\nDIR;Yagi a 2 elementi: perché funziona;71;4;90\r\n"));

    // The table goes straight back in as standard input. Lines of the sample that are no records
    // were left out on the way, so the result is compared with `records` and not with the whole
    // sample.
    ProgramRun index = runIndexer({"build"}, root, table.standardOutput);
    EXPECT_TRUE(sameBytes(records, index.standardOutput));
    EXPECT_EQ("", index.standardError);
    EXPECT_EQ(0, index.exitStatus);

    // With only records in the index there is nothing left to warn of, and the table must come out
    // the same: the lines left out before had no effect on the rows beside them.
    root.writeFile("records.dat", records);
    ProgramRun again = runIndexer({"table", root.path + "/records.dat"}, root);
    EXPECT_TRUE(sameBytes(table.standardOutput, again.standardOutput));
    EXPECT_EQ("", again.standardError);
}

TEST(TovlaIndex, TableWarnsOfWhatItCannotSplit)
{
    TemporaryRoot root;
    // Each line has one trouble of its own: fields out of their columns, a tab in place of the
    // blank after the code, a control byte, a comment, and data after Ctrl-Z. The literals are
    // split after \x07 and \x1A because the letters that follow, b and D, are hexadecimal digits
    // and would be read into the escape.
    root.writeFile("i.dat", recordLine + "VUS Collineare  40 5 91\r\nVUS\tTab" + std::string(70, ' ') + "\r\n"
            + "LEG a\x07" "b;\"c\"\r\n; commento\r\n" + recordLine + "\x1A" "DIR dopo\r\n");
    std::string path = root.path + "/i.dat";
    ProgramRun run = runIndexer({"table", "--separator", "tab", path}, root);
    // A record that cannot be split keeps all its text in the title, with the other three fields
    // empty, so nothing is lost by a wrong guess. The title with quotes in it is quoted even
    // though its `;` is no separator here.
    EXPECT_TRUE(sameBytes("codice\ttitolo\tpagina\tnumero\tanno\r\n"
                          "DIR\tYagi a 3 elementi per i 20 metri\t112\t3\t64\r\n"
                          "VUS\tCollineare  40 5 91\t\t\t\r\n"
                          "VUS\t" "Tab" + std::string(70, ' ') + "\t\t\t\r\n"
                          "LEG\t\"a•b;\"\"c\"\"\"\t\t\t\r\n"
                          "DIR\tYagi a 3 elementi per i 20 metri\t112\t3\t64\r\n",
        run.standardOutput));
    EXPECT_TRUE(sameBytes(path + ":2: avviso: record non in colonna con l'intestazione: tutto il testo va nella colonna "
            "\"titolo\"\n" + path + ":3: avviso: dopo il codice c'è \"○\" e non un blank: la tabella non lo riporta\n"
            + path + ":3: avviso: record non in colonna con l'intestazione: tutto il testo va nella colonna \"titolo\"\n"
            + path + ":4: avviso: record non in colonna con l'intestazione: tutto il testo va nella colonna \"titolo\"\n"
            + path + ":4: avviso: byte di controllo 07 scritto come \"•\", il segno che ne fa la console\n" + path
            + ":5: avviso: riga che non è un record, lasciata fuori\n" + path
            + ":7: avviso: dati dopo il Ctrl-Z, che tovla ignora: lasciati fuori\n",
        run.standardError));
    EXPECT_EQ(0, run.exitStatus);

    // The same option with its value joined by "=", and the separator itself where the first run
    // gave a word for it.
    ProgramRun commas = runIndexer({"table", "--separator=,", path}, root);
    EXPECT_TRUE(commas.standardOutput.starts_with("codice,titolo,pagina,numero,anno\r\n"));
    EXPECT_NE(std::string::npos, commas.standardOutput.find("\r\nLEG,\"a•b;\"\"c\"\"\",,,\r\n"));
}

// A random table of `rows` records, with accents, quotes and separators in
// its titles, some of them too long for their columns.
std::string randomTable(std::mt19937& random, std::size_t rows, char separator)
{
    // All of these can be written in code page 437, so a random table gives warnings for long
    // titles but no error. A piece outside the page would make the build fail and the tests with
    // it.
    const std::vector<std::string> pieces
        = {"a", "Z", "7", " ", "\"", ";", ",", "'", "-", "à", "è", "é", "ì", "ò", "ù", "ç", "ñ", "°", "½", "ß", "Yagi"};
    const std::string codes[] = {"DIR", "QUA", "VER", "FIL", "VUS", "VAR", "LEG"};
    std::string table = std::string("codice") + separator + "titolo" + separator + "pagina" + separator + "numero"
        + separator + "anno\r\n";
    for (std::size_t row = 0; row < rows; ++row) {
        // The leading letter keeps the title from being empty or beginning with a blank, and it is
        // where the removal of blanks at the end stops at the latest.
        std::string title = "T";
        // About one title in ten may draw up to 59 pieces and the others up to 19. Most titles
        // thus fit their 50 columns, and a few go over, which brings in the warnings and the
        // longer lines.
        std::size_t count = random() % (random() % 10 == 0 ? 60 : 20);
        for (std::size_t index = 0; index < count; ++index)
            title += pieces[random() % pieces.size()];
        // The indexer trims blanks at the end of a title. Left in the table, they would be missing
        // from the rows that come back, and the field by field comparison would fail.
        while (title.back() == ' ')
            title.pop_back();
        std::string quoted = "\"";
        // Within a quoted field a quote is written twice, so the title T"a becomes "T""a" in the
        // row.
        for (char byte : title)
            quoted += byte == '"' ? "\"\""s : std::string(1, byte);
        quoted += "\"";
        // The numbers keep to the widths of their columns: the page has at most 8 digits, the
        // number 3, and the year lies between 1900 and 2099. None has leading zeros or blanks, so
        // each comes back as it was written.
        table += codes[random() % 7] + separator + quoted + separator + std::to_string(random() % 100000000) + separator
            + std::to_string(random() % 1000) + separator + std::to_string(1900 + random() % 200) + "\r\n";
    }
    return table;
}

// Counts line ends, which is the number of messages where each is one line. A last line without
// its end would not be counted.
std::size_t linesOf(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(TovlaIndex, RandomTablesGoRoundAndTovlaListsTheirRows)
{
    // A fixed seed gives the same sequence on each run, so a failure can be brought about again.
    // The generator goes on from one table to the next, which makes the twelve tables differ.
    std::mt19937 random(2026);
    for (int tableNumber = 0; tableNumber < 12; ++tableNumber) {
        TemporaryRoot root;
        // Odd tables have semicolons and even ones commas. The titles contain both characters, so
        // in either kind some of them hold the separator itself.
        std::string table = randomTable(random, 300, tableNumber % 2 ? ';' : ',');
        root.writeFile("t.csv", table);
        std::string index = root.path + "/FBB/BIN/TOVLA.DAT";
        // The folder has to be there beforehand: the indexer does not create the folders of its
        // output, and gives an error where they are missing.
        root.makeDirectory("FBB/BIN");
        ProgramRun build = runIndexer({"build", root.path + "/t.csv", "-o", index}, root);
        // A failed build stops the test here, since the comparisons below would all be made
        // against an index that was not written.
        ASSERT_EQ(0, build.exitStatus) << build.standardError;
        std::string bytes = readWholeFile(index);

        // tovla-check finds exactly what build warned of.
        ProgramRun check = runChecker({"-q", index}, root.path);
        EXPECT_EQ(0, check.exitStatus);
        // The two programs word their findings in their own way, so the number of lines is
        // compared and not the text. Both outputs are shown when the counts differ.
        EXPECT_EQ(linesOf(build.standardError), linesOf(check.standardOutput)) << build.standardError << check.standardOutput;

        // Table, index, table: the same rows, and the same index bytes.
        ProgramRun back = runIndexer({"table", "--separator", tableNumber % 2 ? ";" : ","}, root);
        EXPECT_EQ("", back.standardError);
        ProgramRun rebuilt = runIndexer({"build"}, root, back.standardOutput);
        EXPECT_TRUE(sameBytes(bytes, rebuilt.standardOutput));
        ProgramRun again = runIndexer({"table", "--separator", tableNumber % 2 ? ";" : ","}, root);
        EXPECT_TRUE(sameBytes(back.standardOutput, again.standardOutput));

        // Each topic lists the table's rows of that code, in their order.
        for (const Category& category : CategoryTable) {
            // What tovla should print is worked out here from the bytes of the index, between the
            // fixed heading and trailer.
            std::string expected(expectedHeading);
            for (std::size_t start = 0; start < bytes.size();) {
                std::size_t end = bytes.find("\r\n", start) + 2;
                if (bytes.compare(start, 3, category.code) == 0) {
                    // The text of the record without its code, the blank after it and the CR LF: 3
                    // + 1 + 2 = 6 bytes.
                    std::size_t length = end - start - 6;
                    // Text of up to 77 columns follows the three blanks on the same line, and
                    // longer text starts on the next. A title of 54 columns and its 23 columns of
                    // numbers make 77 and stay; with 55 the line breaks after the blanks.
                    expected += length > 77 ? "   \r\n" : "   ";
                    // Four bytes are skipped, the code and its blank, and the line end is taken
                    // along, so that nothing has to be added after the record.
                    expected += bytes.substr(start + 4, end - start - 4);
                }
                start = end;
            }
            expected += expectedTrailer;
            ProgramRun listing = runProgram({std::string(category.code)}, root.path);
            // Stops at the first listing that differs, as the other topics come from the same
            // index and would mostly repeat the failure.
            ASSERT_TRUE(sameBytes(expected, listing.standardOutput)) << category.code;
        }
    }
}

TEST(TovlaIndex, RandomTablesReadBackAsTheirRows)
{
    // The rows the table gives back are those written, field by field: the
    // quoted title with its quotes and separators, the numbers as they were.
    std::mt19937 random(73);
    TemporaryRoot root;
    // The title of each row is in quotes here, needed or not, which is the one respect in which
    // the table that comes back may differ. The loop below takes the needless quotes away before
    // the comparison.
    std::string table = randomTable(random, 2000, ';');
    ProgramRun build = runIndexer({"build", "-o", root.path + "/i.dat"}, root, table);
    ASSERT_EQ(0, build.exitStatus);
    ProgramRun back = runIndexer({"table", root.path + "/i.dat"}, root);
    std::string expected;
    for (std::size_t start = 0; start < table.size();) {
        std::size_t end = table.find("\r\n", start) + 2;
        std::string row = table.substr(start, end - start);
        start = end;
        // The writer quotes a title only when it has to.
        std::size_t open = row.find(";\"");
        // This may stop too early, inside a title such as "T"";x": the text found is then T", with
        // a quote in it. The row is left as it is, which is right, because such a title does need
        // its quotes.
        std::size_t close = row.find("\";", open + 2);
        // The header row has no quoted field and goes into the expected text unchanged.
        if (open != std::string::npos) {
            std::string inside = row.substr(open + 2, close - open - 2);
            // Only the separator or a quote calls for quotes in these titles. The row
            // DIR;"Ta,b";7;1;1900 becomes DIR;Ta,b;7;1;1900, because a comma means nothing where
            // `;` separates the fields.
            if (inside.find_first_of(";\"") == std::string::npos)
                row = row.substr(0, open + 1) + inside + row.substr(close + 1);
        }
        expected += row;
    }
    EXPECT_TRUE(sameBytes(expected, back.standardOutput));
}

TEST(TovlaIndex, OutputReplacesTheIndexWholeAndKeepsItsPermissions)
{
    TemporaryRoot root;
    root.writeFile("FBB/BIN/TOVLA.DAT", "DIR vecchio\r\n");
    std::string index = root.path + "/FBB/BIN/TOVLA.DAT";
    // Other than the mode a new index gets, so that the check below can tell permissions carried
    // over from permissions given by default.
    chmod(index.c_str(), 0640);
    struct stat before;
    stat(index.c_str(), &before);
    ProgramRun run = runIndexer({"build", "--output=" + index}, root, spreadsheetExport);
    EXPECT_EQ(0, run.exitStatus);
    EXPECT_EQ("", run.standardOutput);
    EXPECT_TRUE(sameBytes(spreadsheetIndex, readWholeFile(index)));
    struct stat after;
    stat(index.c_str(), &after);
    EXPECT_EQ(0640u, after.st_mode & 07777);
    // A new file, renamed into place: a board that has the old one open
    // goes on reading it whole.
    EXPECT_NE(before.st_ino, after.st_ino);

    // The owner goes with the file too, where the writer may give it away.
    const bool mayGiveAway = geteuid() == 0 && whyNotAnotherUser().empty();
    // Giving a file to another user takes root, and the environment must allow it too. Elsewhere
    // this part is passed over, and the rest of the test still runs.
    if (mayGiveAway) {
        ASSERT_EQ(0, chown(index.c_str(), 65534, 65534));
        ProgramRun asRoot = runIndexer({"build", "-o", index}, root, spreadsheetExport);
        EXPECT_EQ(0, asRoot.exitStatus);
        stat(index.c_str(), &after);
        EXPECT_EQ(65534u, after.st_uid);
        EXPECT_EQ(65534u, after.st_gid);
    }

    // Through a symbolic link, the file it names is replaced and the link
    // stays.
    std::string link = root.path + "/TOVLA.DAT";
    ASSERT_EQ(0, symlink(index.c_str(), link.c_str()));
    // Puts other contents back, for the index already holds what the next run writes, and a run
    // that did nothing would pass.
    root.writeFile("FBB/BIN/TOVLA.DAT", "DIR vecchio\r\n");
    ProgramRun throughLink = runIndexer({"build", "-o", link}, root, spreadsheetExport);
    EXPECT_EQ(0, throughLink.exitStatus);
    struct stat linkStatus;
    // `lstat` looks at the link itself. `stat` would follow it and report a regular file whether
    // or not the link had been kept.
    ASSERT_EQ(0, lstat(link.c_str(), &linkStatus));
    EXPECT_TRUE(S_ISLNK(linkStatus.st_mode));
    EXPECT_TRUE(sameBytes(spreadsheetIndex, readWholeFile(index)));

    ProgramRun fresh = runIndexer({"build", "-o", root.path + "/nuovo.dat"}, root, spreadsheetExport);
    EXPECT_EQ(0, fresh.exitStatus);
    struct stat created;
    stat((root.path + "/nuovo.dat").c_str(), &created);
    // Taking 0022 out of 0644 removes nothing, so the owner must be able to read and write and all
    // others to read. Bits outside 0644 are not looked at. The test has to run under a umask that
    // leaves these bits alone, such as 022.
    EXPECT_EQ(0644u & ~0022u, created.st_mode & 0644);
    // Comes last because a skip leaves the test at once; all that could be tried has been checked
    // by then.
    if (geteuid() == 0 && !mayGiveAway)
        GTEST_SKIP() << "the owner was not tried: " << whyNotAnotherUser();
}

// Trouble with a file gives 2, where errors in the table give 1, so that a script can tell the two
// apart.
TEST(TovlaIndex, FilesThatCannotBeReadOrWrittenGiveTwo)
{
    TemporaryRoot root;
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    } const cases[] = {
        {{"build", root.path + "/manca.csv"},
            "tovla-index: errore 53 nell'apertura di " + root.path + "/manca.csv: No such file or directory\n"},
        {{"build", "-o", root.path + "/manca/i.dat"},
            "tovla-index: errore 76 nella creazione di un file temporaneo in " + root.path
                + "/manca: No such file or directory\n"},
        {{"table", root.path + "/manca.dat"},
            "tovla-index: errore 53 nell'apertura di " + root.path + "/manca.dat: No such file or directory\n"},
        {{"table"}, "tovla-index: errore 76 nell'apertura di " + root.path + "/FBB: No such file or directory\n"},
        {{"table", root.path}, "tovla-index: errore 75 nell'apertura di " + root.path + ": non è un file regolare ma una directory\n"},
        {{"build", "-o", root.path + "/nulla.dat"},
            "tovla-index: errore 76 nel seguire il collegamento simbolico " + root.path
                + "/nulla.dat: No such file or directory\n"},
        // A name's control bytes are shown, and the message stays one line.
        {{"build", root.path + "/due\nrighe\x1b.csv"},
            "tovla-index: errore 53 nell'apertura di " + root.path + "/due\\x0Arighe\\x1B.csv: No such file or directory\n"},
    };
    // A link to nothing.
    ASSERT_EQ(0, symlink((root.path + "/manca/i.dat").c_str(), (root.path + "/nulla.dat").c_str()));
    // Each run gets a good table on its standard input. The cases that build without naming a
    // table can therefore fail only for their output.
    for (const Case& testCase : cases) {
        ProgramRun run = runIndexer(testCase.arguments, root, spreadsheetExport);
        EXPECT_TRUE(sameBytes(testCase.message, run.standardError)) << testCase.arguments.back();
        EXPECT_EQ("", run.standardOutput);
        EXPECT_EQ(2, run.exitStatus);
    }
}

TEST(TovlaIndex, AFullOutputIsToldAndGivesTwo)
{
    TemporaryRoot root;
    root.writeFile("t.csv", spreadsheetExport);
    root.writeFile("FBB/BIN/TOVLA.DAT", spreadsheetIndex);
    for (const char* command : {"build t.csv", "table"}) {
        // Writes to /dev/full fail as on a full disk. Only the indexer's output is sent there: the
        // `echo` after it still reaches the test, and carries the indexer's status through.
        // `timeout` gives 124 when it had to end the run, so a hang cannot pass for the expected
        // 2.
        ProgramRun run = runShell(
            "cd '" + root.path + "' && timeout 60 '" TOVLA_INDEX_BINARY "' " + command + " >/dev/full; echo \"status $?\"", root.path);
        EXPECT_EQ("status 2\n", run.standardOutput) << command;
        EXPECT_EQ("tovla-index: errore 25 nella scrittura dello standard output: No space left on device\n",
            run.standardError)
            << command;
    }
}

TEST(TovlaIndex, AClosedOutputIsToldAndGivesTwo)
{
    // A table far larger than a pipe holds, with a reader that takes ten
    // bytes and goes away.
    std::string title = "Antenna";
    // Filled to the title's 50 columns, which puts the numbers appended below in their columns.
    // Otherwise each record would also bring a warning, and standard error would not be the one
    // line expected.
    title.resize(50, ' ');
    std::string index;
    // Each line of the index is 79 bytes and gives a row of 22, so the table comes to some 440,000
    // bytes. A pipe usually holds 65,536 on Linux, so the indexer is still writing when the reader
    // is gone.
    for (int record = 0; record < 20000; ++record)
        index += "DIR " + title + "      112      3     64\r\n";
    TemporaryRoot root;
    root.writeFile("FBB/BIN/TOVLA.DAT", index);
    // `$?` would give the status of `head`, the last command of the pipe. The first element of
    // bash's `PIPESTATUS` gives that of the indexer.
    ProgramRun run = runShell("cd '" + root.path + "' && timeout 60 '" TOVLA_INDEX_BINARY
            "' table | head -c 10 >/dev/null; echo \"status ${PIPESTATUS[0]}\"",
        root.path);
    // A status of 2 and a message mean that the failed write was reported; a process ended by
    // SIGPIPE would give neither.
    EXPECT_EQ("status 2\n", run.standardOutput);
    EXPECT_EQ("tovla-index: errore 25 nella scrittura dello standard output: Broken pipe\n", run.standardError);
}

TEST(TovlaIndex, OptionsOfACommandLineTool)
{
    TemporaryRoot root;
    ProgramRun help = runIndexer({"--help"}, root);
    EXPECT_TRUE(help.standardOutput.starts_with("Uso: tovla-index build [OPZIONE]... [TABELLA] [-o INDICE]\n"));
    EXPECT_EQ(0, help.exitStatus);
    ProgramRun version = runIndexer({"table", "--version"}, root);
    EXPECT_EQ("tovla-index (Tovla) " TOVLA_VERSION "\n", version.standardOutput);
    EXPECT_EQ(0, version.exitStatus);

    // Ends each message about the command line. The whole of standard error is compared, so these
    // runs must print nothing else, such as the full help text.
    const std::string more = "\nProvare 'tovla-index --help' per maggiori informazioni.\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    } const cases[] = {
        {{}, "manca il comando: build o table"},
        {{"make"}, "comando sconosciuto: 'make' (build o table)"},
        {{"build", "-x"}, "opzione non valida: '-x'"},
        {{"build", "a.csv", "b.csv"}, "un file solo da leggere, non 2"},
        {{"build", "-o"}, "manca il nome del file dopo '-o'"},
        {{"table", "--separator=|"}, "separatore non valido: '|' (',', ';' o 'tab')"},
        {{"build", "--separator=;"}, "--separator vale per table: build trova il separatore nell'intestazione"},
        {{"table", "--translit"}, "--translit vale per build: table scrive in UTF-8 ogni carattere"},
        {{"build", "-\r\n"}, "opzione non valida: '-\\x0D\\x0A'"},
    };
    // Mistakes in the command line are found before any work is done: the status is 2 and standard
    // output stays empty. The last case shows that control characters in an argument are written
    // as \x0D\x0A, which keeps the message on one line.
    for (const Case& testCase : cases) {
        ProgramRun run = runIndexer(testCase.arguments, root);
        EXPECT_EQ("tovla-index: " + testCase.message + more, run.standardError);
        EXPECT_EQ("", run.standardOutput);
        EXPECT_EQ(2, run.exitStatus);
    }
    // After "--" a name that looks like an option is a file.
    root.writeFile("-t.csv", spreadsheetExport);
    // The file is named relative to its folder, for with a path in front the name would not begin
    // with "-" and the "--" would not be put to the test.
    ProgramRun dashed = runShell("cd '" + root.path + "' && timeout 60 '" TOVLA_INDEX_BINARY "' build -- -t.csv", root.path);
    EXPECT_TRUE(sameBytes(spreadsheetIndex, dashed.standardOutput));
}

TEST(TovlaIndex, CommandLineTakesTheUsualSpellings)
{
    TemporaryRoot root;
    root.writeFile("a.csv", spreadsheetExport);
    const std::string table = root.path + "/a.csv";
    const std::string index = root.path + "/i.dat";
    // The spellings that have to mean the same: a value joined to its option or following it,
    // options before or after the table, and long names cut short, as "--out" and "--char".
    const std::vector<std::string> cases[] = {
        {"build", table, "-o", index},
        {"build", "-o" + index, table},
        {"build", "--output=" + index, table},
        {"build", table, "--out", index},
        {"build", "--char=UTF-8", "--output", index, "--", table},
        {"build", "--charset", "utf8", "--translit", "-o", index, table},
    };
    for (const std::vector<std::string>& arguments : cases) {
        // Takes away the index of the case before. It has the same bytes, so a run that wrote
        // nothing would otherwise pass.
        std::remove(index.c_str());
        ProgramRun run = runIndexer(arguments, root);
        EXPECT_EQ("", run.standardError) << arguments[2];
        EXPECT_EQ(0, run.exitStatus) << arguments[2];
        EXPECT_TRUE(sameBytes(spreadsheetIndex, readWholeFile(index))) << arguments[2];
    }
    // The names of the character sets as people write them.
    for (const char* name : {"UTF-8", "utf8", "CP1252", "cp1252", "windows1252", "latin1", "Latin-1", "ISO-8859-1"}) {
        // The table is plain ASCII, which reads alike in all of these character sets. Only the
        // name is on trial: one that is not known would give a message and another status.
        ProgramRun run = runIndexer({"build", "--charset", name, "-o", index}, root, header + recordRow);
        EXPECT_EQ("", run.standardError) << name;
        EXPECT_EQ(0, run.exitStatus) << name;
    }
}

// Counts what lies directly in the folder, hidden files and symbolic links included but not "."
// and "..". This is how the tests notice a temporary file left behind or a second index.
std::size_t entriesIn(const std::string& directory)
{
    return static_cast<std::size_t>(std::distance(
        std::filesystem::directory_iterator(directory), std::filesystem::directory_iterator()));
}

TEST(TovlaIndex, OutputGoesOnlyToARegularFile)
{
    TemporaryRoot root;
    root.makeDirectory("d/cartella");
    std::string directory = root.path + "/d";
    // A scratch device (the null device's numbers), a FIFO, a socket, and a
    // link to the FIFO; never the system's own.
    bool device = mknod((directory + "/mynull").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    // Nobody reads from the FIFO. An indexer that opened it for writing could wait without end,
    // which `waitWithin` would turn into a failure.
    ASSERT_EQ(0, mkfifo((directory + "/fifo").c_str(), 0644));
    int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketPath = directory + "/presa";
    // The path of a socket has a small fixed room, and the root's path is part of it. The
    // comparison is strict because the closing NUL has to fit as well; the copy below takes it
    // along.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // Binding is what creates the socket's entry in the folder. No connection is ever made to it.
    ASSERT_EQ(0, bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, symlink("fifo", (directory + "/collegamento").c_str()));
    // `kind` is the wording of the message and `type` what must still be there after the run. Both
    // are those of the target when the name is a link, so "collegamento" expects a FIFO.
    struct Case {
        std::string name;
        std::string kind;
        mode_t type;
    } cases[] = {
        {"fifo", "una FIFO", S_IFIFO},
        {"presa", "un socket", S_IFSOCK},
        {"cartella", "una directory", S_IFDIR},
        {"collegamento", "una FIFO", S_IFIFO},
        {"mynull", "un dispositivo a caratteri", S_IFCHR},
    };
    // Counted once all the special files are in place, with or without the device, so that the
    // number holds for each of the runs below.
    std::size_t entries = entriesIn(directory);
    for (const Case& testCase : cases) {
        // Creating a device takes rights that a test run may lack; without them this one case is
        // left out.
        if (testCase.name == "mynull" && !device)
            continue;
        std::string target = directory + "/" + testCase.name;
        for (const char* command : {"build", "table"}) {
            // The index that the table command reads when no file is named. The build command
            // takes its table from standard input, so both have good input and can fail only on
            // the output.
            root.writeFile("FBB/BIN/TOVLA.DAT", spreadsheetIndex);
            ProgramRun run = runIndexer({command, "-o", target}, root, spreadsheetExport);
            EXPECT_EQ("tovla-index: errore 75 nella scrittura di " + target + ": non è un file regolare ma "
                    + testCase.kind + "\n",
                run.standardError)
                << testCase.name;
            EXPECT_EQ(2, run.exitStatus) << testCase.name;
            struct stat status;
            ASSERT_EQ(0, stat(target.c_str(), &status));
            EXPECT_EQ(testCase.type, status.st_mode & S_IFMT) << testCase.name;
            // Catches both a temporary file left in the folder and a target that was removed
            // before the refusal.
            EXPECT_EQ(entries, entriesIn(directory)) << testCase.name;
        }
    }
    close(listening);
}

TEST(TovlaIndex, OutputNeverReplacesItsOwnInput)
{
    TemporaryRoot root;
    root.writeFile("a.csv", spreadsheetExport);
    root.writeFile("FBB/BIN/TOVLA.DAT", spreadsheetIndex);
    std::string table = root.path + "/a.csv";
    std::string index = root.path + "/FBB/BIN/TOVLA.DAT";
    // A hard link: another name for the same file. Comparing names would miss it, so the indexer
    // has to compare the files themselves.
    ASSERT_EQ(0, link(table.c_str(), (root.path + "/stessa.csv").c_str()));
    struct Case {
        std::vector<std::string> arguments;
        std::string target;
    } const cases[] = {
        {{"build", table, "-o", table}, table},
        {{"build", table, "-o", root.path + "/stessa.csv"}, root.path + "/stessa.csv"},
        {{"table", "-o", index}, index},
        {{"table", index, "--output=" + index}, index},
    };
    for (const Case& testCase : cases) {
        // The third case names no input. The index that the table command finds by itself must be
        // protected just as one that is named.
        ProgramRun run = runIndexer(testCase.arguments, root);
        EXPECT_EQ("tovla-index: errore 75 nella scrittura di " + testCase.target + ": è il file da leggere\n",
            run.standardError);
        EXPECT_EQ(2, run.exitStatus);
        // Both files are checked after each case, whichever of them was the target.
        EXPECT_TRUE(sameBytes(spreadsheetExport, readWholeFile(table)));
        EXPECT_TRUE(sameBytes(spreadsheetIndex, readWholeFile(index)));
    }
    // From standard input, the same.
    ProgramRun fromInput = runShell("cd '" + root.path + "' && timeout 60 '" TOVLA_INDEX_BINARY
                                    "' build -o a.csv <a.csv; echo \"status $?\"",
        root.path);
    // Here the indexer is given an open file and no name, and must still see that its output is
    // the same file.
    EXPECT_EQ("status 2\n", fromInput.standardOutput);
    EXPECT_TRUE(sameBytes(spreadsheetExport, readWholeFile(table)));
}

TEST(TovlaIndex, OutputNeverMakesASecondIndexBesideTheOne)
{
    TemporaryRoot root;
    root.writeFile("FBB/BIN/TOVLA.DAT", recordLine);
    std::string bin = root.path + "/FBB/BIN";
    // Where letter case counts in file names, this would put a second index beside the first, and
    // tovla would go on reading the old one. The message therefore names the file that tovla
    // reads.
    ProgramRun lower = runIndexer({"build", "-o", bin + "/tovla.dat"}, root, spreadsheetExport);
    EXPECT_EQ("tovla-index: errore 75 nella scrittura di " + bin + "/tovla.dat: tovla legge " + bin
            + "/TOVLA.DAT, non questo: scrivere l'indice in quello\n",
        lower.standardError);
    EXPECT_EQ(2, lower.exitStatus);
    EXPECT_EQ(1u, entriesIn(bin));

    // The index under a spelling of its own is read while the exact name is
    // missing; writing the exact name would leave two.
    ASSERT_EQ(0, rename((bin + "/TOVLA.DAT").c_str(), (bin + "/Tovla.Dat").c_str()));
    ProgramRun exact = runIndexer({"build", "-o", bin + "/TOVLA.DAT"}, root, spreadsheetExport);
    EXPECT_EQ(2, exact.exitStatus);
    EXPECT_NE(std::string::npos, exact.standardError.find("tovla legge " + bin + "/Tovla.Dat"));
    // The spelling that is on the disk is accepted, whatever it is: what counts is that the output
    // is the file tovla reads, not that it has the usual name.
    ProgramRun same = runIndexer({"build", "-o", bin + "/Tovla.Dat"}, root, spreadsheetExport);
    EXPECT_EQ(0, same.exitStatus);
    EXPECT_TRUE(sameBytes(spreadsheetIndex, readWholeFile(bin + "/Tovla.Dat")));
    EXPECT_EQ(1u, entriesIn(bin));
}

TEST(TovlaIndex, OutputThroughALinkToAnotherSpellingReplacesTheFileItNames)
{
    TemporaryRoot root;
    root.writeFile("FBB/BIN/tovla.dat", recordLine);
    std::string bin = root.path + "/FBB/BIN";
    // The exact name is a link to the file in small letters, so both names lead to one file and
    // neither may be refused as a second index.
    ASSERT_EQ(0, symlink("tovla.dat", (bin + "/TOVLA.DAT").c_str()));
    for (const char* name : {"TOVLA.DAT", "tovla.dat"}) {
        // Put back before each run, so that the second name has to replace the file by itself and
        // cannot pass on the work of the first.
        root.writeFile("FBB/BIN/tovla.dat", recordLine);
        ProgramRun run = runIndexer({"build", "-o", bin + "/" + name}, root, spreadsheetExport);
        EXPECT_EQ("", run.standardError) << name;
        EXPECT_EQ(0, run.exitStatus) << name;
        EXPECT_TRUE(sameBytes(spreadsheetIndex, readWholeFile(bin + "/tovla.dat"))) << name;
        struct stat status;
        ASSERT_EQ(0, lstat((bin + "/TOVLA.DAT").c_str(), &status));
        EXPECT_TRUE(S_ISLNK(status.st_mode)) << name;
        // The link and its file. One entry would mean that one of them was lost, and three that a
        // temporary file or another index was added.
        EXPECT_EQ(2u, entriesIn(bin)) << name;
    }
    // A table is no index: any spelling is the sysop's to choose.
    ProgramRun table = runIndexer({"table", "-o", bin + "/Tovla.Dat"}, root);
    EXPECT_EQ("", table.standardError);
    EXPECT_EQ(0, table.exitStatus);
    EXPECT_TRUE(readWholeFile(bin + "/Tovla.Dat").starts_with("codice;titolo;pagina;numero;anno\r\n"));
}

TEST(TovlaIndex, OutputNeverMakesAnIndexInAFolderOfAnotherCase)
{
    TemporaryRoot root;
    root.writeFile("FBB/BIN/TOVLA.DAT", recordLine);
    root.makeDirectory("fbb/bin");
    root.makeDirectory("FBB/bin");
    std::string read = root.path + "/FBB/BIN/TOVLA.DAT";
    // `directory` is where the run starts, and a relative output is taken from there: "TOVLA.DAT"
    // within fbb/bin means the file in that folder, although its name alone is the right one.
    // `read` is the path as the message gives it.
    struct Case {
        std::string directory;
        std::string output;
        std::string read;
    } const cases[] = {
        {root.path, root.path + "/fbb/bin/TOVLA.DAT", read},
        {root.path, root.path + "/FBB/bin/tovla.dat", read},
        {root.path, "fbb/bin/TOVLA.DAT", "./FBB/BIN/TOVLA.DAT"},
        {root.path + "/fbb/bin", "TOVLA.DAT", read},
    };
    for (const Case& testCase : cases) {
        root.writeFile("t.csv", spreadsheetExport);
        ProgramRun run = runShell("cd '" + testCase.directory + "' && exec timeout 60 '" TOVLA_INDEX_BINARY
                                  "' build '" + root.path + "/t.csv' -o '" + testCase.output + "'",
            root.path);
        EXPECT_EQ("tovla-index: errore 75 nella scrittura di " + testCase.output + ": tovla legge " + testCase.read
                + ", non questo: scrivere l'indice in quello\n",
            run.standardError)
            << testCase.output;
        EXPECT_EQ(2, run.exitStatus) << testCase.output;
        // The refusal has to come before anything is created: neither an index nor a temporary
        // file may appear in the folder of the other spelling.
        EXPECT_EQ(0u, entriesIn(root.path + "/fbb/bin")) << testCase.output;
        EXPECT_TRUE(sameBytes(recordLine, readWholeFile(read))) << testCase.output;
    }
    // The same command with the path tovla reads succeeds, so the refusals above were about the
    // place and not about the table.
    ProgramRun right = runIndexer({"build", root.path + "/t.csv", "-o", read}, root);
    EXPECT_EQ(0, right.exitStatus) << right.standardError;
    EXPECT_TRUE(sameBytes(spreadsheetIndex, readWholeFile(read)));
}

TEST(TovlaIndex, OutputTakesTheLongestNamesAFolderHolds)
{
    TemporaryRoot root;
    root.makeDirectory("d");
    // A temporary name made of a dot, the output's name, another dot and six characters is 8
    // longer than the output's. A name of 247 gives 255, the most that common Linux file systems
    // take; from 248 on it would no longer fit, and the run must manage all the same.
    for (std::size_t length : {247u, 248u, 250u, 255u}) {
        std::string output = root.path + "/d/" + std::string(length - 4, 'i') + ".dat";
        for (const char* command : {"build", "table"}) {
            root.writeFile("FBB/BIN/TOVLA.DAT", spreadsheetIndex);
            ProgramRun run = runIndexer({command, "-o", output}, root, spreadsheetExport);
            EXPECT_EQ("", run.standardError) << length << command;
            EXPECT_EQ(0, run.exitStatus) << length << command;
            EXPECT_FALSE(readWholeFile(output).empty()) << length << command;
            EXPECT_EQ(1u, entriesIn(root.path + "/d")) << length << command;
            // Removed so that the next run finds the folder empty: the expected count of one entry
            // then stands for the new output alone.
            std::remove(output.c_str());
        }
    }
}

TEST(TovlaIndex, ATemporaryFileLeftByAKilledRunIsNamed)
{
    TemporaryRoot root;
    root.writeFile("FBB/BIN/TOVLA.DAT", recordLine);
    // Has the form of the indexer's own temporary files, and half a record in it, as a run killed
    // with SIGKILL would leave it.
    root.writeFile("FBB/BIN/.TOVLA.DAT.k9Xz2Q", "DIR mezzo");
    std::string index = root.path + "/FBB/BIN/TOVLA.DAT";
    ProgramRun run = runIndexer({"build", "-o", index}, root, spreadsheetExport);
    EXPECT_EQ("tovla-index: avviso: " + root.path
            + "/FBB/BIN/.TOVLA.DAT.k9Xz2Q è il file temporaneo di un'esecuzione interrotta: se nessun'altra è in "
              "corso, si può cancellare\n",
        run.standardError);
    // The leftover is only a warning. It must not keep the new index from being written, since the
    // indexer cannot know whether the other run is still at work.
    EXPECT_EQ(0, run.exitStatus);
    EXPECT_TRUE(sameBytes(spreadsheetIndex, readWholeFile(index)));
}

TEST(TovlaIndex, ASignalDuringOutputLeavesTheOldIndexAndNothingElse)
{
    // A new root for each signal, because the checks count the entries of the folder and compare
    // the old index.
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        TemporaryRoot root;
        root.writeFile("FBB/BIN/TOVLA.DAT", recordLine);
        std::string bin = root.path + "/FBB/BIN";
        int toTable[2];
        ASSERT_EQ(0, pipe(toTable));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toTable[0], STDIN_FILENO);
        // The child must not keep the writing end, or its own standard input could not come to an
        // end while it lives.
        posix_spawn_file_actions_addclose(&actions, toTable[1]);
        pid_t child = startProcess({TOVLA_INDEX_BINARY, "build", "-o", bin + "/TOVLA.DAT"}, root.path, actions);
        posix_spawn_file_actions_destroy(&actions);
        // The child has its own copy by now. With this one closed, the test holds only the end it
        // writes to.
        close(toTable[0]);
        ASSERT_GT(child, 0);
        // The run is under way once its temporary file is there; the table
        // stays open, so that it goes on waiting for more.
        std::string rows = header + recordRow + recordRow;
        // A few short rows, far less than a pipe holds, so the write does not block even if the
        // indexer has not begun to read.
        ASSERT_EQ(static_cast<ssize_t>(rows.size()), write(toTable[1], rows.data(), rows.size()));
        // Waits for the second entry, the temporary file beside the old index, for about five
        // seconds at most. A signal sent before it is there would not try the clean-up at all.
        for (int tries = 0; tries < 5000 && entriesIn(bin) < 2; ++tries)
            usleep(1000);
        EXPECT_EQ(2u, entriesIn(bin)) << strsignal(signalNumber);
        kill(child, signalNumber);
        int status = waitWithin(child);
        // Closed only after the run has ended. Closed earlier, it would end the table, and the
        // indexer might finish and replace the index before the signal arrived.
        close(toTable[1]);
        // The process must end by the signal itself and not with a status of its own, so that a
        // shell or a service that started it sees what stopped it. The clean-up has to come before
        // that end.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << strsignal(signalNumber);
        EXPECT_EQ(1u, entriesIn(bin)) << strsignal(signalNumber);
        EXPECT_TRUE(sameBytes(recordLine, readWholeFile(bin + "/TOVLA.DAT"))) << strsignal(signalNumber);
    }
}

TEST(TovlaIndex, AFileSizeLimitLeavesTheOldIndex)
{
    TemporaryRoot root;
    std::string table = header;
    // The index would be 2000 records of 79 bytes, 158,000 in all, against a limit of 65,536. The
    // write thus fails in the middle, after part of the file has been stored.
    for (int row = 0; row < 2000; ++row)
        table += recordRow;
    root.writeFile("t.csv", table);
    root.writeFile("FBB/BIN/TOVLA.DAT", recordLine);
    std::string index = root.path + "/FBB/BIN/TOVLA.DAT";
    // 64 blocks of a kilobyte, less than half the index.
    ProgramRun run = runShell("cd '" + root.path + "' && ulimit -f 64 && timeout 60 '" TOVLA_INDEX_BINARY
                              "' build t.csv -o FBB/BIN/TOVLA.DAT; echo \"status $?\"",
        root.path);
    EXPECT_EQ("status 2\n", run.standardOutput);
    // Going over the limit also raises SIGXFSZ, which ends a process by default. The message and
    // the status of 2 show that the indexer lives on to report the failed write and remove its
    // temporary file.
    EXPECT_EQ("tovla-index: errore 25 nella scrittura di FBB/BIN/TOVLA.DAT: File too large\n", run.standardError);
    EXPECT_TRUE(sameBytes(recordLine, readWholeFile(index)));
    EXPECT_EQ(1u, entriesIn(root.path + "/FBB/BIN"));
}

TEST(TovlaIndex, StandardOutputIsHeldWhereTheManualSays)
{
    TemporaryRoot root;
    root.writeFile("t.csv", spreadsheetExport);
    // A temporary folder that does not exist makes visible that the index is first held in a file
    // there, even when it goes to standard output. That is what lets a table with a late error
    // print nothing at all.
    ProgramRun run = runShell("cd '" + root.path + "' && TMPDIR=" + root.path + "/manca timeout 60 '" TOVLA_INDEX_BINARY
                              "' build t.csv; echo \"status $?\"",
        root.path);
    EXPECT_EQ("status 2\n", run.standardOutput);
    EXPECT_EQ("tovla-index: errore 76 nella creazione di un file temporaneo in " + root.path
            + "/manca: No such file or directory\n",
        run.standardError);
    ProgramRun held = runShell("cd '" + root.path + "' && TMPDIR=" + root.path + " timeout 60 '" TOVLA_INDEX_BINARY
                               "' build t.csv",
        root.path);
    EXPECT_TRUE(sameBytes(spreadsheetIndex, held.standardOutput));
    // Nothing held is left over.
    for (const auto& entry : std::filesystem::directory_iterator(root.path))
        EXPECT_FALSE(entry.path().filename().string().starts_with("tovla-index")) << entry.path();
}

// A sheet as LibreOffice Calc exports it when nothing is changed in its
// dialog: Windows-1252, commas, quotes only where a field needs them, the
// numbers as the cells show them.
const std::string defaultExport = "codice,titolo,pagina,numero,anno\n"
                                  "DIR,\"Yagi a 3 elementi, la classica\",112,3,1964\n"
                                  "VUS,Collineare per i 144 MHz \x96 per\xF2 corta,40,5,91\n"
                                  "LEG,Servit\xF9 \x93" "e\x94 permessi,60,5,87\n";
// Expected with `--translit`: the byte 96 is a dash in Windows-1252 and becomes "-", 93 and 94 are
// typographic quotes and become plain ones. The accented letters F2 and F9 are in code page 437 as
// 95 and 97 and need no replacement.
const std::string defaultExportIndex
    = "DIR Yagi a 3 elementi, la classica                          112      3   1964\r\n"
      "VUS Collineare per i 144 MHz - per\x95 corta                    40      5     91\r\n"
      "LEG Servit\x97 \"e\" permessi                                     60      5     87\r\n";

TEST(TovlaIndex, ASpreadsheetsDefaultExportIsToldInOneLineAndReadWithItsCharset)
{
    TemporaryRoot root;
    root.writeFile("foglio.csv", defaultExport);
    std::string path = root.path + "/foglio.csv";
    ProgramRun run = runIndexer({"build", path}, root);
    // The row after this one has such bytes as well, but is not told: a wrong character set
    // concerns the whole table, and one line is enough. The closing line gives no number of rows
    // for the same reason.
    EXPECT_EQ(path
            + ":3: errore: colonna \"titolo\": byte 96 che non è UTF-8: la tabella è in un altro set di caratteri. Esportarla di nuovo in "
              "UTF-8, o dire il suo con --charset (utf-8, windows-1252, iso-8859-1; un foglio di calcolo esporta in "
              "windows-1252 se non gli si dice altro)\ntovla-index: l'indice non è stato scritto\n",
        run.standardError);
    EXPECT_EQ(1, run.exitStatus);

    ProgramRun withCharset = runIndexer({"build", "--charset=windows-1252", "--translit", path}, root);
    EXPECT_TRUE(sameBytes(defaultExportIndex, withCharset.standardOutput));
    EXPECT_EQ(0, withCharset.exitStatus);
    // Three warnings, for the dash and for the opening and the closing quote. The accented letters
    // pass without one.
    EXPECT_EQ(3, std::count(withCharset.standardError.begin(), withCharset.standardError.end(), '\n'))
        << withCharset.standardError;

    // ISO-8859-1 has no typographic quotes or dashes: those bytes are
    // control characters there, and the table is in windows-1252.
    ProgramRun latin1 = runIndexer({"build", "--charset", "iso-8859-1", path}, root);
    // Read as iso-8859-1 the byte 96 would be a control character. The message uses that to name
    // the character set the table is really in, and the option to give.
    EXPECT_EQ(path
            + ":3: errore: colonna \"titolo\": il byte 96 in iso-8859-1 è un carattere di controllo, in windows-1252 "
              "\"–\": la tabella è in windows-1252, dirlo con --charset=windows-1252\n"
              "tovla-index: l'indice non è stato scritto\n",
        latin1.standardError);
    EXPECT_EQ("", latin1.standardOutput);
    EXPECT_EQ(1, latin1.exitStatus);
}

// What a table that is not what it should be is told as: one line naming
// the row, the column, what is wrong and how to mend it.
TEST(TovlaIndex, ATableOfTheWrongKindIsToldInOneLine)
{
    // Puts a zero after each byte of an ASCII table, which is UTF-16 in little-endian order, and
    // leaves out the byte-order mark by which it could be recognised.
    std::string utf16;
    for (char byte : header + recordRow) {
        utf16 += byte;
        utf16 += '\0';
    }
    // The closing line when the fault lies in the table as a whole, such as its character set or
    // its header. Errors in single rows have the other form, with the number of rows.
    const std::string notWritten = "tovla-index: l'indice non è stato scritto\n";
    struct Case {
        const char* name;
        // Go between the command and the path of the table.
        std::vector<std::string> options;
        std::string table;
        /// Standard error, each finding without the "FILE:" in front.
        std::string messages;
        int exitStatus;
    } const cases[] = {
        {"a table in UTF-8 read as windows-1252", {"--charset=windows-1252", "--translit"},
            header + recordRow + "VUS;Collineare per i 144 MHz, però corta;40;5;91\r\n",
            "3: errore: colonna \"titolo\": i byte C3 B2 sono \"ò\" in UTF-8, che windows-1252 legge \"Ã²\": la "
            "tabella è in UTF-8, da leggere senza --charset\n" + notWritten,
            1},
        {"a table in UTF-8 read as Latin-1", {"--charset=latin1"}, header + "LEG;Servitù;60;5;87\r\n",
            "2: errore: colonna \"titolo\": i byte C3 B9 sono \"ù\" in UTF-8, che iso-8859-1 legge \"Ã¹\": la "
            "tabella è in UTF-8, da leggere senza --charset\n" + notWritten,
            1},
        {"a table in windows-1252 read as such", {"--charset=CP1252"}, header + "LEG;Servit\xF9;60;5;87\r\n", "", 0},
        {"fields parted by bars", {}, "codice|titolo|pagina|numero|anno\r\n" + recordRow,
            "1: errore: intestazione: i campi sono separati da '|', che tovla-index non legge: esportare la tabella "
            "con ',', ';' o un tab tra i campi\n" + notWritten,
            1},
        {"no header row", {}, recordRow + recordRow,
            "1: errore: manca l'intestazione: la prima riga è già un articolo (colonna 1: \"DIR\"); aggiungere in "
            "cima la riga \"codice;titolo;pagina;numero;anno\"\n" + notWritten,
            1},
        {"a header with a column that opens like a code", {}, "codice;titolo;pagina;numero;direttore\r\n" + recordRow,
            "1: errore: intestazione: colonna \"direttore\" sconosciuta (le colonne: codice, titolo, pagina, numero, "
            "anno)\n1: errore: intestazione: manca la colonna \"anno\"\n" + notWritten,
            1},
        {"UTF-16 without its byte-order mark", {}, utf16,
            "1: errore: intestazione, colonna 1: byte 00 tra le lettere: la tabella è in UTF-16 senza byte-order "
            "mark; esportarla di nuovo in UTF-8, o in UTF-16 con il suo byte-order mark\n" + notWritten,
            1},
        {"dates in the year column", {}, header + "DIR;Yagi;1;2;01/03/1964\r\nDIR;Yagi;1;2;1964-03-01\r\n",
            "2: errore: colonna \"anno\": \"01/03/1964\" è una data: nel foglio scrivere nella cella solo l'anno "
            "(1964), con il formato \"0\"\n"
            "3: errore: colonna \"anno\": \"1964-03-01\" è una data: nel foglio scrivere nella cella solo l'anno "
            "(1964), con il formato \"0\"\n"
            "tovla-index: righe con errori: 2; l'indice non è stato scritto\n",
            1},
        {"an emoji", {"--translit"}, header + "DIR;Yagi 📡;1;2;3\r\n",
            "2: errore: colonna \"titolo\": carattere U+1F4E1 (📡) che la code page 437 non ha: le emoji non stanno "
            "nell'indice, toglierle dal titolo nel foglio\n"
            "tovla-index: righe con errori: 1; l'indice non è stato scritto\n",
            1},
        {"a no-break space after a title", {}, header + "DIR;Yagi\u00A0 ;1;2;3\r\n",
            "2: avviso: colonna \"titolo\": il titolo finisce con uno spazio non separabile (U+00A0), che non si vede "
            "e resta nel record: toglierlo dalla cella nel foglio\n",
            0},
        {"a long cell, quoted in part", {}, header + "DIR;Yagi;1;2;" + std::string(100000, '9') + "\r\n",
            "2: errore: colonna \"anno\": \"" + std::string(40, '9')
                + "…\" non sta nelle sue colonne (al più 6 cifre)\n"
                  "tovla-index: righe con errori: 1; l'indice non è stato scritto\n",
            1},
        {"more characters the page lacks than a message lists", {}, header + "DIR;一二三四五六七八九十百千万亿;1;2;3\r\n",
            "2: errore: colonna \"titolo\": caratteri che la code page 437 non ha: U+4E00 (一), U+4E8C (二), U+4E09 "
            "(三), U+56DB (四), U+4E94 (五), U+516D (六), U+4E03 (七), U+516B (八), U+4E5D (九), U+5341 (十), U+767E "
            "(百), U+5343 (千) e altri 2\ntovla-index: righe con errori: 1; l'indice non è stato scritto\n",
            1},
        {"a row longer than any record", {}, header + "DIR;" + std::string(200000, 'x') + ";1;2;3\r\n" + recordRow,
            "2: errore: colonna \"titolo\": riga di oltre 131064 byte o di oltre 1024 campi, più di quanto ne stia in "
            "un record: il file non è la tabella degli articoli, o un campo ha perso le sue virgolette di chiusura\n"
            "tovla-index: righe con errori: 1; l'indice non è stato scritto\n",
            1},
    };
    for (const Case& testCase : cases) {
        TemporaryRoot root;
        root.writeFile("t.csv", testCase.table);
        std::string path = root.path + "/t.csv";
        std::string expected;
        for (std::size_t start = 0; start < testCase.messages.size();) {
            // Each expected message must end in a line end, since the start of the next one is
            // found from it. An empty text skips the loop.
            std::size_t end = testCase.messages.find('\n', start) + 1;
            std::string line = testCase.messages.substr(start, end - start);
            // Findings get the path of the table in front, the closing line does not. Here it is
            // compared word for word, unlike in the larger list of cases above.
            expected += line.starts_with("tovla-index: ") ? line : path + ":" + line;
            start = end;
        }
        std::vector<std::string> arguments{"build"};
        arguments.insert(arguments.end(), testCase.options.begin(), testCase.options.end());
        arguments.push_back(path);
        ProgramRun run = runIndexer(arguments, root);
        EXPECT_TRUE(sameBytes(expected, run.standardError)) << testCase.name;
        EXPECT_EQ(testCase.exitStatus, run.exitStatus) << testCase.name;
        // Output exactly when the status is 0: warnings do not hold the index back, and errors let
        // no part of it through.
        EXPECT_EQ(testCase.exitStatus == 0, !run.standardOutput.empty()) << testCase.name;
    }
}

TEST(TovlaIndex, AUtf16TableIsFoundByItsByteOrderMark)
{
    // The UTF-8 export above in UTF-16, both byte orders, with a character
    // beyond the first 65,536 that the page lacks.
    std::string utf8 = spreadsheetExport.substr(3);
    for (bool littleEndian : {true, false}) {
        // The byte-order mark is U+FEFF written in the order of the bytes that follow: FF FE for
        // little-endian, FE FF for big-endian.
        std::string utf16 = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
        std::u32string characters;
        for (std::size_t index = 0; index < utf8.size();) {
            auto byte = static_cast<unsigned char>(utf8[index]);
            // The first byte of a UTF-8 sequence tells its length. For ò, C3 B2, the byte C3 lies
            // between 80 and E0, so the length is 2.
            std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
            // The mask drops the bits that mark the length. For ò, C3 with the mask 1F leaves 3;
            // the loop below shifts it by 6 bits and adds the low six of B2, hexadecimal 32, which
            // gives F2, the number of ò.
            char32_t character = length == 1 ? byte : byte & (0x7F >> length);
            for (std::size_t next = 1; next < length; ++next)
                character = character << 6 | (static_cast<unsigned char>(utf8[index + next]) & 0x3F);
            characters += character;
            index += length;
        }
        for (char32_t character : characters) {
            char16_t unit = static_cast<char16_t>(character);
            // The half of the unit that comes first depends on the byte order: ò, U+00F2, is
            // written F2 00 in little-endian and 00 F2 in big-endian.
            char first = static_cast<char>(littleEndian ? unit & 0xFF : unit >> 8);
            char second = static_cast<char>(littleEndian ? unit >> 8 : unit & 0xFF);
            utf16 += first;
            utf16 += second;
        }
        TemporaryRoot root;
        root.writeFile("unicode.csv", utf16);
        ProgramRun run = runIndexer({"build", root.path + "/unicode.csv"}, root);
        // The same index as from the UTF-8 export, so the character set of the table leaves no
        // trace in the result.
        EXPECT_TRUE(sameBytes(spreadsheetIndex, run.standardOutput)) << littleEndian;
        EXPECT_EQ("", run.standardError);
        EXPECT_EQ(0, run.exitStatus);
    }
}

TEST(TovlaIndex, TransliterationComesBeforeTheBlanksAreTrimmed)
{
    // A wide blank at the end of a long title becomes a blank, which goes
    // with the others: the record splits again, and builds again.
    TemporaryRoot root;
    // One column over the 50, so no filling follows the title. Blanks that were wrongly kept would
    // then stand between it and the numbers and show in the comparison.
    std::string title = std::string(51, 'x');
    ProgramRun build = runIndexer({"build", "--translit", "-o", root.path + "/i.dat"}, root,
        header + "DIR;" + title + "\u2002 \u2009;1;2;3\r\n");
    EXPECT_EQ(0, build.exitStatus);
    // Trimming first would stop at the wide blank at the end, and turning it into a plain one
    // afterwards would leave blanks in the record.
    EXPECT_TRUE(sameBytes("DIR " + title + "        1      2      3\r\n", readWholeFile(root.path + "/i.dat")));
    ProgramRun table = runIndexer({"table", root.path + "/i.dat"}, root);
    // The numbers stand one column further right than the header, yet the record splits back into
    // its fields without a warning.
    EXPECT_TRUE(sameBytes(header + "DIR;" + title + ";1;2;3\r\n", table.standardOutput));
    EXPECT_EQ("", table.standardError);
}

TEST(TovlaIndex, TableWarnsOfEveryByteThatWillNotComeBack)
{
    TemporaryRoot root;
    // The record without its CR LF, so that a case can give it another line end or none.
    const std::string record = recordLine.substr(0, recordLine.size() - 2);
    struct Case {
        const char* name;
        std::string index;
        // One line in each case. It is compared with the whole of standard error, so a second
        // warning fails the test; that is what shows that two lines closed by a lone CR are told
        // once, and that a NUL put in after "Yagi" does not count as a column.
        std::string warnings;
    } const cases[] = {
        {"two Ctrl-Z bytes first", "\x1A\x1A" "DIR x\r\n", "1: avviso: dati dopo il Ctrl-Z, che tovla ignora: lasciati fuori\n"},
        {"a Ctrl-Z at the end", recordLine + "\x1A", "2: avviso: un Ctrl-Z chiude i dati: la tabella non lo riporta\n"},
        {"a NUL byte in a record", std::string("DIR Yagi\0", 9) + recordLine.substr(8),
            "1: avviso: byte NUL, che tovla non mostra: la tabella non li riporta\n"},
        {"no line end after the last line", record,
            "1: avviso: l'ultima riga non ha il suo a capo: l'indice scritto dalla tabella sì\n"},
        {"lines ended by a lone CR, told once", recordLine + record + "\r" + record + "\r" + recordLine,
            "2: avviso: riga chiusa da un CR senza LF: l'indice scritto dalla tabella chiude ogni riga con CR LF\n"},
        {"a lone CR at the end of the data", recordLine + record + "\r",
            "2: avviso: riga chiusa da un CR senza LF: l'indice scritto dalla tabella chiude ogni riga con CR LF\n"},
    };
    for (const Case& testCase : cases) {
        root.writeFile("i.dat", testCase.index);
        std::string path = root.path + "/i.dat";
        ProgramRun run = runIndexer({"table", path}, root);
        // The path is put in front once, which is enough because no case expects more than one
        // warning.
        EXPECT_EQ(path + ":" + testCase.warnings, run.standardError) << testCase.name;
        // What the table cannot carry over is a warning and not an error, so the status stays 0
        // and the table is still written.
        EXPECT_EQ(0, run.exitStatus) << testCase.name;
    }
}

} // namespace
