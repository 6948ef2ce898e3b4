#pragma once

#include "tools/file_calls.h"
#include "tools/table_charset.h"

#include <string>

/// What a run of tovla-index is asked to do, as its options give it.
struct IndexRequest {
    /// The file to read: for `build` a table ("-" or empty for standard
    /// input), for `table` an index (empty: the one tovla reads).
    std::string input;
    /// The file to write, empty for standard output.
    std::string output;
    bool transliterate = false;
    /// The separator of the fields of the table that `table` writes.
    char separator = ';';
    TableCharset charset = TableCharset::utf8;
};

/// The name the tool's messages open with.
inline constexpr std::string_view indexProgramName = "tovla-index";

/// Writes the index of the table `request.input`, telling each fault of it on
/// standard error; yields 0, or 1 when the table has errors, and then writes
/// nothing. Raises `RunError` when a file cannot be read or written, and
/// then leaves the file named as it was.
int buildIndex(const IndexRequest& request, const FileCalls& calls);

/// Writes the table of the index `request.input`, telling on standard
/// error what of it will not come back the same; yields 0. Raises
/// `RunError` when a file cannot be read or written.
int writeTable(const IndexRequest& request, const FileCalls& calls);
