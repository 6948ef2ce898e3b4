#pragma once

#include <span>
#include <string>
#include <string_view>

/// The command tail the way the board hands it over: the arguments after the
/// program name, joined by single blanks in their order.
std::string commandTailOf(std::span<const char* const> arguments);

/// The request text: the tail without its leading blanks, cut at its first
/// CR or NUL, with the letters a to z upper-cased and every other byte kept.
std::string readCommandTail(std::string_view commandTail);

/// The request word: what follows the last blank of the request text (empty
/// when the text ends in a blank), or the whole text when it has no blank.
std::string_view lastWord(std::string_view requestText);
