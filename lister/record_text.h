#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// Whether `addTextWarnings` has to look at `byte`: a control byte (LF
/// among them), a backslash, or a byte from C0 on, which may open a UTF-8
/// sequence or be a Latin-1 letter. The accented letters of code page 437
/// (80 to A5) need no look; most records hold none of these bytes.
bool isByteToLookAt(unsigned char byte);

/// The length of the well-formed UTF-8 sequence of two to four bytes that
/// opens `text`, or 0 when there is none.
std::size_t utf8SequenceLength(std::string_view text);

/// Whether `text` holds a byte to look at; sixteen bytes at a time where
/// the processor has vector instructions.
bool hasBytesToLookAt(std::string_view text);
/// The same, one byte at a time: the road where no vector instructions are
/// known, and what the vector road is checked against.
bool hasBytesToLookAtOneByOne(std::string_view text);
/// Whether `hasBytesToLookAt` takes a vector road.
bool textScanUsesVectors();

/// Adds to `warnings` what the users would not see in a record's `text` as
/// the sysop meant it: text in UTF-8 or Latin-1, the escape of a byte
/// written out, and each kind of control byte with what it does on the
/// console. CR and LF are passed over when `lineFeedsAllowed`, as they are
/// told as line ends.
void addTextWarnings(std::string_view text, bool lineFeedsAllowed, std::vector<std::string>& warnings);
