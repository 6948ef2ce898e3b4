/*
 * Turns the arguments into a request whose last word picks the topic to list; without a match the
 * usage screen answers. `tovlaMain` hands `runTovla` to `programMain`, and `runTovla` wraps
 * `answerRequest` for `answerTrapped`.
 */
#include "lister/entry.h"

#include "console/console_writer.h"
#include "text/category_table.h"
#include "lister/command_tail.h"
#include "lister/list_category.h"
#include "lister/trap.h"
#include "lister/usage.h"

#include <string>

namespace {

void answerRequest(
    std::span<const char* const> arguments, std::string_view root, ConsoleWriter& writer, OpenFiles& files)
{
    // The tail is put together here, under the trap: a long argument list
    // may find no memory for it.
    std::string request = readCommandTail(commandTailOf(arguments));
    if (request.empty())
        return showUsage(writer);

    // A view into `request`, which lives until the answer is done.
    std::string_view word = lastWord(request);
    for (const Category& category : CategoryTable) {
        // The request is upper-cased already, so "help dir" matches DIR; a longer word such as
        // "DIRX" does not.
        if (word == category.code) {
            listCategory(writer, files, category.code, root);
            writeTrailerLine(writer);
            return;
        }
    }
    showUsage(writer);
}

} // namespace

void runTovla(std::span<const char* const> arguments, std::string_view root, ConsoleWriter& writer)
{
    // The lambda captures nothing and ignores its first parameter, as everything `answerRequest`
    // needs comes in the others.
    Answer answer{[](void*, std::span<const char* const> arguments, std::string_view root, ConsoleWriter& writer,
                      OpenFiles& files) { answerRequest(arguments, root, writer, files); }};
    answerTrapped("tovla", answer, arguments, root, writer);
}

int tovlaMain(int argumentCount, const char* const* arguments)
{
    return programMain(argumentCount, arguments, runTovla);
}
