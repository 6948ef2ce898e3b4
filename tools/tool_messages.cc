#include "tools/tool_messages.h"

#include "text/ascii_text.h"

#include <cstdio>
#include <string>

void tellStandardError(std::string_view programName, std::string_view message)
{
    // What was written before comes first.
    std::fflush(stdout);
    std::string line = std::string(programName) + ": " + visibleText(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void tellRunError(std::string_view programName, const RunError& error)
{
    tellStandardError(programName, "errore " + std::to_string(error.errorNumber) + " " + error.reason);
}

std::string findingLine(std::string_view file, std::size_t line, bool error, std::string_view message)
{
    return visibleText(file) + ":" + std::to_string(line) + (error ? ": errore: " : ": avviso: ") + visibleText(message)
        + "\n";
}

void tellUsageError(std::string_view programName, std::string_view message)
{
    tellStandardError(programName, message);
    std::string hint = "Provare '" + std::string(programName) + " --help' per maggiori informazioni.\n";
    std::fwrite(hint.data(), 1, hint.size(), stderr);
}
