// tovla-check: tells the sysop what in an index file tovla reads otherwise
// than it was meant, line by line, with the lister's own reader.

#include "console/run_error.h"
#include "text/ascii_text.h"
#include "text/category_table.h"
#include "tools/command_line.h"
#include "tools/index_check.h"
#include "reader/index_file.h"
#include "reader/line_reader.h"
#include "tools/tool_messages.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view programName = "tovla-check";

constexpr std::string_view helpText
    = "Uso: tovla-check [OPZIONE]... [FILE]...\n"
      "Controlla un indice degli articoli di tovla e dice, riga per riga, che cosa\n"
      "tovla vi legge altrimenti da come è scritto. Senza FILE controlla l'indice\n"
      "che tovla legge: FBB/BIN/TOVLA.DAT sotto $TOVLA_ROOT (o sotto /).\n"
      "\n"
      "  -q, --quiet    solo errori e avvisi, senza il riepilogo di ogni file\n"
      "      --strict   esce con 1 anche quando ci sono soltanto avvisi\n"
      "      --help     mostra questo aiuto ed esce\n"
      "      --version  mostra la versione ed esce\n"
      "\n"
      "Stato di uscita: 0 senza errori, 1 con errori (con --strict anche con avvisi),\n"
      "2 quando un file non si può leggere.\n"
      "Ogni messaggio è spiegato in tovla-check(1).\n";

struct Options {
    bool quiet = false;
    bool strict = false;
    // Left empty by readOptions when no file is named; run then puts the default index here.
    std::vector<std::string> files;
};

void print(std::string_view text)
{
    printOutput(text);
}

// Once a write has failed, nobody reads what follows: the checker stops,
// and the entry says why.
bool outputFailed()
{
    return standardOutputFailed();
}

// Adds the program's name, so that checkFile hands over just the error; the leading :: calls the
// global function of the same name.
void tellRunError(const RunError& error)
{
    ::tellRunError(programName, error);
}

void tellFindings(const std::string& path, IndexCheck& check)
{
    for (const Finding& finding : check.findings)
        print(findingLine(path, finding.line, finding.severity == Severity::Error, finding.message));
    // One IndexCheck serves a whole file and is told after every line: without this, a finding
    // would be printed again with each line that follows.
    check.findings.clear();
}

void tellSummary(const std::string& path, const IndexCheck& check)
{
    std::size_t total = 0;
    for (std::size_t count : check.records)
        total += count;
    std::string line = path;
    line.append(": record ").append(std::to_string(total)).append(" (");
    // A count belongs to the category at the same index, so `records` must keep the order and
    // length of CategoryTable.
    for (std::size_t index = 0; index < CategoryTable.size(); ++index) {
        if (index > 0)
            line.append(", ");
        line.append(CategoryTable[index].code).append(" ").append(std::to_string(check.records[index]));
    }
    line.append("), altre righe ").append(std::to_string(check.otherLines));
    line.append(", errori ").append(std::to_string(check.errors));
    line.append(", avvisi ").append(std::to_string(check.warnings)).append("\n");
    print(line);
}

