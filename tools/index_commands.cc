#include "tools/index_commands.h"

#include "console/run_error.h"
#include "reader/index_file.h"
#include "reader/line_reader.h"
#include "text/ascii_text.h"
#include "text/category_table.h"
#include "text/code_page.h"
#include "text/record_text.h"
#include "tools/csv_table.h"
#include "tools/index_check.h"
#include "tools/index_table.h"
#include "tools/output_file.h"
#include "tools/record_row.h"
#include "tools/tool_messages.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

void tellStandardError(std::string_view message)
{
    ::tellStandardError(indexProgramName, message);
}

void tellFinding(const std::string& file, std::size_t line, bool error, std::string_view message)
{
    std::string text = findingLine(file, line, error, message);
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void tellLeftovers(const OutputFile& output)
{
    for (const std::string& leftover : output.leftovers)
        tellStandardError("avviso: " + leftover
            + " è il file temporaneo di un'esecuzione interrotta: se nessun'altra è in corso, si può cancellare");
}

// The table being read: standard input, or a file of its own closed at the
// end; and what it is, so that the output does not replace it.
struct TableFile {
    TableFile(const FileCalls& calls, const std::string& name)
        : calls(calls)
    {
        if (name != "-") {
            descriptor = calls.openForReading(name.c_str());
            if (descriptor < 0)
                throw systemFailure(FailedCall::OpenIndex, errno, name, callerAddress());
        }
        known = calls.descriptorStatus(descriptor, &status) == 0;
    }
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;
    ~TableFile()
    {
        if (descriptor != 0)
            calls.close(descriptor);
    }

    const FileCalls& calls;
    int descriptor = 0;
    struct stat status {};
    bool known = false;
};

void refuseFailedRead(const CsvReader& reader, const std::string& name)
{
    if (reader.failed())
        throw systemFailure(FailedCall::ReadIndex, reader.readError(), name, callerAddress());
}

void tellNotWritten()
{
    tellStandardError("l'indice non è stato scritto");
}

bool tellRowFault(const std::string& name, const CsvRow& row, const TableHeader* header)
{
    std::string message = rowFaultMessage(row, header);
    if (!message.empty())
        tellFinding(name, row.line, true, message);
    return !message.empty();
}

std::string charsetList()
{
    std::string names;
    for (const CharsetName& charset : charsetNames)
        names.append(names.empty() ? "" : ", ").append(charset.name);
    return names;
}

std::string bytesInHex(std::string_view bytes)
{
    std::string shown;
    for (char byte : bytes)
        shown.append(shown.empty() ? "" : " ").append(hexDigits(static_cast<unsigned char>(byte)));
    return shown;
}

// What the rows read so far tell of the set the table is in.
struct CharsetEvidence {
    /// Whether a row has shown bytes that are not UTF-8, so that a table
    /// read in a single-byte set is in that set, or in another single-byte
    /// one, but not in UTF-8.
    bool notUtf8Seen = false;
};

// A table in the wrong set gives a wrong character in every other row: the
// first sign of it is told, with the way out, and nothing more. Yields
// whether it told one.
bool tellWrongCharset(const std::string& name, const CsvRow& row, const TableHeader* header, TableCharset charset,
    CharsetEvidence& evidence)
{
    auto tell = [&](std::size_t field, const std::string& message) {
        tellFinding(name, row.line, true, (header ? "" : "intestazione, ") + columnOfField(header, field) + ": " + message);
        tellNotWritten();
        return true;
    };
    if (charset == TableCharset::utf8) {
        for (std::size_t field = 0; field < row.fields.size(); ++field) {
            std::string_view text = row.fields[field];
            // A table in UTF-16 without its byte-order mark has a NUL byte
            // beside every letter of the header.
            if (!header && text.find('\0') != std::string_view::npos)
                return tell(field,
                    "byte 00 tra le lettere: la tabella è in UTF-16 senza byte-order mark; esportarla di nuovo in "
                    "UTF-8, o in UTF-16 con il suo byte-order mark");
            for (std::size_t index = 0; index < text.size();) {
                if (static_cast<unsigned char>(text[index]) < 0x80) {
                    ++index;
                    continue;
                }
                std::size_t length = utf8SequenceLength(text.substr(index));
                if (length > 0) {
                    index += length;
                    continue;
                }
                return tell(field,
                    "byte " + hexDigits(static_cast<unsigned char>(text[index]))
                        + " che non è UTF-8: la tabella è in un altro set di caratteri. Esportarla di nuovo in UTF-8, o "
                          "dire il suo con --charset ("
                        + charsetList() + "; un foglio di calcolo esporta in windows-1252 se non gli si dice altro)");
            }
        }
        return false;
    }
    if (charset != TableCharset::windows1252 && charset != TableCharset::iso88591)
        return false;
    // ISO-8859-1 has control characters where windows-1252 has its quotes,
    // dashes and the euro.
    if (charset == TableCharset::iso88591) {
        for (std::size_t field = 0; field < row.fields.size(); ++field) {
            std::size_t at = row.fields[field].find('\xC2');
            for (; at != std::string::npos; at = row.fields[field].find('\xC2', at + 1)) {
                auto next = static_cast<unsigned char>(row.fields[field][at + 1]);
                if (next >= 0x80 && next < 0xA0) {
                    return tell(field,
                        "il byte " + hexDigits(next) + " in iso-8859-1 è un carattere di controllo, in windows-1252 "
                            + quotedCell(utf8Of(windows1252Character(next)))
                            + ": la tabella è in windows-1252, dirlo con --charset=windows-1252");
                }
            }
        }
    }
    if (evidence.notUtf8Seen)
        return false;
    // A table in UTF-8 read in a single-byte set has two or three letters
    // for each of its own, and its bytes as they were read are UTF-8.
    std::size_t firstField = 0;
    std::string firstSequence;
    for (std::size_t field = 0; field < row.fields.size(); ++field) {
        std::string bytes = bytesAsRead(charset, row.fields[field]);
        for (std::size_t index = 0; index < bytes.size();) {
            if (static_cast<unsigned char>(bytes[index]) < 0x80) {
                ++index;
                continue;
            }
            std::size_t length = utf8SequenceLength(std::string_view(bytes).substr(index));
            if (length == 0) {
                evidence.notUtf8Seen = true;
                return false;
            }
            if (firstSequence.empty()) {
                firstField = field;
                firstSequence = bytes.substr(index, length);
            }
            index += length;
        }
    }
    if (firstSequence.empty())
        return false;
    std::string asRead;
    for (char byte : firstSequence) {
        auto value = static_cast<unsigned char>(byte);
        asRead += utf8Of(charset == TableCharset::windows1252 ? windows1252Character(value) : value);
    }
    return tell(firstField,
        "i byte " + bytesInHex(firstSequence) + " sono " + quotedCell(firstSequence) + " in UTF-8, che "
            + std::string(charsetName(charset)) + " legge " + quotedCell(asRead)
            + ": la tabella è in UTF-8, da leggere senza --charset");
}

// The one thing wrong with a header row that is no header: its fields
// parted by a byte that is no separator, or an article where the header
// should be. Empty when it is a header with faults of its own.
std::string headerDiagnosis(const std::vector<std::string>& fields, char separator)
{
    if (fields.size() == 1) {
        std::array<std::size_t, 128> seen{};
        for (char byte : fields.front()) {
            auto value = static_cast<unsigned char>(byte);
            if (value < 0x80 && std::ispunct(value) && byte != '"' && byte != '_' && byte != '-')
                ++seen[value];
        }
        auto most = std::max_element(seen.begin(), seen.end());
        if (*most + 1 >= TableColumns.size()) {
            std::string separators;
            for (std::size_t index = 0; index < csvSeparators.size(); ++index) {
                char known = csvSeparators[index];
                separators.append(index == 0 ? "" : index + 1 == csvSeparators.size() ? " o " : ", ");
                separators.append(known == '\t' ? "un tab" : "'" + std::string(1, known) + "'");
            }
            return "intestazione: i campi sono separati da '" + std::string(1, static_cast<char>(most - seen.begin()))
                + "', che tovla-index non legge: esportare la tabella con " + separators + " tra i campi";
        }
    }
    for (std::size_t field = 0; field < fields.size(); ++field) {
        std::string code;
        for (char byte : fields[field])
            if (byte != ' ' && byte != '\t')
                code += upperAscii(byte);
        if (code.size() == codeLength && codeOf(code) != CategoryTable.size()) {
            std::string row = tableHeaderRow(separator);
            return "manca l'intestazione: la prima riga è già un articolo (" + columnOfField(nullptr, field) + ": "
                + quotedCell(fields[field]) + "); aggiungere in cima la riga "
                + quotedCell(row.substr(0, row.size() - 2));
        }
    }
    return {};
}

// What the reader took out of the lines of the index.
struct DroppedCount {
    std::size_t nulBytes = 0;
    std::size_t otherBytes = 0;
};

void noteDropped(void* context, std::string_view bytes)
{
    auto& count = *static_cast<DroppedCount*>(context);
    for (char byte : bytes)
        ++(byte == '\0' ? count.nulBytes : count.otherBytes);
}

} // namespace

