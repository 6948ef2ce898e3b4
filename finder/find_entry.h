#pragma once

#include <cstdint>
#include <span>
#include <string_view>

struct ConsoleWriter;

/// The most records a search lists when `TOVLA_FIND_LIMIT` says nothing
/// that can be used.
inline constexpr std::uint64_t defaultFindLimit = 100;

/// The most records a search lists, from the value of `TOVLA_FIND_LIMIT`
/// (null when it is not set): a whole number of 1 or more in decimal
/// digits, nothing else; any other value gives `defaultFindLimit`.
std::uint64_t findLimitOf(const char* value);

/// Answers one search for the words in `arguments` (those after the
/// program's name) in the article index under `root`: the usage line when
/// there is no word, otherwise the records found, closed by the trailer.
/// Every failure is trapped here; the function always returns, and the
/// process ends with 0.
void runFind(std::span<const char* const> arguments, std::string_view root, ConsoleWriter& writer);

/// What the program's `main` does, as tovla's does, for `runFind`.
int findMain(int argumentCount, const char* const* arguments);