// Checks one file and tells its findings; false when it cannot be read.
bool checkFile(const std::string& path, const Options& options, IndexCheck& check)
{
    const std::string shownPath = visibleText(path);
    // Declared outside the try, so that it outlives the reader and the handler can still close
    // what was opened.
    OpenFiles files;
    try {
        // The reader notes dropped bytes straight into `check` through this pointer, so `check`
        // must live as long as the reader.
        LineReader reader(BeforeRead{}, files, DroppedBytes{noteDroppedBytes, &check});
        reader.open(path);
        while (!reader.atEnd() && !outputFailed()) {
            checkLine(check, reader.readLine());
            tellFindings(shownPath, check);
        }
        // The Ctrl-Z stands on the last line read when it ended that line,
        // and otherwise opens the next one.
        std::size_t ctrlZLine = reader.endedInsideLine() ? check.lineNumber : check.lineNumber + 1;
        if (reader.passCtrlZ()) {
            check.passedCtrlZ = true;
            check.ctrlZLine = ctrlZLine;
            // Goes round once for each Ctrl-Z passed: the lines behind it are counted as ignored
            // and do not go through checkLine.
            do {
                while (!reader.atEnd())
                    countIgnoredLine(check, reader.readLine());
            } while (reader.passCtrlZ());
        }
        // Closed inside the try, so that a RunError from closing is told and makes the file
        // unreadable, like one from reading.
        reader.close();
    } catch (const RunError& error) {
        tellRunError(error);
        // The first error has been told already. One from closing is dropped, because if it left
        // this function, run would not get to the remaining files.
        try {
            closeIndexFile(files);
        } catch (const RunError&) {
        }
        return false;
    }
    // Comes after the last line and before the second tellFindings, so that whatever it adds is
    // still printed, ahead of the summary.
    finishCheck(check);
    tellFindings(shownPath, check);
    if (!options.quiet)
        tellSummary(shownPath, check);
    return true;
}

// The long options, each with the letter or number `readOptions` knows it by.
enum LongOption { quietOption = 'q', helpOption = 256, versionOption, strictOption };
// quietOption is the letter itself, so -q and --quiet arrive at the same case; the others count up
// from 256, above any letter, and cannot be taken for a short option.
constexpr option longOptions[] = {
    {"quiet", no_argument, nullptr, quietOption},
    {"strict", no_argument, nullptr, strictOption},
    {"help", no_argument, nullptr, helpOption},
    {"version", no_argument, nullptr, versionOption},
    {nullptr, 0, nullptr, 0},
};

// Reads the options; yields false, having said why, on one it does not know.
bool readOptions(int argumentCount, char** arguments, Options& options, int& exitStatus)
{
    CommandLineReader commandLine(argumentCount, arguments, "q", longOptions);
    CommandLineItem item;
    while (commandLine.next(item)) {
        if (item.kind == CommandLineItem::Kind::operand) {
            options.files.emplace_back(item.value);
            continue;
        }
        // Kinds other than option become 0, which no case has, and so end in the default;
        // item.option alone would not do, as a missing value sets it too.
        switch (item.kind == CommandLineItem::Kind::option ? item.option : 0) {
        case quietOption:
            options.quiet = true;
            break;
        case strictOption:
            options.strict = true;
            break;
        case helpOption:
            print(helpText);
            exitStatus = 0;
            return false;
        case versionOption:
            print(std::string(programName) + " (Tovla) " TOVLA_VERSION "\n");
            exitStatus = 0;
            return false;
        default:
            // The argument is the whole word as given: for "-qz" the message names '-qz', not just
            // the z.
            tellUsageError(programName, "opzione non valida: '" + std::string(item.argument) + "'");
            exitStatus = 2;
            return false;
        }
    }
    return true;
}

int run(int argumentCount, char** arguments)
{
    Options options;
    int exitStatus = 0;
    if (!readOptions(argumentCount, arguments, options, exitStatus))
        return exitStatus;

    if (options.files.empty()) {
        const char* root = std::getenv("TOVLA_ROOT");
        // The default index joins the list like a named file, so the loop below treats both alike.
        options.files.push_back(findArticleIndex(root ? root : ""));
    }

    // Kept apart and settled after the loop, so that a bad file does not keep the next ones from
    // being checked.
    bool unreadable = false;
    bool failed = false;
    for (const std::string& path : options.files) {
        if (outputFailed())
            break;
        // A new one for each file: counts and line numbers start afresh, and what an unreadable
        // file left half done is dropped.
        IndexCheck check;
        if (!checkFile(path, options, check))
            unreadable = true;
        else if (check.errors > 0 || (options.strict && check.warnings > 0))
            failed = true;
    }
    // Unreadable outranks failed: one file with errors and one that cannot be read give 2, in
    // whichever order they come.
    return unreadable ? 2 : failed ? 1 : 0;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    return runTool(programName, run, argumentCount, arguments);
}
