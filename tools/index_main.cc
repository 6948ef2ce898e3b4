// tovla-index: writes the index of the articles from a table that the sysop
// keeps in a spreadsheet, laid out as the heading stands, and reads an index
// back into such a table.

#include "console/run_error.h"
#include "text/ascii_text.h"
#include "text/category_table.h"
#include "text/code_page.h"
#include "tools/csv_table.h"
#include "tools/index_check.h"
#include "reader/index_file.h"
#include "tools/index_table.h"
#include "reader/line_reader.h"
#include "tools/output_file.h"
#include "tools/tool_messages.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view programName = "tovla-index";

constexpr std::string_view helpText
    = "Uso: tovla-index build [OPZIONE]... [TABELLA] [-o INDICE]\n"
      "     tovla-index table [OPZIONE]... [INDICE] [-o TABELLA]\n"
      "Scrive l'indice degli articoli di tovla da una tabella CSV in UTF-8 (build),\n"
      "o una tabella dall'indice (table). La tabella ha una riga di intestazione con\n"
      "le colonne codice, titolo, pagina, numero e anno, in qualunque ordine; tra i\n"
      "campi ',', ';' o un tab. L'indice è in code page 437, con le righe terminate\n"
      "da CR LF, allineato come l'intestazione di tovla. Senza TABELLA, o con '-',\n"
      "build legge lo standard input; senza INDICE table legge l'indice che tovla\n"
      "legge: FBB/BIN/TOVLA.DAT sotto $TOVLA_ROOT (o sotto /).\n"
      "\n"
      "  -o, --output=FILE     scrive in FILE, sostituendolo per intero solo alla\n"
      "                        fine (senza: sullo standard output)\n"
      "      --translit        build: scrive i caratteri che la code page 437 non ha\n"
      "                        nella forma più vicina, e lo dice\n"
      "      --separator=SEP   table: il separatore dei campi, ',' ';' o 'tab'\n"
      "                        (se manca: ';')\n"
      "      --help            mostra questo aiuto ed esce\n"
      "      --version         mostra la versione ed esce\n"
      "\n"
      "Stato di uscita: 0 se tutto è scritto, 1 con errori nella tabella (e allora\n"
      "non scrive nulla), 2 quando un file non si può leggere o scrivere.\n"
      "Ogni messaggio è spiegato in tovla-index(1).\n";

enum class Command { none, build, table };

struct Options {
    Command command = Command::none;
    std::vector<std::string> inputs;
    std::string output;
    bool transliterate = false;
    char separator = ';';
};

void tellStandardError(std::string_view message)
{
    ::tellStandardError(programName, message);
}

void tellRunError(const RunError& error)
{
    ::tellRunError(programName, error);
}

void tellFinding(const std::string& file, std::size_t line, bool error, std::string_view message)
{
    std::string text = findingLine(file, line, error, message);
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void write(OutputFile& output, std::string_view bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), output.stream);
}

constexpr std::string_view lineEnd = "\r\n";

// Opens where the output goes, and tells why when it cannot.
bool openOutput(const Options& options, OutputFile& output)
{
    std::string failure;
    if (openOutputFile(options.output, output, failure))
        return true;
    tellStandardError(failure);
    return false;
}

