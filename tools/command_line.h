#pragma once

#include <getopt.h>

#include <string_view>

/// One thing a tool's command line holds, in the order given.
struct CommandLineItem {
    enum class Kind {
        /// An option the tool knows, with its value if it takes one.
        option,
        /// A word that is no option: a command or a file.
        operand,
        /// An option the tool does not know, or one given a value it takes
        /// none of, or an abbreviation of more than one.
        unknown,
        /// An option that takes a value, at the end of the line.
        missingValue,
    };
    Kind kind = Kind::operand;
    /// The option's letter, or the value its long form gives.
    int option = 0;
    /// The argument as it was given, for the messages.
    std::string_view argument;
    /// The option's value, or the operand itself.
    std::string_view value;
};

/// Reads a command line with getopt_long(3), one item a call, in the order
/// given: `--name=VALUE`, `--name VALUE`, `-oVALUE`, `-o VALUE`, clustered
/// letters, unambiguous abbreviations of the long names, and `--`, after
/// which every word is an operand. `shortOptions` as getopt takes them,
/// without a leading `-`, `+` or `:`; `longOptions` ended by a row of
/// zeros. Yields false at the end of the line.
class CommandLineReader {
public:
    CommandLineReader(int argumentCount, char** arguments, const char* shortOptions, const option* longOptions);

    bool next(CommandLineItem& item);

private:
    int argumentCount;
    char** arguments;
    char shortOptions[64];
    const option* longOptions;
    /// Once getopt has come to `--`, the index of the next operand.
    int operandsFrom = -1;
};
