/*
 * Checks three pieces of text handling against results written out by hand: quoting arguments into
 * one Windows command line, doubling the `$` and `%` marks, and reading installed paths from a
 * block of `NAME=value` lines. Each test calls its function directly and starts no program. The
 * tests share no changing state, so their order does not matter.
 */
#include "board/pg/pg_run.h"
#include "console/windows_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each command line as the C runtime's start-up splits it back into the
// arguments given.
struct CommandLineCase {
    std::vector<std::string> arguments;
    std::string line;
};

const CommandLineCase commandLineCases[] = {
    {{"C:\\FBB\\PG32\\tovla.exe", "IK0USR-0", "0", "3584", "0", "vus"}, "C:\\FBB\\PG32\\tovla.exe IK0USR-0 0 3584 0 vus"},
    {{"C:\\Program Files\\Tovla\\tovla-find", "5/8"}, "\"C:\\Program Files\\Tovla\\tovla-find\" 5/8"},
    {{"p", ""}, "p \"\""},
    {{"p", "a  b"}, "p \"a  b\""},
    {{"p", "a\tb"}, "p \"a\tb\""},
    {{"p", "say \"hi\""}, "p \"say \\\"hi\\\"\""},
    {{"p", "\""}, "p \"\\\"\""},
    {{"p", "a\\b"}, "p a\\b"},
    {{"p", "a\\\\b c"}, "p \"a\\\\b c\""},
    {{"p", "end\\ "}, "p \"end\\ \""},
    {{"p", "end \\"}, "p \"end \\\\\""},
    {{"p", "a\\\"b"}, "p \"a\\\\\\\"b\""},
    {{"p", "$x", "100%", "*", "&|<>^"}, "p $x 100% * &|<>^"},
};

TEST(PgProgram, WindowsCommandLineKeepsEachArgumentWhole)
{
    for (const CommandLineCase& lineCase : commandLineCases)
        EXPECT_EQ(lineCase.line, windowsCommandLine(lineCase.arguments)) << lineCase.line;
}

TEST(PgProgram, EveryDollarAndPercentIsDoubled)
{
    EXPECT_EQ("", doubledMarks(""));
    EXPECT_EQ("$$c 100%% $$$$ %%%%\r\n", doubledMarks("$c 100% $$ %%\r\n"));
    // The lengths are given because a string built from the bare literal would end at the NUL.
    EXPECT_EQ(std::string("a\0$$b", 5), doubledMarks(std::string("a\0$b", 4)));
}

TEST(PgProgram, InstalledPlacesReplaceTheBuildsOwn)
{
    const PgPlaces defaults{"/usr/local/etc/default/tovla", "/usr/local/bin/tovla", "/var/log/tovla.log"};
    PgPlaces unwritten = placesFromText("@TOVLA_PG_PLACES@", defaults);
    EXPECT_EQ(defaults.configuration, unwritten.configuration);
    EXPECT_EQ(defaults.program, unwritten.program);
    PgPlaces written = placesFromText(
        "\nTOVLA_CONFIGURATION=/etc/opt/tovla/default/tovla\nTOVLA_INSTALLED_PROGRAM=/opt/tovla/bin/tovla\n\n", defaults);
    EXPECT_EQ("/etc/opt/tovla/default/tovla", written.configuration);
    EXPECT_EQ("/opt/tovla/bin/tovla", written.program);
    EXPECT_EQ(defaults.log, written.log);
    // A name with an empty value counts as not given, so the default stays.
    EXPECT_EQ(defaults.program, placesFromText("TOVLA_INSTALLED_PROGRAM=\nTOVLA_LOG=/x", defaults).program);
}

} // namespace
