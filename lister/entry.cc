#include "lister/entry.h"

#include "console/console_writer.h"
#include "console/key_prompt.h"
#include "console/run_error.h"
#include "lister/category_table.h"
#include "lister/fatal_report.h"
#include "lister/command_tail.h"
#include "lister/index_file.h"
#include "lister/list_category.h"
#include "lister/usage.h"

#include <unistd.h>

#include <optional>
#include <string>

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

// Runs the request with the trap armed; yields the `RunError` that ended it
// early, if one did. Whatever was printed has reached the output when this
// returns, so a failing write is trapped like any other failure.
std::optional<RunError> runTrapped(std::string_view commandTail, std::string_view root, ConsoleWriter& writer,
    OpenFiles& files)
{
    try {
        answerRequest(commandTail, root, writer, files);
        writer.flush();
        return std::nullopt;
    } catch (const RunError& error) {
        try {
            writer.flush();
        } catch (const RunError& writeError) {
            // The earlier bytes could not be written: had they gone out at
            // once, this failure would have come first.
            return writeError;
        }
        return error;
    }
}

void tellStandardError(const RunError& error)
{
    std::string diagnostic = "tovla: errore " + std::to_string(error.errorNumber);
    if (!error.reason.empty())
        diagnostic += " " + error.reason;
    diagnostic += "\n";
    // Nothing is left to do if even this cannot be written.
    [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, diagnostic.data(), diagnostic.size());
}

} // namespace

void runTovla(std::string_view commandTail, std::string_view root, ConsoleWriter& writer)
{
    OpenFiles files;
    std::optional<RunError> error = runTrapped(commandTail, root, writer, files);

    // From here to the end the run is in handler mode: a failure is not
    // trapped again but ends the run with the fatal report.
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
        closeIndexFile(files);
    } catch (const RunError& fatal) {
        tellStandardError(fatal);
        writeFatalReport(fatal);
        promptForKey(STDIN_FILENO, STDOUT_FILENO);
    }
    writer.finish();
}
