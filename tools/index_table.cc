#include "tools/index_table.h"

#include "text/category_table.h"
#include "text/code_page.h"
#include "text/ascii_text.h"
#include "text/record_text.h"
#include "kernels/text_scan.h"
#include "reader/line_reader.h"

#include <algorithm>

namespace {

/// The longest record that tovla reads whole: the reader's limit counts a
/// line without its line end.
constexpr std::size_t longestIndexRecord = maximumLineLength;

const std::string emptyField = "vuota";
const std::string emojiHint = ": le emoji non stanno nell'indice, toglierle dal titolo nel foglio";
constexpr std::size_t mostListedCharacters = 12;
const std::string formatHint
    = "la cella ha un formato con decimali o con il punto delle migliaia; nel foglio darle il formato \"0\" "
      "(numero senza decimali) prima di esportare";
static_assert(firstNumberColumn == titleColumn + 1 && titleColumn == codeColumn + 1);
constexpr std::size_t yearColumn = TableColumns.size() - 1;
// The no-break space in code page 437.
constexpr char noBreakSpace = '\xFF';

bool isBlank(char byte)
{
    return byte == ' ' || byte == '\t';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A cell between quotes, as the messages show it: its first characters
// only, so that a message stays one line that can be read whatever the cell.
constexpr std::size_t mostQuotedCharacters = 40;

} // namespace

std::string quotedCell(std::string_view text)
{
    std::size_t end = 0;
    for (std::size_t characters = 0; end < text.size() && characters < mostQuotedCharacters; ++characters) {
        std::size_t length = utf8SequenceLength(text.substr(end));
        end += length == 0 ? 1 : length;
    }
    return "\"" + std::string(text.substr(0, end)) + (end < text.size() ? "…\"" : "\"");
}

namespace {

std::string quoted(std::string_view text)
{
    return quotedCell(text);
}

// Whether `character` is one of the pictures a telephone or a spreadsheet
// offers among its emoji, or the selector that asks for one.
bool isEmoji(char32_t character)
{
    return (character >= 0x1F000 && character <= 0x1FAFF) || (character >= 0x2600 && character <= 0x27BF)
        || character == 0xFE0F;
}

// A date as a spreadsheet writes a cell formatted as one: three groups of
// digits parted by the same '/', '-' or '.', the year among them.
bool isDate(std::string_view text, std::string_view& year)
{
    std::size_t first = text.find_first_of("/-.");
    if (first == std::string_view::npos)
        return false;
    char mark = text[first];
    std::size_t second = text.find(mark, first + 1);
    if (second == std::string_view::npos || text.find(mark, second + 1) != std::string_view::npos)
        return false;
    std::string_view parts[] = {text.substr(0, first), text.substr(first + 1, second - first - 1), text.substr(second + 1)};
    year = {};
    for (std::string_view part : parts) {
        if (part.empty() || part.size() > 4 || !std::all_of(part.begin(), part.end(), [](char byte) {
                return byte >= '0' && byte <= '9';
            }))
            return false;
        if (part.size() == 4)
            year = part;
    }
    // "1.984.000" is a number with thousands marks, not a date.
    return !year.empty() || mark != '.';
}

std::string columnNames()
{
    std::string names;
    for (const TableColumn& column : TableColumns)
        names.append(names.empty() ? "" : ", ").append(column.name);
    return names;
}

std::string codeNames()
{
    std::string names;
    for (const Category& category : CategoryTable)
        names.append(names.empty() ? "" : " ").append(category.code);
    return names;
}

bool isDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char byte) { return byte >= '0' && byte <= '9'; });
}

// A character the page lacks as the messages name it: "U+20AC (€)".
std::string named(char32_t character)
{
    return codePointName(character) + " (" + utf8Of(character) + ")";
}

// The message for a text that cannot go into code page 437 as it stands,
// with every character it lacks, so that one run shows all there is to mend.
std::string unwritable(const EncodedText& encoded)
{
    if (encoded.notUtf8)
        return "byte non UTF-8 (" + encoded.badBytes + ")";
    std::vector<char32_t> lineEnds;
    std::vector<char32_t> controls;
    std::vector<char32_t> others;
    for (char32_t character : encoded.missing) {
        if (character == '\r' || character == '\n')
            lineEnds.push_back(character);
        else if (character < 0x20 || (character >= 0x7F && character < 0xA0))
            controls.push_back(character);
        else
            others.push_back(character);
    }
    std::vector<std::string> parts;
    if (!lineEnds.empty())
        parts.push_back("a capo dentro il campo (" + codePointName(lineEnds.front())
            + "): nell'indice un record sta su una riga sola");
    for (char32_t character : controls)
        parts.push_back("carattere di controllo " + codePointName(character) + ", che nell'indice non si può scrivere");
    if (others.size() == 1) {
        std::string part = "carattere " + named(others.front()) + " che la code page 437 non ha";
        std::string_view form = nearestForm(others.front());
        if (isEmoji(others.front()))
            part += emojiHint;
        if (!form.empty()) {
            std::string shown;
            appendCodePage437AsUtf8(form, shown);
            part += "; con --translit: " + quoted(shown);
        }
        parts.push_back(part);
    } else if (!others.empty()) {
        std::string part = "caratteri che la code page 437 non ha:";
        // A long cell may lack many: the first are enough to go on with.
        std::size_t listed = 0;
        for (char32_t character : others) {
            if (++listed > mostListedCharacters) {
                part += " e altri " + std::to_string(others.size() - mostListedCharacters);
                break;
            }
            part += (part.back() == ':' ? " " : ", ") + named(character);
            std::string_view form = nearestForm(character);
            if (!form.empty()) {
                std::string shown;
                appendCodePage437AsUtf8(form, shown);
                part += " (con --translit: " + quoted(shown) + ")";
            }
        }
        if (std::any_of(others.begin(), others.end(), isEmoji))
            part += emojiHint;
        parts.push_back(part);
    }
    std::string message;
    for (const std::string& part : parts)
        message.append(message.empty() ? "" : "; ").append(part);
    return message;
}

