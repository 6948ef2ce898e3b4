#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The byte kernels of the line reader: each looks at a block of the index in
// one pass and sets one bit per byte, in words of 64 (bit i % 64 of word
// i / 64 for byte i). Each has a twin that goes one byte at a time, the road
// where no vector instructions are known and what the vector road is
// checked against.

/// What else a block of the index holds that the line rules act on.
struct BlockFacts {
    bool holdsNul = false;
    bool holdsCtrlZ = false;
    bool operator==(const BlockFacts&) const = default;
};

/// The byte that ends the data of the index.
inline constexpr char ctrlZ = 0x1A;

/// Whether the kernels below take a vector road on this machine: false in a
/// build without vector code, or where the processor lacks the instructions.
bool blockScanUsesVectors();

/// Sets a bit in `carriageReturns` for every CR among the `count` bytes at
/// `bytes`, and tells whether they hold a NUL or a Ctrl-Z. It fills the first
/// (`count` + 63) / 64 words, the bits past `count` clear.
BlockFacts classifyBytes(const char* bytes, std::size_t count, std::uint64_t* carriageReturns);
BlockFacts classifyBytesOneByOne(const char* bytes, std::size_t count, std::uint64_t* carriageReturns);

/// Where lines may open with a code, in words of bits as above: a bit in
/// `openings` for each byte at which the code's first two letters stand with
/// one more byte after them, the third being left to the reader, and a bit
/// in `markedWords` for each word of `openings` that is not zero.
struct Openings {
    std::uint64_t* openings;
    std::uint64_t* markedWords;
};

/// Finds the openings of `code`, three letters, among the `count` bytes at
/// `bytes`, and tells what else they hold, as `classifyBytes` does. It fills
/// the first (`count` + 63) / 64 words of openings, and the marks of those.
BlockFacts findOpenings(const char* bytes, std::size_t count, std::string_view code, Openings found);
BlockFacts findOpeningsOneByOne(const char* bytes, std::size_t count, std::string_view code, Openings found);
