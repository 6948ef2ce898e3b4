#pragma once

#include "kernels/block_scan.h"

// The AVX2 kernels, built only for x86-64 with vector code; `block_scan.cc`
// takes them where the processor has the instructions and finishes the bytes
// they leave.

/// Whether the processor has AVX2.
bool hasAvx2();

/// Classifies the whole words of the `count` bytes, 64 bytes a turn.
BlockFacts classifyWordsWithAvx2(const char* bytes, std::size_t count, std::uint64_t* carriageReturns);

/// Finds the openings of `code` in the first `words` words, whose bytes and
/// the two after them are all data, and marks the words that hold one in
/// `markedWords`, whose words for them are clear.
BlockFacts findOpeningWordsWithAvx2(const char* bytes, std::size_t words, std::string_view code, const Openings& found);
