/*
 * Joins arguments into one string, a blank between two; `appendQuoted` adds each one, in quotes
 * only where needed.
 */
#include "console/windows_command_line.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

void appendQuoted(std::string& line, std::string_view argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
        line += argument;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (char byte : argument) {
        if (byte == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped;
        // elsewhere they stand for themselves.
        line.append(byte == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        line += byte;
    }
    // These backslashes stand right before the closing quote, so they are doubled, or it would be
    // read as an escaped quote: `a b\` becomes `"a b\\"`.
    line.append(backslashes * 2, '\\');
    line += '"';
}

} // namespace

std::string windowsCommandLine(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments) {
        // An empty argument still adds `""`, so the line is empty only before the first.
        if (!line.empty())
            line += ' ';
        appendQuoted(line, argument);
    }
    return line;
}
