#pragma once

#include "console/console_writer.h"
#include "text/category_table.h"

#include <cstddef>

// Where a record's fields stand, counted from 1 as the file's columns are,
// and where its text stands on the listing. The heading is written to these
// columns, the checker measures records against them and an index written
// from a table is aligned to them.

/// The topic code (`codeLength` letters) fills columns 1-3 and a separator
/// column 4; the text starts in column 5.
inline constexpr std::size_t textColumn = codeLength + 2;

/// The title fills columns 5-54; page, issue number and year end in these
/// columns, right-aligned.
inline constexpr std::size_t titleEnd = 54;
inline constexpr std::size_t pageEnd = 63;
inline constexpr std::size_t issueEnd = 70;
inline constexpr std::size_t yearEnd = 77;

/// A listed text stands behind this many blanks; a longer text than fits
/// in the rest of the line goes whole to the next one.
inline constexpr std::size_t listingIndent = 3;
inline constexpr std::size_t longestTextThatFits = ConsoleWriter::lineWidth - listingIndent;

static_assert(titleEnd > textColumn && pageEnd > titleEnd && issueEnd > pageEnd && yearEnd > issueEnd);
// A record laid out under the heading fits behind the indent on one line.
static_assert(yearEnd - (textColumn - 1) <= longestTextThatFits);
