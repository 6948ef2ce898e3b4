/*
 * Checks the small rules a session is built from, each by direct calls on tables of input and
 * expected result. Input is covered by splitting bytes into lines and taking telnet commands out,
 * output by the conversion for each kind of host. The rest covers quit words, callsigns, the
 * greeting, settings lines and times. The line, telnet and output converters keep state between
 * calls, so each case starts with a new object.
 */
#include "session/host_output.h"
#include "session/line_input.h"
#include "session/session_log.h"
#include "session/session_options.h"
#include "session/session_words.h"

#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// The lines that `bytes` give, each with "+" behind it when it was cut;
// the bytes after the last line end are left waiting.
std::vector<std::string> linesOf(const std::string& bytes)
{
    // Keeps its state from byte to byte, which is how a CR LF pair can count as one end.
    LineInput input;
    std::vector<std::string> lines;
    for (char byte : bytes) {
        // `take` is true on the byte that ends a line. The line and its cut mark are copied at
        // once, before the next byte goes in.
        if (input.take(byte))
            lines.push_back(std::string(input.line()) + (input.wasCut() ? "+" : ""));
    }
    return lines;
}

struct LineCase {
    std::string bytes;
    std::vector<std::string> lines;
};

// Exactly as long as a request may be, so one more byte is the first that gets cut. It must stay
// above `lineCases`, which uses it while being initialized.
const std::string longest(longestRequest, 'x');

// CR, LF, CR LF and CR NUL each end one line, but LF CR ends two, so `dir\n\rqua\r` has an empty
// line in the middle. A NUL elsewhere is data. What goes past the limit is dropped up to the next
// end, and the line after it is whole again. Literals with a NUL inside need the `s` suffix, or
// they would stop there.
const LineCase lineCases[] = {
    {"", {}},
    {"dir", {}},
    {"dir\r", {"dir"}},
    {"dir\n", {"dir"}},
    {"dir\r\nqua\r\n", {"dir", "qua"}},
    {"dir\r\0qua\r\0"s, {"dir", "qua"}},
    {"dir\rqua\r", {"dir", "qua"}},
    {"dir\n\rqua\r", {"dir", "", "qua"}},
    {"\r\n\r\n", {"", ""}},
    {"\r\n\n", {"", ""}},
    {"a\0b\r\n"s, {"a\0b"s}},
    {"\xFF\x08\x7F\r\n", {"\xFF\x08\x7F"}},
    {longest + "\r\n", {longest}},
    {longest + "y\r\nnext\r\n", {longest + "+", "next"}},
    {longest + std::string(10000, 'z') + "\rnext\n", {longest + "+", "next"}},
};

TEST(SessionRules, LinesEndAtEachEndAndAreCut)
{
    for (const LineCase& lineCase : lineCases) {
        std::vector<std::string> lines = linesOf(lineCase.bytes);
        // The sizes must agree before the loop uses one index for both lists.
        ASSERT_EQ(lineCase.lines.size(), lines.size()) << "bytes: " << lineCase.bytes.substr(0, 40);
        for (std::size_t index = 0; index < lines.size(); ++index)
            EXPECT_TRUE(sameBytes(lineCase.lines[index], lines[index])) << "bytes: " << lineCase.bytes.substr(0, 40);
    }
}

struct BytesCase {
    std::string in;
    std::string out;
};

// A doubled FF is one data byte. A block from FF FA to FF F0 vanishes, and a doubled FF inside it
// does not end it. Literals are split where a letter such as `b` follows, since a hexadecimal
// escape would take it in as a digit.
const BytesCase telnetCases[] = {
    {"dir\r\n", "dir\r\n"},
    {"\xFF\xFB\x01\xFF\xFD\x03" "dir", "dir"},
    {"a\xFF\xFF" "b", "a\xFF" "b"},
    {"\xFF\xFA\x18\x00VT100\xFF\xF0q"s, "q"},
    {"\xFF\xFA\x18\xFF\xFF\xFF\xF0" "q", "q"},
    {"\xFF\xF1" "a\xFF\xF4" "b", "ab"},
    {"\xFF", ""},
};

TEST(SessionRules, TelnetCommandsAreTakenOut)
{
    for (const BytesCase& telnetCase : telnetCases) {
        TelnetInput input;
        std::string data;
        // Holds a data byte only when `take` returns true; otherwise the input was part of a
        // command.
        char byte = 0;
        for (char in : telnetCase.in) {
            // `char` may be signed, and the cast makes `\xFF` 255 and not -1.
            if (input.take(static_cast<unsigned char>(in), byte))
                data += byte;
        }
        EXPECT_TRUE(sameBytes(telnetCase.out, data)) << "in: " << telnetCase.in;
    }
}

