#pragma once

#include <string_view>

// The checker's look for the bytes of a record's text that it has to see:
// most records hold none, and are passed over in one quick search. The
// search has a twin that goes one byte at a time, the road where no vector
// instructions are known and what the vector road is checked against.

/// Whether the checker has to look at `byte`: a control byte (LF among
/// them), a backslash, or a byte from C0 on, which may open a UTF-8
/// sequence or be a Latin-1 letter. The accented letters of code page 437
/// (80 to A5) need no look.
bool isByteToLookAt(unsigned char byte);

/// Whether `text` holds a byte to look at; sixteen bytes at a time where
/// the processor has vector instructions.
bool hasBytesToLookAt(std::string_view text);
/// The same, one byte at a time.
bool hasBytesToLookAtOneByOne(std::string_view text);
/// Whether `hasBytesToLookAt` takes a vector road.
bool textScanUsesVectors();
