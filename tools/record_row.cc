/*
 * Turns one index record into a row of a separated table and reports what that row loses.
 * `splitRecord` runs first; its fields then go to `writeTableRow` for the row and to
 * `addRecordWarnings` for the losses. The fields are views into the record's line, so the line
 * must outlive them.
 */
#include "tools/record_row.h"

#include "text/ascii_text.h"
#include "text/category_table.h"
#include "text/code_page.h"
#include "tools/csv_table.h"

#include <algorithm>

namespace {

bool isDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char byte) { return byte >= '0' && byte <= '9'; });
}

} // namespace

bool splitRecord(std::string_view line, RecordFields& fields)
{
    fields = RecordFields{};
    fields.code = line.substr(0, codeLength);
    std::string_view text = line.size() >= textColumn ? line.substr(textColumn - 1) : std::string_view();
    // Set before the checks, so that every early return leaves the whole text as the title.
    fields.title = text;
    if (text.size() < titleWidth + numbersWidth)
        return false;
    std::string_view title = text.substr(0, text.size() - numbersWidth);
    // A title wider than its column has no padding, so a blank at its end means the text does not
    // follow the layout.
    if (title.size() > titleWidth && title.back() == ' ')
        return false;
    // Gathered aside, so that a bad later column leaves no earlier number in `fields`.
    std::array<std::string_view, numberWidths.size()> numbers;
    std::size_t start = title.size();
    for (std::size_t index = 0; index < numberWidths.size(); ++index) {
        std::string_view column = text.substr(start, numberWidths[index]);
        start += numberWidths[index];
        std::size_t digits = column.find_first_not_of(' ');
        // A number stands at the right behind at least one blank: in a column six wide, "   123"
        // gives 123, while "123456", "  1 23" and six blanks are refused.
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

std::string tableHeaderRow(char separator)
{
    std::string row;
    for (const TableColumn& column : TableColumns)
        row.append(row.empty() ? "" : std::string_view(&separator, 1)).append(column.name);
    return row.append(recordLineEnd);
}

void writeTableRow(const RecordFields& fields, char separator, std::string& row)
{
    row.clear();
    appendCsvField(row, fields.code, separator);
    row += separator;
    std::string title;
    appendCodePage437AsUtf8(fields.title, title);
    appendCsvField(row, title, separator);
    // After a failed split the numbers are empty, but their separators are still written, so the
    // row keeps its number of columns.
    for (std::string_view number : fields.numbers) {
        row += separator;
        row += number;
    }
    row += recordLineEnd;
}

void addRecordWarnings(std::string_view line, bool fits, const RecordFields& fields, std::vector<std::string>& warnings)
{
    if (line.size() > codeLength && line[codeLength] != ' ') {
        std::string shown;
        appendCodePage437AsUtf8(line.substr(codeLength, 1), shown);
        warnings.push_back("dopo il codice c'è \"" + shown + "\" e non un blank: la tabella non lo riporta");
    }
    if (!fits)
        warnings.push_back("record non in colonna con l'intestazione: tutto il testo va nella colonna \"titolo\"");
    // Each control byte gets its own warning, repeats included.
    for (char byte : fields.title) {
        if (isControlByte(static_cast<unsigned char>(byte))) {
            std::string shown;
            appendCodePage437AsUtf8(std::string_view(&byte, 1), shown);
            warnings.push_back("byte di controllo " + hexDigits(static_cast<unsigned char>(byte)) + " scritto come \""
                + shown + "\", il segno che ne fa la console");
        }
    }
}
