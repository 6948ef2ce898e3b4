#include "lister/entry.h"

#include "console/console_writer.h"
#include "console/key_prompt.h"
#include "console/run_error.h"
#include "console/system_calls.h"
#include "lister/category_table.h"
#include "lister/command_tail.h"
#include "lister/fatal_report.h"
#include "lister/index_file.h"
#include "lister/list_category.h"
#include "lister/usage.h"

#include <unistd.h>

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <utility>

namespace {

void answerRequest(std::string_view commandTail, std::string_view root, ConsoleWriter& writer, OpenFiles& files)
{
    std::string request = readCommandTail(commandTail);
    if (request.empty())
        return showUsage(writer);

    std::string_view word = lastWord(request);
    for (const Category& category : CategoryTable) {
        if (word == category.code) {
            listCategory(writer, files, category.code, root);
            writeTrailerLine(writer);
            return;
        }
    }
    showUsage(writer);
}

// Memory can run out in any allocation of a string, where no number of our
// own is at hand. The reason is short enough to be kept inside the string
// itself, so making it cannot fail for want of memory too.
RunError outOfStringSpace(std::uintptr_t address)
{
    return RunError{14, "senza memoria", address};
}

// Runs the request with the trap armed; yields the `RunError` that ended it
// early, if one did. Whatever was printed has reached the output when this
// returns, so a failing write is trapped like any other failure.
std::optional<RunError> runTrapped(
    std::string_view commandTail, std::string_view root, ConsoleWriter& writer, OpenFiles& files)
{
    std::optional<RunError> error;
    try {
        answerRequest(commandTail, root, writer, files);
    } catch (RunError& raised) {
        error = std::move(raised);
    } catch (const std::bad_alloc&) {
        error = outOfStringSpace(callerAddress());
    }
    // The earlier bytes may fail to be written: had they gone out at once,
    // that failure would have come first.
    try {
        writer.flush();
    } catch (RunError& writeError) {
        return std::move(writeError);
    } catch (const std::bad_alloc&) {
        return outOfStringSpace(callerAddress());
    }
    return error;
}

// One line on standard error for every failure that ends the run, so that
// whoever runs the board can tell what happened from a quiet exit. It is put
// together in place, as it may have to tell that memory has run out; a
// reason too long for it is cut.
void tellStandardError(int errorNumber, std::string_view reason)
{
    char line[8192];
    std::size_t size = 0;
    auto append = [&](std::string_view text) {
        std::size_t room = sizeof line - 1 - size;
        std::size_t taken = text.size() < room ? text.size() : room;
        text.copy(line + size, taken);
        size += taken;
    };
    char number[12];
    std::size_t start = sizeof number;
    unsigned value = errorNumber < 0 ? 0 : static_cast<unsigned>(errorNumber);
    do {
        number[--start] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && start > 0);

    append("tovla: errore ");
    append(std::string_view(number + start, sizeof number - start));
    if (!reason.empty()) {
        append(" ");
        append(reason);
    }
    line[size++] = '\n';
    // Nothing is left to do if even this cannot be written.
    [[maybe_unused]] ssize_t ignored = systemCalls.write(STDERR_FILENO, line, size);
}

void tellStandardError(const RunError& error)
{
    tellStandardError(error.errorNumber, error.reason);
}

} // namespace

void runTovla(std::string_view commandTail, std::string_view root, ConsoleWriter& writer)
{
    // Start-up: without memory for the output buffer nothing can be printed
    // the usual way, and the request is not even looked at.
    if (!writer.hasBuffer()) {
        tellStandardError(7, "all'avvio: memoria esaurita");
        writeOutOfMemoryReport(callerAddress(), writer.outputDescriptor);
        return;
    }

    OpenFiles files;
    std::optional<RunError> error = runTrapped(commandTail, root, writer, files);

    // From here to the end the run is in handler mode: a failure is not
    // trapped again but ends the run with the fatal report.
    std::optional<RunError> fatal;
    try {
        // The trap: a missing index or directory is told on standard output;
        // every other failure ends the run with a line on standard error.
        if (error && (error->errorNumber == 53 || error->errorNumber == 76)) {
            writer.writeText("Non trovo \\FBB\\BIN\\Tovla.DAT");
            writer.endLine();
            writer.flush();
        } else if (error) {
            tellStandardError(*error);
        }
        // The end of the run: every file still open is closed.
        closeIndexFile(files);
    } catch (RunError& raised) {
        fatal = std::move(raised);
    } catch (const std::bad_alloc&) {
        fatal = outOfStringSpace(callerAddress());
    }
    if (fatal) {
        tellStandardError(*fatal);
        writeFatalReport(*fatal, writer.outputDescriptor);
        // The report's own end closes what is left; a second failure there
        // has nowhere left to be told.
        try {
            closeIndexFile(files);
        } catch (const RunError&) {
        } catch (const std::bad_alloc&) {
        }
        promptForKey(STDIN_FILENO, writer.outputDescriptor);
    }
    writer.finish();
}