int buildIndex(const IndexRequest& request, const FileCalls& calls)
{
    std::string name = request.input.empty() ? "-" : request.input;
    TableFile table(calls, name);
    OutputFile output;
    openOutputFile(calls, OutputTarget{request.output, true, table.known ? &table.status : nullptr, true}, output);
    tellLeftovers(output);
    CsvReader reader(TableInput{calls.read, table.descriptor}, request.charset);

    CsvRow row;
    bool hasHeader = reader.readRow(row);
    refuseFailedRead(reader, name);
    if (!hasHeader) {
        tellFinding(name, 1, true, "tabella vuota: manca l'intestazione");
        tellNotWritten();
        return 1;
    }
    CharsetEvidence evidence;
    if (tellWrongCharset(name, row, nullptr, reader.charset(), evidence))
        return 1;
    if (tellRowFault(name, row, nullptr)) {
        tellNotWritten();
        return 1;
    }
    TableHeader header;
    std::vector<std::string> headerErrors;
    readTableHeader(row.fields, header, headerErrors);
    if (!headerErrors.empty()) {
        // A header that is no header at all is told in one line, not as
        // five columns missing.
        std::string whole = headerDiagnosis(row.fields, reader.separator());
        if (!whole.empty())
            headerErrors.assign(1, whole);
        for (const std::string& message : headerErrors)
            tellFinding(name, row.line, true, message);
        tellNotWritten();
        return 1;
    }

    std::size_t errors = 0;
    std::size_t records = 0;
    std::string line;
    RowFindings findings;
    // A row cut by a failing read is not looked at: the failure is told
    // instead.
    while (reader.readRow(row) && !reader.failed()) {
        if (tellRowFault(name, row, &header)) {
            ++errors;
            continue;
        }
        if (isBlankRow(row.fields))
            continue;
        if (tellWrongCharset(name, row, &header, reader.charset(), evidence))
            return 1;
        findings.errors.clear();
        findings.warnings.clear();
        layOutRow(row.fields, header, request.transliterate, line, findings);
        for (const std::string& message : findings.errors)
            tellFinding(name, row.line, true, message);
        for (const std::string& message : findings.warnings)
            tellFinding(name, row.line, false, message);
        if (!findings.errors.empty()) {
            ++errors;
            continue;
        }
        ++records;
        // After an error nothing is written: the index will not be.
        if (errors == 0)
            writeOutput(output, line.append(recordLineEnd));
    }
    refuseFailedRead(reader, name);
    if (errors == 0 && records == 0) {
        tellFinding(name, 1, true, "nessun record: la tabella ha solo l'intestazione");
        tellNotWritten();
        return 1;
    }
    if (errors > 0) {
        tellStandardError("righe con errori: " + std::to_string(errors) + "; l'indice non è stato scritto");
        return 1;
    }
    commitOutputFile(output);
    return 0;
}

