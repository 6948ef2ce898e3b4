#include "tools/tool_messages.h"

#include "text/ascii_text.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <new>
#include <string>

namespace {

int outputError = 0;

} // namespace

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

void printOutput(std::string_view text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && outputError == 0)
        outputError = errno != 0 ? errno : EIO;
}

bool standardOutputFailed()
{
    return outputError != 0 || std::ferror(stdout);
}

int standardOutputError()
{
    if (std::fflush(stdout) != 0 && outputError == 0)
        outputError = errno != 0 ? errno : EIO;
    if (outputError == 0 && std::ferror(stdout))
        outputError = EIO;
    return outputError;
}

int runTool(std::string_view programName, int (*run)(int argumentCount, char** arguments), int argumentCount,
    char** arguments)
{
    std::signal(SIGPIPE, SIG_IGN);
    int exitStatus = 2;
    try {
        exitStatus = run(argumentCount, arguments);
    } catch (const RunError& error) {
        tellRunError(programName, error);
        exitStatus = 2;
    } catch (const std::bad_alloc&) {
        tellStandardError(programName, "memoria esaurita");
        return 2;
    }
    if (int systemError = standardOutputError()) {
        tellRunError(programName, systemFailure(FailedCall::WriteOutput, systemError, "", 0));
        return 2;
    }
    return exitStatus;
}
