/*
 * Runs one search from the program's arguments. `findMain` gives `runFind` to `programMain`, and
 * `runFind` gives `answerSearch` to `answerTrapped`, so that making the words, reading the limit
 * and listing the records all happen under the trap.
 */
#include "finder/find_entry.h"

#include "console/console_writer.h"
#include "finder/find_records.h"
#include "finder/search_words.h"
#include "lister/trap.h"
#include "lister/usage.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

void answerSearch(
    std::span<const char* const> arguments, std::string_view root, ConsoleWriter& writer, OpenFiles& files)
{
    // The words are made here, under the trap: many of them may find no
    // memory.
    std::vector<std::string> words = searchWordsOf(arguments);
    if (words.empty()) {
        writer.writeText("DIGITARE: CERCA PAROLA... (gli articoli con tutte le parole)");
        writer.endLine();
        return;
    }
    findRecords(writer, files, words, findLimitOf(std::getenv("TOVLA_FIND_LIMIT")), root);
    writeTrailerLine(writer);
}

} // namespace

std::uint64_t findLimitOf(const char* value)
{
    if (value == nullptr)
        return defaultFindLimit;
    const char* end = value + std::strlen(value);
    if (value == end || *value < '0' || *value > '9')
        return defaultFindLimit;
    std::uint64_t limit = 0;
    std::from_chars_result read = std::from_chars(value, end, limit);
    // `10x` stops the reading at the x, a number too large for 64 bits sets `ec`, and 0 would list
    // nothing: each gives the default.
    if (read.ec != std::errc() || read.ptr != end || limit == 0)
        return defaultFindLimit;
    return limit;
}

void runFind(std::span<const char* const> arguments, std::string_view root, ConsoleWriter& writer)
{
    // The lambda captures nothing and ignores its first parameter; what the search needs comes in
    // through the others.
    Answer answer{[](void*, std::span<const char* const> arguments, std::string_view root, ConsoleWriter& writer,
                      OpenFiles& files) { answerSearch(arguments, root, writer, files); }};
    answerTrapped("tovla-find", answer, arguments, root, writer);
}

int findMain(int argumentCount, const char* const* arguments)
{
    return programMain(argumentCount, arguments, runFind);
}
