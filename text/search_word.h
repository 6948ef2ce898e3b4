#pragma once

#include <string_view>

/// The word that opens a search, in any case, on every road to the board's
/// programs: the words after it go to tovla-find.
inline constexpr std::string_view searchWord = "CERCA";
