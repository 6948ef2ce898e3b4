#pragma once

#include "text/listing_layout.h"
#include "tools/csv_table.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// The columns of a table of articles, in the order of a record, each with
/// the names its header may give it, in any case.
struct TableColumn {
    std::string_view name;
    std::string_view englishName;
};
inline constexpr auto TableColumns = std::to_array<TableColumn>({
    {"codice", "code"},
    {"titolo", "title"},
    {"pagina", "page"},
    {"numero", "issue"},
    {"anno", "year"},
});
inline constexpr std::size_t codeColumn = 0;
inline constexpr std::size_t titleColumn = 1;
/// Page, issue number and year follow one another, in the order of the
/// record's columns.
inline constexpr std::size_t firstNumberColumn = 2;

/// The line end of every record that `build` writes.
inline constexpr std::string_view recordLineEnd = "\r\n";
/// The columns of the title, as wide as the heading's.
inline constexpr std::size_t titleWidth = titleEnd - textColumn + 1;
/// The columns of page, issue number and year, each ending where the
/// heading's word does.
inline constexpr std::array<std::size_t, TableColumns.size() - firstNumberColumn> numberWidths
    = {pageEnd - titleEnd, issueEnd - pageEnd, yearEnd - issueEnd};
inline constexpr std::size_t numbersWidth = yearEnd - titleEnd;

/// A cell as the messages quote it: between double quotes, and only its
/// first few dozen characters, with "…" after them when it has more.
std::string quotedCell(std::string_view text);

/// What a row's fault is told as, with the way to mend it; empty for none.
std::string_view csvFaultMessage(CsvFault fault);

/// Where each column stands among the fields of a row, and the names the
/// header gives the columns, as the messages repeat them.
struct TableHeader {
    std::array<std::size_t, TableColumns.size()> fieldOf{};
    std::array<std::string, TableColumns.size()> names;
    std::size_t fields = 0;
};

/// The column of the `field`th field (from 0) as the messages name it: by
/// the name the header gives it, or by its number when `header` is null (the
/// header row itself) or holds no column there.
std::string columnOfField(const TableHeader* header, std::size_t field);

/// The finding for a row's fault, naming its column; empty for none.
std::string rowFaultMessage(const CsvRow& row, const TableHeader* header);

/// Reads the header row into `header`; adds a message to `errors` for each
/// column missing, unknown or named twice.
void readTableHeader(const std::vector<std::string>& fields, TableHeader& header, std::vector<std::string>& errors);

/// Whether every field of a row is empty or blanks.
bool isBlankRow(const std::vector<std::string>& fields);

/// What is wrong with a row, and what is worth knowing about it.
struct RowFindings {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

/// Writes the record of one row to `line`, without its line end: the code
/// in capitals, a blank, the title in code page 437 padded to its columns,
/// then page, issue number and year right-aligned in theirs. A title longer
/// than its columns is written whole, and the numbers follow it. With
/// `transliterate`, a character the page lacks is written in its nearest
/// form. `findings` gets every error and warning of the row; with an error,
/// `line` is not to be used.
void layOutRow(const std::vector<std::string>& fields, const TableHeader& header, bool transliterate,
    std::string& line, RowFindings& findings);
