#include "tools/index_table.h"

#include "text/category_table.h"
#include "text/code_page.h"
#include "text/listing_layout.h"
#include "text/ascii_text.h"
#include "text/record_text.h"
#include "kernels/text_scan.h"

#include <algorithm>

namespace {

constexpr std::size_t titleWidth = titleEnd - textColumn + 1;
/// The columns of page, issue number and year, each ending where the
/// heading's word does.
constexpr std::array<std::size_t, 3> numberWidths = {pageEnd - titleEnd, issueEnd - pageEnd, yearEnd - issueEnd};
constexpr std::size_t numbersWidth = yearEnd - titleEnd;
static_assert(numberWidths.size() == TableColumns.size() - firstNumberColumn);
static_assert(firstNumberColumn == titleColumn + 1 && titleColumn == codeColumn + 1);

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

std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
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

// The message for a text that cannot go into code page 437 as it stands.
std::string unwritable(const EncodedText& encoded)
{
    if (encoded.notUtf8)
        return "byte non UTF-8 (" + encoded.badBytes + ")";
    char32_t character = encoded.missing.value_or(0);
    if (character == '\r' || character == '\n')
        return "a capo dentro il campo (" + codePointName(character)
            + "): nell'indice un record sta su una riga sola";
    if (character < 0x20 || (character >= 0x7F && character < 0xA0))
        return "carattere di controllo " + codePointName(character) + ", che nell'indice non si può scrivere";
    std::string message
        = "carattere " + codePointName(character) + " (" + utf8Of(character) + ") che la code page 437 non ha";
    std::string_view form = nearestForm(character);
    if (!form.empty()) {
        std::string shown;
        appendCodePage437AsUtf8(form, shown);
        message += "; con --translit: " + quoted(shown);
    }
    return message;
}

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
        findings.errors.push_back(inColumn(codeColumn) + "vuota");
    else if (category == CategoryTable.end())
        findings.errors.push_back(
            inColumn(codeColumn) + quoted(codeText) + " non è un codice (" + codeNames() + ")");

    // Blanks after a title would stand where nobody sees them and make a
    // long title's end uncertain; blanks before it are the sysop's own.
    std::string_view title = field(titleColumn);
    while (!title.empty() && isBlank(title.back()))
        title.remove_suffix(1);
    EncodedText encoded;
    encodeCodePage437(title, transliterate, encoded);
    if (encoded.notUtf8 || encoded.missing)
        findings.errors.push_back(inColumn(titleColumn) + unwritable(encoded));
    for (char32_t character : encoded.replaced) {
        std::string shown;
        appendCodePage437AsUtf8(nearestForm(character), shown);
        findings.warnings.push_back(inColumn(titleColumn) + codePointName(character) + " (" + utf8Of(character)
            + ") scritto come " + quoted(shown));
    }

    std::array<std::string_view, numberWidths.size()> numbers;
    for (std::size_t index = 0; index < numberWidths.size(); ++index) {
        std::size_t column = firstNumberColumn + index;
        numbers[index] = trimmed(field(column));
        // One blank at least parts a number from what stands before it.
        std::size_t mostDigits = numberWidths[index] - 1;
        if (!isDigits(numbers[index]))
            findings.errors.push_back(inColumn(column) + quoted(numbers[index]) + " non è un numero");
        else if (numbers[index].size() > mostDigits)
            findings.errors.push_back(inColumn(column) + quoted(numbers[index]) + " non sta nelle sue colonne (al più "
                + std::to_string(mostDigits) + " cifre)");
    }
    if (!findings.errors.empty())
        return;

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

bool splitRecord(std::string_view line, RecordFields& fields)
{
    fields = RecordFields{};
    fields.code = line.substr(0, codeLength);
    std::string_view text = line.size() >= textColumn ? line.substr(textColumn - 1) : std::string_view();
    fields.title = text;
    if (text.size() < titleWidth + numbersWidth)
        return false;
    std::string_view title = text.substr(0, text.size() - numbersWidth);
    if (title.size() > titleWidth && title.back() == ' ')
        return false;
    std::array<std::string_view, numberWidths.size()> numbers;
    std::size_t start = title.size();
    for (std::size_t index = 0; index < numberWidths.size(); ++index) {
        std::string_view column = text.substr(start, numberWidths[index]);
        start += numberWidths[index];
        std::size_t digits = column.find_first_not_of(' ');
        if (digits == 0 || digits == std::string_view::npos || !isDigits(column.substr(digits)))
            return false;
        numbers[index] = column.substr(digits);
    }
    while (!title.empty() && title.back() == ' ')
        title.remove_suffix(1);
    fields.title = title;
    fields.numbers = numbers;
    return true;
}