int build(const Options& options)
{
    std::string name = options.inputs.empty() ? "-" : options.inputs.front();
    std::FILE* table = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
    if (!table) {
        tellStandardError("errore nell'apertura di " + name + ": " + std::strerror(errno));
        return 2;
    }
    struct CloseTable {
        std::FILE* table;
        ~CloseTable()
        {
            if (table != stdin)
                std::fclose(table);
        }
    } closeTable{table};

    CsvReader reader(table);
    CsvRow row;
    std::size_t errors = 0;
    auto tellRowFault = [&](const CsvRow& faulty) {
        if (faulty.fault == CsvFault::none)
            return false;
        tellFinding(name, faulty.line, true,
            faulty.fault == CsvFault::unclosedQuote ? "virgolette aperte e mai chiuse fino alla fine del file"
                                                    : "testo dopo le virgolette che chiudono un campo");
        ++errors;
        return true;
    };

    TableHeader header;
    bool hasHeader = reader.readRow(row);
    if (reader.failed()) {
        tellStandardError("errore nella lettura di " + name + ": " + std::strerror(errno));
        return 2;
    }
    if (!hasHeader) {
        tellFinding(name, 1, true, "tabella vuota: manca l'intestazione");
        return 1;
    }
    std::vector<std::string> headerErrors;
    if (!tellRowFault(row))
        readTableHeader(row.fields, header, headerErrors);
    for (const std::string& message : headerErrors)
        tellFinding(name, row.line, true, message);
    if (errors > 0 || !headerErrors.empty())
        return 1;

    OutputFile output;
    if (!openOutput(options, output))
        return 2;
    std::string failure;
    std::size_t records = 0;
    std::string line;
    RowFindings findings;
    while (reader.readRow(row)) {
        if (tellRowFault(row) || isBlankRow(row.fields))
            continue;
        findings.errors.clear();
        findings.warnings.clear();
        layOutRow(row.fields, header, options.transliterate, line, findings);
        for (const std::string& message : findings.errors)
            tellFinding(name, row.line, true, message);
        for (const std::string& message : findings.warnings)
            tellFinding(name, row.line, false, message);
        if (!findings.errors.empty()) {
            ++errors;
            continue;
        }
        ++records;
        line += lineEnd;
        write(output, line);
    }
    if (reader.failed()) {
        tellStandardError("errore nella lettura di " + name + ": " + std::strerror(errno));
        abandonOutputFile(output);
        return 2;
    }
    if (errors == 0 && records == 0) {
        tellFinding(name, 1, true, "nessun record: la tabella ha solo l'intestazione");
        abandonOutputFile(output);
        return 1;
    }
    if (errors > 0) {
        abandonOutputFile(output);
        tellStandardError("righe con errori: " + std::to_string(errors) + "; l'indice non è stato scritto");
        return 1;
    }
    if (!commitOutputFile(output, failure)) {
        tellStandardError(failure);
        return 2;
    }
    return 0;
}

void appendRow(std::string& row, const RecordFields& fields, std::string_view title, char separator)
{
    row.clear();
    appendCsvField(row, fields.code, separator);
    row += separator;
    appendCsvField(row, title, separator);
    for (std::string_view number : fields.numbers) {
        row += separator;
        row += number;
    }
    row += lineEnd;
}

void tellTableWarnings(const std::string& path, std::size_t lineNumber, std::string_view line, bool fits,
    const RecordFields& fields)
{
    if (line.size() > codeLength && line[codeLength] != ' ') {
        std::string shown;
        appendCodePage437AsUtf8(line.substr(codeLength, 1), shown);
        tellFinding(path, lineNumber, false,
            "dopo il codice c'è \"" + shown + "\" e non un blank: la tabella non lo riporta");
    }
    if (!fits)
        tellFinding(path, lineNumber, false,
            "record non in colonna con l'intestazione: tutto il testo va nella colonna \"titolo\"");
    for (char byte : fields.title) {
        if (isControlByte(static_cast<unsigned char>(byte))) {
            std::string shown;
            appendCodePage437AsUtf8(std::string_view(&byte, 1), shown);
            tellFinding(path, lineNumber, false,
                "byte di controllo " + hexDigits(static_cast<unsigned char>(byte)) + " scritto come \"" + shown
                    + "\", il segno che ne fa la console");
        }
    }
}

int table(const Options& options)
{
    std::string path;
    try {
        if (!options.inputs.empty()) {
            path = options.inputs.front();
        } else {
            const char* root = std::getenv("TOVLA_ROOT");
            path = findArticleIndex(root ? root : "");
        }
    } catch (const RunError& error) {
        tellRunError(error);
        return 2;
    }

    OutputFile output;
    if (!openOutput(options, output))
        return 2;
    std::string failure;
    std::string row;
    for (const TableColumn& column : TableColumns)
        row.append(row.empty() ? "" : std::string_view(&options.separator, 1)).append(column.name);
    row += lineEnd;
    write(output, row);

    OpenFiles files;
    try {
        LineReader reader(BeforeRead{}, files);
        reader.open(path);
        std::size_t lineNumber = 0;
        RecordFields fields;
        std::string title;
        while (!reader.atEnd()) {
            std::string_view line = reader.readLine();
            ++lineNumber;
            if (codeOf(line) == CategoryTable.size()) {
                tellFinding(path, lineNumber, false,
                    line.empty() ? "riga vuota, lasciata fuori" : "riga che non è un record, lasciata fuori");
                continue;
            }
            bool fits = splitRecord(line, fields);
            tellTableWarnings(path, lineNumber, line, fits, fields);
            title.clear();
            appendCodePage437AsUtf8(fields.title, title);
            appendRow(row, fields, title, options.separator);
            write(output, row);
        }
        // tovla stops at a Ctrl-Z, and so does the table.
        if (reader.passCtrlZ() && !reader.atEnd())
            tellFinding(path, lineNumber + 1, false, "dati dopo il Ctrl-Z, che tovla ignora: lasciati fuori");
        reader.close();
    } catch (const RunError& error) {
        tellRunError(error);
        try {
            closeIndexFile(files);
        } catch (const RunError&) {
        }
        abandonOutputFile(output);
        return 2;
    }
    if (!commitOutputFile(output, failure)) {
        tellStandardError(failure);
        return 2;
    }
    return 0;
}

