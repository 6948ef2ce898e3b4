// tovla-index: writes the index of the articles from a table that the sysop
// keeps in a spreadsheet, laid out as the heading stands, and reads an index
// back into such a table.

#include "tools/command_line.h"
#include "tools/csv_table.h"
#include "tools/index_commands.h"
#include "tools/index_table.h"
#include "tools/table_charset.h"
#include "tools/tool_messages.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

// Turns the command line into one `IndexRequest` and hands it to `buildIndex` or `writeTable`.
// Control goes from `main` through `runTool` to `run`, which calls `readOptions` first and starts
// a command only if that yields true; otherwise the status left in `exitStatus` ends the run.
// `readOptions` gathers the command, the operands and the options in one loop, and checks how they
// go together only after it. The help and the usage errors build their lists of names from the
// tables in use, so a new entry shows up in both.
constexpr std::string_view programName = indexProgramName;

// The names `--separator` takes, each with its byte.
struct SeparatorName {
    std::string_view name;
    char separator;
};
constexpr SeparatorName separatorNames[] = {{",", ','}, {";", ';'}, {"tab", '\t'}};
// This compares the counts alone: a separator added to one list stops the build until the other
// has one too, but that the bytes agree has to be checked by hand.
static_assert(std::size(separatorNames) == csvSeparators.size());

// Works on any table whose entries have a `name`; `last` is what joins the final two. With
// `separatorNames` and " o " it gives: ',', ';' o 'tab'.
template <typename Names>
std::string quotedNames(const Names& names, std::string_view last)
{
    std::string list;
    std::size_t index = 0;
    for (const auto& entry : names) {
        ++index;
        // `index` already counts this entry, so it runs from 1. The first test comes before the
        // last, so a table of one entry gets no joiner.
        list.append(index == 1 ? "" : index == std::size(names) ? last : ", ").append("'").append(entry.name).append("'");
    }
    return list;
}

// The separators as the help names them in a sentence.
std::string separatorsInWords()
{
    std::string words;
    for (std::size_t index = 0; index < csvSeparators.size(); ++index) {
        char separator = csvSeparators[index];
        words.append(index == 0 ? "" : index + 1 == csvSeparators.size() ? " o " : ", ");
        // A tab is told in words, since between quotes it would look like blanks.
        words.append(separator == '\t' ? "un tab" : "'" + std::string(1, separator) + "'");
    }
    return words;
}

std::string helpText()
{
    std::string columns;
    // The loop must go by reference: the last column is known by its address, and a copy would
    // never match it, losing the " e ".
    for (const TableColumn& column : TableColumns)
        columns.append(columns.empty() ? "" : &column == &TableColumns.back() ? " e " : ", ").append(column.name);
    // The lines are broken by hand. A name added to one of the tables lengthens its line of the
    // help, which does not wrap by itself.
    return "Uso: tovla-index build [OPZIONE]... [TABELLA] [-o INDICE]\n"
           "     tovla-index table [OPZIONE]... [INDICE] [-o TABELLA]\n"
           "Scrive l'indice degli articoli di tovla da una tabella CSV (build), o una\n"
           "tabella dall'indice (table). La tabella ha una riga di intestazione con le\n"
           "colonne "
        + columns + ", in qualunque ordine;\ntra i campi " + separatorsInWords()
        + ". L'indice è in code page 437, con le righe\n"
          "terminate da CR LF, allineato come l'intestazione di tovla. Senza TABELLA,\n"
          "o con '-', build legge lo standard input, e scrive l'indice sullo standard\n"
          "output solo alla fine, tenendolo intanto in $TMPDIR (o /tmp); senza INDICE\n"
          "table legge l'indice che tovla legge: FBB/BIN/TOVLA.DAT sotto $TOVLA_ROOT\n"
          "(o sotto /).\n"
          "\n"
          "  -o, --output=FILE     scrive in FILE, un file regolare, sostituendolo per\n"
          "                        intero solo alla fine (senza: sullo standard output)\n"
          "      --charset=SET     build: il set di caratteri della tabella (se manca:\n"
          "                        UTF-8; UTF-16 si riconosce da sé), tra\n"
          "                        "
        + quotedNames(charsetNames, " e ") + "\n"
          "      --translit        build: scrive i caratteri che la code page 437 non ha\n"
          "                        nella forma più vicina, e lo dice\n"
          "      --separator=SEP   table: il separatore dei campi, "
        + quotedNames(separatorNames, " o ")
        + "\n                        (se manca: ';')\n"
          "      --help            mostra questo aiuto ed esce\n"
          "      --version         mostra la versione ed esce\n"
          "\n"
          "Stato di uscita: 0 se tutto è scritto, 1 con errori nella tabella (e allora\n"
          "non scrive nulla), 2 quando un file non si può leggere o scrivere.\n"
          "Ogni messaggio è spiegato in tovla-index(1).\n";
}

enum class Command { none, build, table };

struct Options {
    Command command = Command::none;
    std::vector<std::string> inputs;
    IndexRequest request;
    // Both defaults, ';' and UTF-8, can also be asked for by name, so the request alone cannot
    // tell whether the option was given. `--translit` needs no such flag: only the option makes it
    // true.
    bool separatorGiven = false;
    bool charsetGiven = false;
};

// Yields false in every case, so that `readOptions` can tell the error, set the status and leave
// in one return.
bool usageError(const std::string& message, int& exitStatus)
{
    tellUsageError(programName, message);
    exitStatus = 2;
    return false;
}