struct OutputCase {
    Host host;
    std::string in;
    std::string out;
};

// Bpq turns FF, 08 and 7F into blanks and lets the other bytes here through. Ax25 drops an LF
// right after a CR but keeps a lone one, so `a\nb\r\r\n` becomes `a\nb\r\r`. Telnet doubles each
// FF.
const OutputCase outputCases[] = {
    {Host::Bpq, "a\xFF" "b\r\n", "a b\r\n"},
    {Host::Bpq, "\x08\x7F\xFE\x80\x1B\t", "  \xFE\x80\x1B\t"},
    {Host::Bpq, "DIR\r\n\n", "DIR\r\n\n"},
    {Host::Ax25, "a\r\nb\r\n", "a\rb\r"},
    {Host::Ax25, "a\nb\r\r\n\xFF\x08", "a\nb\r\r\xFF\x08"},
    {Host::Telnet, "a\xFF" "b\r\n", "a\xFF\xFF" "b\r\n"},
    {Host::Telnet, "\xFF\xFF\x08", "\xFF\xFF\xFF\xFF\x08"},
};

TEST(SessionRules, HostOutputRules)
{
    for (const OutputCase& outputCase : outputCases) {
        // Whole, and one byte a call, which splits every CR LF.
        HostOutput whole(rowOf(outputCase.host));
        // Room for the worst case, in which each byte grows to the longest conversion. The string
        // is then shortened to the length that `convert` returns.
        std::string room(outputCase.in.size() * longestConvertedByte, '\0');
        room.resize(whole.convert(outputCase.in, room.data()));
        EXPECT_TRUE(sameBytes(outputCase.out, room)) << "in: " << outputCase.in;

        // The same object takes each byte, because it has to remember a CR from the call before to
        // know what to do with an LF.
        HostOutput piecewise(rowOf(outputCase.host));
        std::string pieces;
        for (char byte : outputCase.in) {
            char out[longestConvertedByte];
            pieces.append(out, piecewise.convert(std::string_view(&byte, 1), out));
        }
        EXPECT_TRUE(sameBytes(outputCase.out, pieces)) << "in, a byte at a time: " << outputCase.in;
    }
}

TEST(SessionRules, WordsOfTheUser)
{
    // Case does not matter, nor do blanks or a tab around the word, but a control byte such as
    // `\x01` makes it another word.
    for (const char* quit : {"B", "b", "BYE", "bye", "Q", "quit", "Fine", " q ", "\tBYE"})
        EXPECT_TRUE(isQuitWord(quit)) << quit;
    for (const char* other : {"", "BB", "BYEE", "B Q", "DIR", "QUA", "fin", "Q\x01"})
        EXPECT_FALSE(isQuitWord(other)) << other;
    // The line must start with the asterisks: one blank in front and it is no longer taken for a
    // disconnect.
    EXPECT_TRUE(isDisconnectLine("*** Disconnected from Stream 1"));
    EXPECT_TRUE(isDisconnectLine("*** Disconnected from Stream 12"));
    EXPECT_FALSE(isDisconnectLine(" *** Disconnected from Stream 1"));
    EXPECT_FALSE(isDisconnectLine("*** Connected to TOVLA"));
}

// An empty `call` means that the text is refused.
struct CallCase {
    std::string text;
    std::string call;
};

// Blanks around the call are dropped and letters made upper case. The number after the dash runs
// from 0 to 15 without a leading zero, so `-07` and `-16` are refused. Digits alone are no
// callsign.
const CallCase callCases[] = {
    {"N0CALL-7", "N0CALL-7"},
    {"n0call", "N0CALL"},
    {" IK0USR-15 ", "IK0USR-15"},
    {"IK0USR-0", "IK0USR-0"},
    {"IK0USR-16", ""},
    {"IK0USR-07", ""},
    {"IK0USR--5", ""},
    {"IK0USR-", ""},
    {"IK0USR-1-2", ""},
    {"NOCALLS", ""},
    {"ABCDEFG1", ""},
    {"123456", ""},
    {"", ""},
    {"$(touch F)", ""},
    {"IK0 USR", ""},
    {"IK0USR\x1B", ""},
    {"*** Disconnected from Stream 1", ""},
};

TEST(SessionRules, CallsignsAreChecked)
{
    for (const CallCase& callCase : callCases)
        EXPECT_EQ(callCase.call, checkedCallsign(callCase.text)) << "text: " << callCase.text;
}

