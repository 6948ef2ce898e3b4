#pragma once

#include "reader/line_reader.h"
#include "tools/table_charset.h"

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// The separators a table may have between its fields.
inline constexpr std::string_view csvSeparators = ",;\t";

/// What is wrong with a row, if anything: its quotes, or its length.
enum class CsvFault { none, textAfterQuote, unclosedQuote, rowTooLong };

/// The most bytes a row holds in its fields: four bytes of UTF-8, the most a
/// character takes, for every byte of the longest line that tovla reads. A
/// longer row cannot become a record, and the reader keeps no more of it,
/// however long its line runs.
inline constexpr std::size_t longestTableRow = 4 * maximumLineLength;
/// The most fields a row holds; those after them are not kept.
inline constexpr std::size_t mostTableFields = 1024;

/// One row of a table: its fields, the line of the file it starts on
/// (counted from 1, every CR LF, LF or lone CR ending a line), and what is
/// wrong with it, with the field where it is (counted from 0).
struct CsvRow {
    std::vector<std::string> fields;
    std::size_t line = 0;
    CsvFault fault = CsvFault::none;
    std::size_t faultField = 0;
};

/// How the reader gets the table's bytes: `read` as the system's read does
/// it, on `descriptor`, which stays the caller's to close.
struct TableInput {
    ssize_t (*read)(int descriptor, void* buffer, std::size_t size);
    int descriptor;
};

/// Reads a table in one pass, a block at a time: fields parted by the
/// separator found in its first row, quoted fields that hold separators,
/// quotes (doubled) and line ends, rows ended by CR LF, LF or CR, and a
/// UTF-8 byte-order mark at the start passed over; of a row longer than
/// `longestTableRow`, or wider than `mostTableFields`, only the start is
/// kept, in memory that does not grow with it. A table in another
/// character set is read as its UTF-8; one that opens with a UTF-16
/// byte-order mark is read as UTF-16, whatever set was asked for.
class CsvReader {
public:
    CsvReader(TableInput input, TableCharset charset);

    /// The next row; false at the end of the table or when a read fails
    /// (`failed` tells which).
    bool readRow(CsvRow& row);
    /// The separator, found before the first row is read: the one of
    /// `csvSeparators` that stands most often outside quotes in the first
    /// line, a comma when none does.
    char separator() const { return separatorFound; }
    bool failed() const { return readFailed; }
    /// The system error of the read that failed.
    int readError() const { return systemError; }
    /// The set the table is read in, once the first row is read.
    TableCharset charset() const { return tableCharset; }

private:
    int next();
    int peek();
    bool refill();
    std::size_t readFields(CsvRow& row);
    std::size_t plainRun(bool quoted) const;
    void findSeparator();
    std::size_t readRaw(char* to, std::size_t size);
    std::size_t readDecoded(char* to, std::size_t room);
    std::size_t readRoom() const;
    void findCharset();

    TableInput input;
    TableCharset tableCharset;
    /// Bytes read and not yet decoded: the start of a table looked at for
    /// its byte-order mark, or a character of a set not UTF-8 cut by a read.
    std::vector<char> raw;
    std::size_t rawCount = 0;
    std::vector<char> block;
    std::size_t count = 0;
    std::size_t position = 0;
    bool ended = false;
    bool readFailed = false;
    int systemError = 0;
    bool started = false;
    char separatorFound = ',';
    std::size_t line = 1;
};

/// Appends `field` to `row` as a table field: between quotes, with its
/// quotes doubled, when it holds `separator`, a quote, a CR or an LF.
void appendCsvField(std::string& row, std::string_view field, char separator);
