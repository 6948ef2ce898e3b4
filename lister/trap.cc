#include "lister/trap.h"

#include "console/console_writer.h"
#include "console/key_prompt.h"
#include "console/run_error.h"
#include "console/system_calls.h"
#include "lister/fatal_report.h"
#include "reader/index_file.h"
#include "text/ascii_text.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <new>
#include <optional>
#include <utility>

namespace {

// Runs `step` and yields the `RunError` that ended it early, if one did.
// Memory can run out in any allocation of a string, where no number of our
// own is at hand. The reason is short enough to be kept inside the string
// itself, so making it cannot fail for want of memory too.
template <typename Step>
std::optional<RunError> failureOf(const Step& step)
{
    try {
        step();
    } catch (RunError& raised) {
        return std::move(raised);
    } catch (const std::bad_alloc&) {
        return RunError{RunError::outOfStringSpace, "senza memoria", callerAddress()};
    }
    return std::nullopt;
}

// Runs the request with the trap armed; yields the `RunError` that ended it
// early, if one did. Whatever was printed has reached the output when this
// returns, so a failing write is trapped like any other failure.
std::optional<RunError> runTrapped(Answer answer, std::span<const char* const> arguments, std::string_view root,
    ConsoleWriter& writer, OpenFiles& files)
{
    std::optional<RunError> error
        = failureOf([&] { answer.action(answer.context, arguments, root, writer, files); });
    // The earlier bytes may fail to be written: had they gone out at once,
    // that failure would have come first.
    std::optional<RunError> flushError = failureOf([&] { writer.flush(); });
    return flushError ? std::move(flushError) : std::move(error);
}

// One line on standard error for every failure that ends the run, so that
// whoever runs the board can tell what happened from a quiet exit. It is put
// together in place, as it may have to tell that memory has run out; a
// reason too long for it is cut.
void tellStandardError(std::string_view programName, int errorNumber, std::string_view reason)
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
    char* numberEnd = std::to_chars(number, number + sizeof number, errorNumber).ptr;

    append(programName);
    append(": errore ");
    append(std::string_view(number, static_cast<std::size_t>(numberEnd - number)));
    if (!reason.empty()) {
        append(" ");
        // A path from outside may hold any byte: its control bytes are
        // shown, so that the failure stays on one line.
        size += writeVisibleText(reason, line + size, sizeof line - 1 - size);
    }
    line[size++] = '\n';
    // Nothing is left to do if even this cannot be written.
    writeAll(STDERR_FILENO, line, size);
}

void tellStandardError(std::string_view programName, const RunError& error)
{
    tellStandardError(programName, error.errorNumber, error.reason);
}

bool indexIsMissing(const RunError& error)
{
    return error.errorNumber == RunError::fileNotFound || error.errorNumber == RunError::pathNotFound;
}

} // namespace

void answerTrapped(std::string_view programName, Answer answer, std::span<const char* const> arguments,
    std::string_view root, ConsoleWriter& writer)
{
    // Start-up: without memory for the output buffer nothing can be printed
    // the usual way, and the request is not even looked at.
    if (!writer.hasBuffer()) {
        tellStandardError(programName, RunError::outOfBufferMemory, "all'avvio: memoria esaurita");
        writeOutOfMemoryReport(callerAddress(), writer.outputDescriptor);
        return;
    }

    OpenFiles files;
    std::optional<RunError> error = runTrapped(answer, arguments, root, writer, files);

    // From here to the end the run is in handler mode: a failure is not
    // trapped again but ends the run with the fatal report.
    std::optional<RunError> fatal = failureOf([&] {
        // The trap: every failure that ends the run is told on standard
        // error; a missing index or directory also on standard output, as
        // the one line of the answer.
        if (error)
            tellStandardError(programName, *error);
        if (error && indexIsMissing(*error)) {
            writer.writeText("Non trovo \\FBB\\BIN\\Tovla.DAT");
            writer.endLine();
            writer.flush();
        }
        // The end of the run: every file still open is closed.
        closeIndexFile(files);
    });
    if (fatal) {
        tellStandardError(programName, *fatal);
        writeFatalReport(*fatal, writer.outputDescriptor);
        // The report's own end closes what is left; a second failure there
        // has nowhere left to be told.
        failureOf([&] { closeIndexFile(files); });
        promptForKey(STDIN_FILENO, writer.outputDescriptor);
    }
    writer.finish();
}

int programMain(int argumentCount, const char* const* arguments,
    void (*run)(std::span<const char* const> arguments, std::string_view root, ConsoleWriter& writer))
{
    // A reader that goes away, or a file grown to its size limit, is a write
    // failure like any other, not a reason to die: the run still ends the
    // way it always ends.
    prepareProcess();

    // Nothing here may fail before the trap is armed: the arguments are only
    // looked at, and the writer tells a missing buffer without throwing.
    std::span<const char* const> all(arguments, argumentCount > 0 ? static_cast<std::size_t>(argumentCount) : 0);
    const char* root = std::getenv("TOVLA_ROOT");
    ConsoleWriter writer(STDOUT_FILENO, outputModeOf(STDOUT_FILENO));
    run(all.empty() ? all : all.subspan(1), root ? root : "", writer);
    return 0;
}
