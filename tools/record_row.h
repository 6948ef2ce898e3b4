#pragma once

#include "tools/index_table.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The index read back as a table: each record split by the layout that
// `layOutRow` writes, and told where the table will not give its bytes back.

/// A record split by the layout, as views into its line.
struct RecordFields {
    std::string_view code;
    std::string_view title;
    std::array<std::string_view, numberWidths.size()> numbers;
};

/// Splits a record, a line that opens with a code, by the layout, the way
/// `layOutRow` writes it: the blanks that pad the title taken off. False,
/// with the whole text from the record's fifth column in `title` and no
/// numbers, when the text does not stand so.
bool splitRecord(std::string_view line, RecordFields& fields);

/// The header row of a table, the columns' names parted by `separator`, with
/// its line end.
std::string tableHeaderRow(char separator);

/// Writes to `row` the table's row of a split record, the title in UTF-8,
/// fields quoted where they must be, with its line end.
void writeTableRow(const RecordFields& fields, char separator, std::string& row);

/// Adds to `warnings` what of the record `line`, split into `fields` (`fits`
/// when it stood by the layout), a table does not give back as it stands.
void addRecordWarnings(std::string_view line, bool fits, const RecordFields& fields, std::vector<std::string>& warnings);
