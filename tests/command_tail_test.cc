/*
 * Checks how a raw command tail becomes a request and its last word: each tail goes through
 * readCommandTail, and lastWord then works on that result, already in capitals and cut.
 */
#include "lister/command_tail.h"

#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

struct TailCase {
    std::string tail;
    std::string request;
    std::string word;
};

// Only a blank parts words, so a tab stays inside one, and "DIR " ends in an empty word. CR and
// NUL end the tail.
const TailCase tailCases[] = {
    {"", "", ""},
    {"   ", "", ""},
    {" vus", "VUS", "VUS"},
    {"  dir", "DIR", "DIR"},
    {"Dir", "DIR", "DIR"},
    {"DIR ", "DIR ", ""},
    {"FOO BAR VER", "FOO BAR VER", "VER"},
    {"X  DIR", "X  DIR", "DIR"},
    {"X\tDIR", "X\tDIR", "X\tDIR"},
    {"\tDIR", "\tDIR", "\tDIR"},
    {"\t DIR", "\t DIR", "DIR"},
    {"DIR\rQUA", "DIR", "DIR"},
    {"DIR\0QUA"s, "DIR", "DIR"},
    {" \rDIR", "", ""},
    {"\xE0\x85z{`", "\xE0\x85Z{`", "\xE0\x85Z{`"},
    {"azAZ09@[", "AZAZ09@[", "AZAZ09@["},
};

TEST(CommandTail, RequestTextAndLastWord)
{
    for (const TailCase& tailCase : tailCases) {
        std::string request = readCommandTail(tailCase.tail);
        EXPECT_TRUE(sameBytes(tailCase.request, request)) << "tail: " << tailCase.tail;
        EXPECT_TRUE(sameBytes(tailCase.word, std::string(lastWord(request)))) << "tail: " << tailCase.tail;
    }
}

TEST(CommandTail, ArgumentsAreJoinedBySingleBlanks)
{
    // The empty argument keeps its blank: two joining blanks and two of "  bar" make four.
    const char* arguments[] = {"foo", "", "  bar", "vus"};
    EXPECT_EQ("foo    bar vus", commandTailOf(arguments));
    EXPECT_EQ("foo", commandTailOf(std::span(arguments, 1)));
    EXPECT_EQ("", commandTailOf({}));
}

} // namespace
