#include "tools/tool_messages.h"

#include "console/system_calls.h"
#include "text/ascii_text.h"
#include "text/record_text.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>

namespace {

int outputError = 0;

// Outside text as the messages show it, so that what it holds can be seen
// and it stays on its line: a control byte, a byte that is not UTF-8 and a
// blank that looks like none (the no-break spaces, the thin and wide ones,
// the byte-order mark) as a backslash, an x and the two digits of each byte.
std::string shownText(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    auto showBytes = [&](std::string_view bytes) {
        for (char byte : bytes)
            shown.append("\\x").append(hexDigits(static_cast<unsigned char>(byte)));
    };
    for (std::size_t index = 0; index < text.size();) {
        auto byte = static_cast<unsigned char>(text[index]);
        if (byte < 0x80) {
            if (isControlByte(byte))
                showBytes(text.substr(index, 1));
            else
                shown += text[index];
            ++index;
            continue;
        }
        std::size_t length = utf8SequenceLength(text.substr(index));
        if (length == 0) {
            showBytes(text.substr(index, 1));
            ++index;
            continue;
        }
        std::string_view sequence = text.substr(index, length);
        bool invisible = sequence == "\xC2\xA0" || sequence == "\xE2\x80\xAF" || sequence == "\xEF\xBB\xBF"
            || (sequence.starts_with("\xE2\x80") && static_cast<unsigned char>(sequence[2]) <= 0x8B)
            || (sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2
                && static_cast<unsigned char>(sequence[1]) < 0xA0);
        if (invisible)
            showBytes(sequence);
        else
            shown += sequence;
        index += length;
    }
    return shown;
}

} // namespace

void tellStandardError(std::string_view programName, std::string_view message)
{
    // What was written before comes first.
    std::fflush(stdout);
    std::string line = std::string(programName) + ": " + shownText(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void tellRunError(std::string_view programName, const RunError& error)
{
    tellStandardError(programName, "errore " + std::to_string(error.errorNumber) + " " + error.reason);
}

std::string findingLine(std::string_view file, std::size_t line, bool error, std::string_view message)
{
    return shownText(file) + ":" + std::to_string(line) + (error ? ": errore: " : ": avviso: ") + shownText(message)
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
    // A reader that goes away, or a file grown to the limit of its size, is
    // a failing write like any other, told with status 2, not a reason to die.
    prepareProcess();
    arguments = argumentsInUtf8(argumentCount, arguments);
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
