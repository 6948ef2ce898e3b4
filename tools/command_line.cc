#include "tools/command_line.h"

#include <cstring>

CommandLineReader::CommandLineReader(
    int argumentCount, char** arguments, const char* shortOptions, const option* longOptions)
    : argumentCount(argumentCount)
    , arguments(arguments)
    , longOptions(longOptions)
{
    // "-" keeps the operands in their places among the options, so that the
    // command comes first whatever follows it; ":" tells a missing value from
    // an unknown option; and no message of getopt's own in English.
    std::strcpy(this->shortOptions, "-:");
    std::strncat(this->shortOptions, shortOptions, sizeof this->shortOptions - 3);
    opterr = 0;
    // 0, not 1, starts glibc's getopt afresh: with 1 it goes on inside a
    // cluster of letters where the line read before stopped ("-xy" leaves
    // "y"), which a process that reads more than one line, as the tests do,
    // would take for the next line's first option.
    optind = 0;
}

bool CommandLineReader::next(CommandLineItem& item)
{
    item = CommandLineItem{};
    if (operandsFrom < 0) {
        // Without permutation, the word getopt looks at is the one at
        // `optind`, also while it goes through a cluster of letters.
        int current = optind == 0 ? 1 : optind;
        int found = getopt_long(argumentCount, arguments, shortOptions, longOptions, nullptr);
        if (found != -1) {
            item.argument = current < argumentCount ? arguments[current] : "";
            if (found == 1) {
                item.kind = CommandLineItem::Kind::operand;
                item.value = optarg;
            } else if (found == '?') {
                item.kind = CommandLineItem::Kind::unknown;
            } else if (found == ':') {
                item.kind = CommandLineItem::Kind::missingValue;
                item.option = optopt;
            } else {
                item.kind = CommandLineItem::Kind::option;
                item.option = found;
                item.value = optarg ? optarg : "";
            }
            return true;
        }
        operandsFrom = optind;
    }
    if (operandsFrom >= argumentCount)
        return false;
    item.kind = CommandLineItem::Kind::operand;
    item.argument = item.value = arguments[operandsFrom++];
    return true;
}