int writeTable(const IndexRequest& request, const FileCalls& calls)
{
    std::string path = request.input;
    if (path.empty()) {
        const char* root = std::getenv("TOVLA_ROOT");
        path = findArticleIndex(root ? root : "");
    }
    struct stat input;
    bool known = calls.status(path.c_str(), &input) == 0;
    OutputFile output;
    openOutputFile(calls, OutputTarget{request.output, false, known ? &input : nullptr}, output);
    tellLeftovers(output);
    writeOutput(output, tableHeaderRow(request.separator));

    OpenFiles files;
    // A failure leaves the index open; it is closed on the way out, and
    // what its close says adds nothing to the failure told.
    struct CloseIndex {
        OpenFiles& files;
        ~CloseIndex()
        {
            try {
                closeIndexFile(files);
            } catch (const RunError&) {
            }
        }
    } closeIndex{files};
    DroppedCount dropped;
    LineReader reader(BeforeRead{}, files, DroppedBytes{noteDropped, &dropped});
    reader.open(path);
    std::size_t lineNumber = 0;
    RecordFields fields;
    std::string row;
    std::vector<std::string> warnings;
    // An index of lines ended by CR alone has many: the first tells of all.
    bool toldLoneCarriageReturn = false;
    while (!reader.atEnd()) {
        dropped = DroppedCount{};
        std::string_view line = reader.readLine();
        ++lineNumber;
        if (reader.lineEndedByLoneCarriageReturn() && !toldLoneCarriageReturn) {
            tellFinding(path, lineNumber, false,
                "riga chiusa da un CR senza LF: l'indice scritto dalla tabella chiude ogni riga con CR LF");
            toldLoneCarriageReturn = true;
        }
        if (dropped.otherBytes > 0)
            tellFinding(path, lineNumber, false,
                "riga di più di " + std::to_string(maximumLineLength)
                    + " byte, dove tovla si ferma: la tabella ne riporta solo i primi");
        if (dropped.nulBytes > 0)
            tellFinding(path, lineNumber, false, "byte NUL, che tovla non mostra: la tabella non li riporta");
        if (codeOf(line) == CategoryTable.size()) {
            tellFinding(path, lineNumber, false,
                line.empty() ? "riga vuota, lasciata fuori" : "riga che non è un record, lasciata fuori");
            continue;
        }
        bool fits = splitRecord(line, fields);
        warnings.clear();
        addRecordWarnings(line, fits, fields, warnings);
        for (const std::string& warning : warnings)
            tellFinding(path, lineNumber, false, warning);
        writeTableRow(fields, request.separator, row);
        writeOutput(output, row);
    }
    if (reader.endedInsideLine())
        tellFinding(path, lineNumber, false, "l'ultima riga non ha il suo a capo: l'indice scritto dalla tabella sì");
    // tovla stops at a Ctrl-Z, and so does the table; there may be more of
    // them, and data between them.
    bool passedCtrlZ = false;
    bool dataAfter = false;
    while (reader.passCtrlZ()) {
        passedCtrlZ = true;
        while (!reader.atEnd()) {
            reader.readLine();
            dataAfter = true;
        }
    }
    if (dataAfter)
        tellFinding(path, lineNumber + 1, false, "dati dopo il Ctrl-Z, che tovla ignora: lasciati fuori");
    else if (passedCtrlZ)
        tellFinding(path, lineNumber + 1, false, "un Ctrl-Z chiude i dati: la tabella non lo riporta");
    reader.close();
    commitOutputFile(output);
    return 0;
}