// The byte of the separator that `--separator` names.
bool separatorNamed(std::string_view given, char& separator)
{
    // `separator` is written on a match only; an unknown name leaves it as it was.
    for (const SeparatorName& entry : separatorNames) {
        if (entry.name == given) {
            separator = entry.separator;
            return true;
        }
    }
    return false;
}

// The long options, each with the letter or number `readOptions` knows it by.
enum LongOption { outputOption = 'o', helpOption = 256, versionOption, translitOption, separatorOption, charsetOption };
// `-o` and `--output` share the value 'o' and so one case of the switch. The others start at 256,
// above any one-byte letter, so they cannot clash with a short option. The entry of nulls ends the
// table and must stay last.
constexpr option longOptions[] = {
    {"output", required_argument, nullptr, outputOption},
    {"charset", required_argument, nullptr, charsetOption},
    {"translit", no_argument, nullptr, translitOption},
    {"separator", required_argument, nullptr, separatorOption},
    {"help", no_argument, nullptr, helpOption},
    {"version", no_argument, nullptr, versionOption},
    {nullptr, 0, nullptr, 0},
};

// Reads the command and its options; yields false, with the exit status
// set, when the run ends here.
bool readOptions(int argumentCount, char** arguments, Options& options, int& exitStatus)
{
    CommandLineReader commandLine(argumentCount, arguments, "o:", longOptions);
    CommandLineItem item;
    while (commandLine.next(item)) {
        std::string value(item.value);
        if (item.kind == CommandLineItem::Kind::operand) {
            // Only the first operand is taken as the command. In "build build" the second word is
            // the name of a file.
            if (options.command == Command::none) {
                if (value == "build")
                    options.command = Command::build;
                else if (value == "table")
                    options.command = Command::table;
                else
                    return usageError("comando sconosciuto: '" + value + "' (build o table)", exitStatus);
            } else {
                options.inputs.push_back(value);
            }
            continue;
        }
        if (item.kind == CommandLineItem::Kind::unknown)
            return usageError("opzione non valida: '" + std::string(item.argument) + "'", exitStatus);
        // Looked at only by the cases of options that take a value.
        bool missing = item.kind == CommandLineItem::Kind::missingValue;
        switch (item.option) {
        // Ends the run at once with status 0, before the check for a command, so `--help` works
        // alone.
        case helpOption:
            printOutput(helpText());
            exitStatus = 0;
            return false;
        case versionOption:
            printOutput(std::string(programName) + " (Tovla) " TOVLA_VERSION "\n");
            exitStatus = 0;
            return false;
        case translitOption:
            options.request.transliterate = true;
            break;
        case outputOption:
            // An empty name is refused because an empty `output` means standard output:
            // `--output=` would otherwise write there without a word.
            if (missing || value.empty())
                return usageError("manca il nome del file dopo '" + std::string(item.argument) + "'", exitStatus);
            options.request.output = value;
            break;
        case separatorOption:
            if (missing)
                return usageError("manca il separatore dopo '--separator'", exitStatus);
            // The tab byte itself is taken as well as its name. An empty value matches no name and
            // is refused.
            if (!separatorNamed(value == "\t" ? "tab" : value, options.request.separator))
                return usageError(
                    "separatore non valido: '" + value + "' (" + quotedNames(separatorNames, " o ") + ")", exitStatus);
            options.separatorGiven = true;
            break;
        case charsetOption:
            if (missing)
                return usageError("manca il set di caratteri dopo '--charset'", exitStatus);
            if (!charsetNamed(value, options.request.charset))
                return usageError("set di caratteri sconosciuto: '" + value + "' ("
                        + quotedNames(charsetNames, " o ") + ")",
                    exitStatus);
            options.charsetGiven = true;
            break;
        default:
            return usageError("opzione non valida: '" + std::string(item.argument) + "'", exitStatus);
        }
    }
    if (options.command == Command::none)
        return usageError("manca il comando: build o table", exitStatus);
    // No operand at all is allowed; `input` then stays empty.
    if (options.inputs.size() > 1)
        return usageError("un file solo da leggere, non " + std::to_string(options.inputs.size()), exitStatus);
    // These checks wait for the end of the loop because an option may be read before the command
    // it is judged against.
    if (options.command == Command::build && options.separatorGiven)
        return usageError("--separator vale per table: build trova il separatore nell'intestazione", exitStatus);
    if (options.command == Command::table && options.request.transliterate)
        return usageError("--translit vale per build: table scrive in UTF-8 ogni carattere", exitStatus);
    if (options.command == Command::table && options.charsetGiven)
        return usageError("--charset vale per build: table scrive in UTF-8", exitStatus);
    // An empty `input` means standard input to `buildIndex`, and the index under `TOVLA_ROOT` to
    // `writeTable`.
    if (!options.inputs.empty())
        options.request.input = options.inputs.front();
    return true;
}

int run(int argumentCount, char** arguments)
{
    Options options;
    int exitStatus = 0;
    if (!readOptions(argumentCount, arguments, options, exitStatus))
        return exitStatus;
    // The commands keep references to `calls`, so it has to live until they return.
    FileCalls calls = realFileCalls();
    // `Command::none` cannot get here, since `readOptions` refuses it; what is not build is table.
    return options.command == Command::build ? buildIndex(options.request, calls) : writeTable(options.request, calls);
}

} // namespace

int main(int argumentCount, char** arguments)
{
    // `run` catches nothing, so a `RunError` raised by a command passes through it to `runTool`.
    return runTool(programName, run, argumentCount, arguments);
}