// A number as a spreadsheet writes it from a cell formatted with decimals or
// with thousands marks: digits in groups parted by dots or commas.
bool isFormattedNumber(std::string_view text)
{
    bool mark = false;
    bool digitBefore = false;
    for (char byte : text) {
        if (byte >= '0' && byte <= '9') {
            digitBefore = true;
        } else if ((byte == '.' || byte == ',') && digitBefore) {
            mark = true;
            digitBefore = false;
        } else {
            return false;
        }
    }
    return mark && digitBefore;
}

const std::string longRowMessage = "riga di oltre " + std::to_string(longestTableRow) + " byte o di oltre "
    + std::to_string(mostTableFields) + " campi, più di quanto ne stia in un record: il file non è la tabella degli "
      "articoli, o un campo ha perso le sue virgolette di chiusura";

} // namespace

void readTableHeader(const std::vector<std::string>& fields, TableHeader& header, std::vector<std::string>& errors)
{
    header = TableHeader{};
    header.fields = fields.size();
    std::array<bool, TableColumns.size()> found{};
    for (std::size_t field = 0; field < fields.size(); ++field) {
        std::string_view name = trimmed(fields[field]);
        std::size_t column = 0;
        while (column < TableColumns.size() && !sameIgnoringCase(name, TableColumns[column].name)
            && !sameIgnoringCase(name, TableColumns[column].englishName))
            ++column;
        if (name.empty()) {
            errors.push_back("intestazione: la colonna " + std::to_string(field + 1) + " non ha nome (le colonne: "
                + columnNames() + ")");
        } else if (column == TableColumns.size()) {
            errors.push_back(
                "intestazione: colonna " + quoted(name) + " sconosciuta (le colonne: " + columnNames() + ")");
        } else if (found[column]) {
            errors.push_back("intestazione: colonna " + quoted(name) + " due volte");
        } else {
            found[column] = true;
            header.fieldOf[column] = field;
            header.names[column] = std::string(name);
        }
    }
    for (std::size_t column = 0; column < TableColumns.size(); ++column) {
        if (!found[column])
            errors.push_back("intestazione: manca la colonna " + quoted(TableColumns[column].name));
    }
}

std::string_view csvFaultMessage(CsvFault fault)
{
    switch (fault) {
    case CsvFault::none:
        break;
    case CsvFault::textAfterQuote:
        return "testo dopo le virgolette che chiudono il campo: tra virgolette va il campo intero, e le virgolette "
               "del testo vanno raddoppiate (\"\")";
    case CsvFault::unclosedQuote:
        return "virgolette aperte e mai chiuse fino alla fine del file: chiudere il campo con le sue virgolette, e "
               "raddoppiare quelle del testo (\"\")";
    case CsvFault::rowTooLong:
        return longRowMessage;
    }
    return {};
}

std::string columnOfField(const TableHeader* header, std::size_t field)
{
    if (header) {
        for (std::size_t column = 0; column < TableColumns.size(); ++column) {
            if (header->fieldOf[column] == field && !header->names[column].empty())
                return "colonna " + quoted(header->names[column]);
        }
    }
    return "colonna " + std::to_string(field + 1);
}

std::string rowFaultMessage(const CsvRow& row, const TableHeader* header)
{
    std::string_view problem = csvFaultMessage(row.fault);
    if (problem.empty())
        return {};
    return (header ? "" : "intestazione, ") + columnOfField(header, row.faultField) + ": " + std::string(problem);
}

bool isBlankRow(const std::vector<std::string>& fields)
{
    return std::all_of(fields.begin(), fields.end(), [](const std::string& field) { return trimmed(field).empty(); });
}

