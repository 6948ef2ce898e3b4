#pragma once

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

/// Where each column stands among the fields of a row, and the names the
/// header gives the columns, as the messages repeat them.
struct TableHeader {
    std::array<std::size_t, TableColumns.size()> fieldOf{};
    std::array<std::string, TableColumns.size()> names;
    std::size_t fields = 0;
};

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

/// A record split by the layout, as views into its line.
struct RecordFields {
    std::string_view code;
    std::string_view title;
    std::array<std::string_view, TableColumns.size() - firstNumberColumn> numbers;
};

/// Splits a record, a line that opens with a code, by the layout, the way
/// `layOutRow` writes it: the blanks that pad the title taken off. False,
/// with the whole text from the record's fifth column in `title` and no
/// numbers, when the text does not stand so.
bool splitRecord(std::string_view line, RecordFields& fields);