TEST(SessionRules, GreetingNamesEveryCodeAndQuitWord)
{
    std::string greeting = greetingText();
    // The codes and the words are each looked for as one piece, so their order and spacing count
    // too.
    for (const char* part : {"DIR QUA VER FIL VUS VAR LEG", "B, BYE, Q, QUIT o FINE"})
        EXPECT_NE(std::string::npos, greeting.find(part)) << greeting;
    EXPECT_TRUE(greeting.ends_with("\r\n"));
}

// An optional without a value means that none of the lines set that name.
struct SettingCase {
    std::vector<std::string> lines;
    std::optional<std::string> root;
    std::optional<std::string> log;
};

// The lines are never run: `$(touch /tmp/ran)` is plain text that ends at its first blank, leaving
// `$(touch`. The last of two assignments holds, and names must match in full and in case.
const SettingCase settingCases[] = {
    {{"TOVLA_ROOT=/srv/bbs"}, "/srv/bbs", std::nullopt},
    {{"  export TOVLA_ROOT='/srv/a b' # index", "TOVLA_LOG=\"/var/log/x y\""}, "/srv/a b", "/var/log/x y"},
    {{"TOVLA_ROOT=/srv/bbs # index"}, "/srv/bbs", std::nullopt},
    {{"TOVLA_LOG="}, std::nullopt, ""},
    {{"TOVLA_ROOT=/a", "TOVLA_ROOT=/b"}, "/b", std::nullopt},
    {{"TOVLA_ROOT=$(touch /tmp/ran)"}, "$(touch", std::nullopt},
    {{"TOVLA_ROOT=`id`/x"}, "`id`/x", std::nullopt},
    {{"# TOVLA_ROOT=/a", "exportTOVLA_ROOT=/b", "TOVLA_ROOTX=/c", "tovla_root=/d", "TOVLA_IMPORT=/e"},
        std::nullopt, std::nullopt},
    {{"TOVLA_ROOT='/unclosed"}, "/unclosed", std::nullopt},
};

TEST(SessionRules, SettingsAreReadAsData)
{
    for (const SettingCase& settingCase : settingCases) {
        // All lines of a case go into one object, as from one file, so a later line can replace an
        // earlier value.
        SessionSettings settings;
        for (const std::string& line : settingCase.lines)
            takeSetting(line, settings);
        EXPECT_EQ(settingCase.root, settings.root) << settingCase.lines.front();
        EXPECT_EQ(settingCase.log, settings.log) << settingCase.lines.front();
    }
}

TEST(SessionRules, TimesAndOptions)
{
    using std::chrono::milliseconds;
    EXPECT_EQ(milliseconds(2000), secondsNamed("2"));
    EXPECT_EQ(milliseconds(250), secondsNamed("0.25"));
    EXPECT_EQ(milliseconds(1500), secondsNamed("1.5"));
    EXPECT_EQ(milliseconds(0), secondsNamed("0"));
    // A whole day is the longest time accepted; 86400.001 is refused. So are a sign, an exponent,
    // a comma and four decimals.
    EXPECT_EQ(milliseconds(86400000), secondsNamed("86400"));
    for (const char* wrong : {"", "-1", "1.", ".5", "1.2345", "1e3", "86400.001", "x", "1,5", " 1", "+1"})
        EXPECT_FALSE(secondsNamed(wrong).has_value()) << wrong;

    SessionOptions options;
    const char* given[] = {"--call", "IK0USR-1", "--host=ax25", "--idle", "0.5", "--linger=0", "--settings", "/x"};
    EXPECT_EQ("", readSessionOptions(given, options));
    EXPECT_EQ("IK0USR-1", options.call);
    EXPECT_EQ(Host::Ax25, options.host);
    EXPECT_EQ(milliseconds(500), options.idleTime);
    EXPECT_EQ(milliseconds(0), options.lingerTime);
    // No session time was given, so the default of one hour must still be there.
    EXPECT_EQ(std::chrono::hours(1), options.sessionTime);
    EXPECT_EQ("/x", options.settingsPath);

    for (std::vector<const char*> wrong : std::vector<std::vector<const char*>>{
             {"--host", "kiss"}, {"--host"}, {"--idle", "soon"}, {"--call"}, {"--call", "X", "--call-line"}, {"-x"},
             {"dir"}, {"--call-line=1"}}) {
        // A separate object for each refusal, whose contents are not examined; only that some
        // message comes back counts here.
        SessionOptions ignored;
        EXPECT_NE("", readSessionOptions(wrong, ignored)) << wrong.front();
    }
}

} // namespace