void layOutRow(const std::vector<std::string>& fields, const TableHeader& header, bool transliterate,
    std::string& line, RowFindings& findings)
{
    line.clear();
    if (fields.size() != header.fields) {
        findings.errors.push_back("la riga ha " + std::to_string(fields.size()) + " campi, l'intestazione "
            + std::to_string(header.fields));
        return;
    }
    auto field = [&](std::size_t column) { return std::string_view(fields[header.fieldOf[column]]); };
    auto inColumn = [&](std::size_t column) { return "colonna " + quoted(header.names[column]) + ": "; };

    std::string_view codeText = trimmed(field(codeColumn));
    std::string code;
    for (char byte : codeText)
        code += upperAscii(byte);
    auto category = std::find_if(
        CategoryTable.begin(), CategoryTable.end(), [&](const Category& entry) { return entry.code == code; });
    if (codeText.empty())
        findings.errors.push_back(inColumn(codeColumn) + emptyField);
    else if (category == CategoryTable.end())
        findings.errors.push_back(
            inColumn(codeColumn) + quoted(codeText) + " non è un codice (" + codeNames() + ")");

    // Blanks after a title would stand where nobody sees them and make a
    // long title's end uncertain; blanks before it are the sysop's own.
    // They go after the title is in the page, where a character written as
    // a blank has become one. A tab is a control byte wherever it stands.
    EncodedText encoded;
    encodeCodePage437(field(titleColumn), transliterate, encoded);
    if (encoded.notUtf8 || !encoded.missing.empty())
        findings.errors.push_back(inColumn(titleColumn) + unwritable(encoded));
    while (!encoded.bytes.empty() && encoded.bytes.back() == ' ')
        encoded.bytes.pop_back();
    // A no-break space is no blank to trim, and one at the end is seen by
    // nobody: it comes from a cell copied from a web page or a document.
    if (!encoded.bytes.empty() && encoded.bytes.back() == noBreakSpace)
        findings.warnings.push_back(inColumn(titleColumn)
            + "il titolo finisce con uno spazio non separabile (U+00A0), che non si vede e resta nel record: "
              "toglierlo dalla cella nel foglio");
    for (char32_t character : encoded.replaced) {
        std::string shown;
        appendCodePage437AsUtf8(nearestForm(character), shown);
        findings.warnings.push_back(inColumn(titleColumn) + named(character) + " scritto come " + quoted(shown));
    }

    std::array<std::string_view, numberWidths.size()> numbers;
    for (std::size_t index = 0; index < numberWidths.size(); ++index) {
        std::size_t column = firstNumberColumn + index;
        numbers[index] = trimmed(field(column));
        // One blank at least parts a number from what stands before it.
        std::size_t mostDigits = numberWidths[index] - 1;
        std::string_view year;
        if (numbers[index].empty())
            findings.errors.push_back(inColumn(column) + emptyField);
        else if (column == yearColumn && isDate(numbers[index], year))
            findings.errors.push_back(inColumn(column) + quoted(numbers[index])
                + " è una data: nel foglio scrivere nella cella solo l'anno"
                + (year.empty() ? std::string() : " (" + std::string(year) + ")") + ", con il formato \"0\"");
        else if (isFormattedNumber(numbers[index]))
            findings.errors.push_back(inColumn(column) + quoted(numbers[index]) + " non è un numero intero: " + formatHint);
        else if (!isDigits(numbers[index]))
            findings.errors.push_back(inColumn(column) + quoted(numbers[index]) + " non è un numero");
        else if (numbers[index].size() > mostDigits)
            findings.errors.push_back(inColumn(column) + quoted(numbers[index]) + " non sta nelle sue colonne (al più "
                + std::to_string(mostDigits) + " cifre)");
    }
    if (!findings.errors.empty())
        return;

    // The layout puts the numbers after a long title, so that the record's
    // length follows from the title's.
    std::size_t recordLength = textColumn - 1 + std::max(encoded.bytes.size(), titleWidth) + numbersWidth;
    if (recordLength > longestIndexRecord) {
        findings.errors.push_back(inColumn(titleColumn) + "il record sarebbe di " + std::to_string(recordLength)
            + " byte, oltre i " + std::to_string(longestIndexRecord) + " che tovla legge in una riga");
        return;
    }
    if (encoded.bytes.size() > titleWidth)
        findings.warnings.push_back(inColumn(titleColumn) + "titolo di " + std::to_string(encoded.bytes.size())
            + " colonne, oltre le " + std::to_string(titleWidth)
            + ": scritto intero, e pagina, numero e anno più a destra dell'intestazione"
            + (encoded.bytes.size() + numbersWidth > longestTextThatFits
                    ? "; il testo passa le " + std::to_string(longestTextThatFits)
                        + " colonne, e tovla lo stampa sulla riga dopo i tre blank"
                    : ""));
    // What tovla-check would find in the title, told now.
    if (hasBytesToLookAt(encoded.bytes)) {
        std::vector<std::string> textWarnings;
        addTextWarnings(encoded.bytes, false, textWarnings);
        for (const std::string& warning : textWarnings)
            findings.warnings.push_back(inColumn(titleColumn) + "tovla-check dirà: " + warning);
    }

    line.append(code).append(textColumn - codeLength - 1, ' ').append(encoded.bytes);
    if (encoded.bytes.size() < titleWidth)
        line.append(titleWidth - encoded.bytes.size(), ' ');
    for (std::size_t index = 0; index < numberWidths.size(); ++index)
        line.append(numberWidths[index] - numbers[index].size(), ' ').append(numbers[index]);
}
