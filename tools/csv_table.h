#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

/// The separators a table may have between its fields.
inline constexpr std::string_view csvSeparators = ",;\t";

/// What is wrong with the quotes of a row, if anything.
enum class CsvFault { none, textAfterQuote, unclosedQuote };

/// One row of a table: its fields, the line of the file it starts on
/// (counted from 1, every CR LF, LF or lone CR ending a line), and what is
/// wrong with its quotes.
struct CsvRow {
    std::vector<std::string> fields;
    std::size_t line = 0;
    CsvFault fault = CsvFault::none;
};

/// Reads a table in one pass, a block at a time: fields parted by the
/// separator found in its first row, quoted fields that hold separators,
/// quotes (doubled) and line ends, rows ended by CR LF, LF or CR, and a
/// UTF-8 byte-order mark at the start passed over.
class CsvReader {
public:
    /// Reads from `input`, which stays the caller's to close.
    explicit CsvReader(std::FILE* input);

    /// The next row; false at the end of the table or when a read fails
    /// (`failed` tells which).
    bool readRow(CsvRow& row);
    /// The separator, found before the first row is read: the one of
    /// `csvSeparators` that stands most often outside quotes in the first
    /// line, a comma when none does.
    char separator() const { return separatorFound; }
    bool failed() const { return readFailed; }

private:
    int next();
    int peek();
    bool refill();
    std::size_t readFields(CsvRow& row);
    std::size_t plainRun(bool quoted) const;
    void findSeparator();

    std::FILE* input;
    std::vector<char> block;
    std::size_t count = 0;
    std::size_t position = 0;
    bool ended = false;
    bool readFailed = false;
    bool started = false;
    char separatorFound = ',';
    std::size_t line = 1;
};

/// Appends `field` to `row` as a table field: between quotes, with its
/// quotes doubled, when it holds `separator`, a quote, a CR or an LF.
void appendCsvField(std::string& row, std::string_view field, char separator);
