#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// The length of the well-formed UTF-8 sequence of two to four bytes that
/// opens `text`, or 0 when there is none.
std::size_t utf8SequenceLength(std::string_view text);

/// Adds to `warnings` what the users would not see in a record's `text` as
/// the sysop meant it: text in UTF-8 or Latin-1, the escape of a byte
/// written out, and each kind of control byte with what it does on the
/// console. CR and LF are passed over when `lineFeedsAllowed`, as they are
/// told as line ends.
void addTextWarnings(std::string_view text, bool lineFeedsAllowed, std::vector<std::string>& warnings);