bool usageError(const std::string& message, int& exitStatus)
{
    tellUsageError(programName, message);
    exitStatus = 2;
    return false;
}

// Reads the command and its options; yields false, with the exit status
// set, when the run ends here.
bool readOptions(int argumentCount, char** arguments, Options& options, int& exitStatus)
{
    bool optionsEnded = false;
    bool separatorGiven = false;
    for (int index = 1; index < argumentCount; ++index) {
        std::string_view argument = arguments[index];
        // An option with a value, as "--name VALUE", "--name=VALUE" or
        // "-o VALUE"; `missing` when the value is not there.
        bool missing = false;
        auto valueOf = [&](std::string_view longName, std::string_view shortName, std::string& value) {
            if (argument == longName || (!shortName.empty() && argument == shortName)) {
                if (index + 1 >= argumentCount)
                    missing = true;
                else
                    value = arguments[++index];
                return true;
            }
            if (argument.starts_with(std::string(longName) + "=")) {
                value = argument.substr(longName.size() + 1);
                return true;
            }
            return false;
        };
        std::string value;
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            if (options.command == Command::none) {
                if (argument == "build")
                    options.command = Command::build;
                else if (argument == "table")
                    options.command = Command::table;
                else
                    return usageError("comando sconosciuto: '" + std::string(argument) + "' (build o table)", exitStatus);
            } else {
                options.inputs.emplace_back(argument);
            }
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help") {
            std::fwrite(helpText.data(), 1, helpText.size(), stdout);
            exitStatus = 0;
            return false;
        } else if (argument == "--version") {
            std::string version = std::string(programName) + " (Tovla) " TOVLA_VERSION "\n";
            std::fwrite(version.data(), 1, version.size(), stdout);
            exitStatus = 0;
            return false;
        } else if (argument == "--translit") {
            options.transliterate = true;
        } else if (valueOf("--output", "-o", value)) {
            if (missing || value.empty())
                return usageError("manca il nome del file dopo '" + std::string(argument) + "'", exitStatus);
            options.output = value;
        } else if (valueOf("--separator", "", value)) {
            if (missing)
                return usageError("manca il separatore dopo '--separator'", exitStatus);
            if (value == "tab" || value == "\t")
                value = "\t";
            if (value.size() != 1 || csvSeparators.find(value[0]) == std::string_view::npos)
                return usageError("separatore non valido: '" + value + "' (',', ';' o 'tab')", exitStatus);
            options.separator = value[0];
            separatorGiven = true;
        } else {
            return usageError("opzione non valida: '" + std::string(argument) + "'", exitStatus);
        }
    }
    if (options.command == Command::none)
        return usageError("manca il comando: build o table", exitStatus);
    if (options.inputs.size() > 1)
        return usageError("un file solo da leggere, non " + std::to_string(options.inputs.size()), exitStatus);
    if (options.command == Command::build && separatorGiven)
        return usageError("--separator vale per table: build trova il separatore nell'intestazione", exitStatus);
    if (options.command == Command::table && options.transliterate)
        return usageError("--translit vale per build: table scrive in UTF-8 ogni carattere", exitStatus);
    return true;
}

int run(int argumentCount, char** arguments)
{
    Options options;
    int exitStatus = 0;
    if (!readOptions(argumentCount, arguments, options, exitStatus))
        return exitStatus;
    return options.command == Command::build ? build(options) : table(options);
}

} // namespace

int main(int argumentCount, char** arguments)
{
    // A reader that goes away is a failing write like any other, told with
    // status 2, not a reason to die.
    std::signal(SIGPIPE, SIG_IGN);
    int exitStatus;
    try {
        exitStatus = run(argumentCount, arguments);
    } catch (const std::bad_alloc&) {
        tellStandardError("memoria esaurita");
        return 2;
    }
    // A failing copy of the output has been told already.
    if (exitStatus != 2 && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
        tellRunError(systemFailure(FailedCall::WriteOutput, errno, "", 0));
        return 2;
    }
    return exitStatus;
}
