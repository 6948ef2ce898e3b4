#pragma once

#include <cstddef>
#include <string_view>

// The copy kernels of the writer. Each has a twin that goes one byte at a
// time, the road where no vector instructions are known and what the vector
// road is checked against.

/// The bytes from this one up go out as they stand in redirected output;
/// those below it (NUL, tab, LF, 0B, 0C, CR and the rest) are the ones the
/// writer may do more with than copy.
inline constexpr unsigned char firstPlainByte = 0x0E;

/// Whether the kernels below take a vector road: false in a build without
/// vector code, or where the processor has no vector instructions.
bool byteCopyUsesVectors();

/// Copies the bytes of `text` before its first byte below `firstPlainByte`
/// to `to`, and yields how many they are: the place of that byte, or the
/// size of `text` when there is none. It may write as far as the size of
/// `text` into `to`.
std::size_t copyUpToLowByte(std::string_view text, char* to);
std::size_t copyUpToLowByteOneByOne(std::string_view text, char* to);

/// Copies `text` to `to` and tells whether none of its bytes is below
/// `firstPlainByte`.
bool copyPlain(std::string_view text, char* to);
bool copyPlainOneByOne(std::string_view text, char* to);
