/*
 * Checks the session's options, settings and log, first by direct calls and then through the built
 * program run by a shell. The option tests turn a filled `SessionOptions` into a short text with
 * `differences` and compare that text, or the refusal message, with the expected string. The log
 * tests write under a temporary root and read the lines back without time stamps, or catch what
 * goes to standard error and to the system log. The settings grammar tests give one table of lines
 * to both the C++ reader and the board's shell reader, which holds the two to the same answers.
 */
#include "session/session_log.h"
#include "session/session_options.h"

#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// What `options` sets apart from the defaults, field by field.
std::string differences(const SessionOptions& options)
{
    // The defaults come from a freshly built object and not from literals, so a field left alone
    // adds nothing, whatever its default is.
    const SessionOptions defaults;
    std::string shown;
    auto add = [&](const std::string& item) { shown += (shown.empty() ? "" : " ") + item; };
    // The cast drops any part below a millisecond. Half a second shows as `500ms` and two hours as
    // `7200000ms`.
    auto milliseconds = [](SessionClock::duration time) {
        return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(time).count()) + "ms";
    };
    // `call` is compared with no default: that it holds a value at all is the difference.
    if (options.call)
        add("call=" + *options.call);
    if (options.callLine)
        add("call-line");
    if (options.host != defaults.host)
        add("host=" + std::string(nameOf(options.host)));
    if (options.idleTime != defaults.idleTime)
        add("idle=" + milliseconds(options.idleTime));
    if (options.sessionTime != defaults.sessionTime)
        add("session=" + milliseconds(options.sessionTime));
    if (options.lingerTime != defaults.lingerTime)
        add("linger=" + milliseconds(options.lingerTime));
    if (options.writeTime != defaults.writeTime)
        add("write-timeout=" + milliseconds(options.writeTime));
    // The flag counts by itself, so `--rate=1200` shows as `rate=1200` although 1200 is also the
    // rate that stays when a setting is refused. With the comparison alone, an explicit default
    // would look like no option at all.
    if (options.rateGiven || options.rate != defaults.rate)
        add("rate=" + std::to_string(options.rate));
    // Either half is enough: the flag for an explicit value equal to the default, the comparison
    // for a value that differs from it.
    if (options.requestsGiven || options.requestsPerMinute != defaults.requestsPerMinute)
        add("requests=" + std::to_string(options.requestsPerMinute));
    if (options.settingsPath != defaults.settingsPath)
        add("settings=" + options.settingsPath);
    // Address and port show as a pair that depends on the address alone, so a port without an
    // address would not appear here.
    if (!options.listenAddress.empty())
        add("listen=" + options.listenAddress + " port=" + options.listenPort);
    if (options.connections != defaults.connections)
        add("connections=" + std::to_string(options.connections));
    // Descriptor 0 is a valid value, so the test is whether the optional holds one, not whether
    // the number is non-zero.
    if (options.socket)
        add("from-listener=" + std::to_string(*options.socket));
    if (options.help)
        add("help");
    if (options.version)
        add("version");
    return shown;
}

// These message endings take their limits from the program's own bounds, while the cases below use
// literal numbers such as 49 and 10000001 just outside them. Objects at namespace scope in one
// file are initialized in the order of their definitions, so the endings must stay above
// `commandLineCases`, which joins them into its strings.
const std::string badRate = " non è una velocità da " + std::to_string(rateBounds.lowest) + " a "
    + std::to_string(rateBounds.highest) + " bit/s";
const std::string badRequests = " non è un numero di richieste da " + std::to_string(requestBounds.lowest) + " a "
    + std::to_string(requestBounds.highest);

// The cases try both edges of the port range: 1 and 65535 are accepted, 0 and 65536 refused.
const std::string badListen = " non è INDIRIZZO:PORTA, con la porta da " + std::to_string(portBounds.lowest) + " a "
    + std::to_string(portBounds.highest);
const std::string badConnections = " non è un numero di collegamenti da " + std::to_string(connectionBounds.lowest)
    + " a " + std::to_string(connectionBounds.highest);

// A command line and what it gives: "=" and the options it sets, or the
// message that refuses it.
struct CommandLineCase {
    // The arguments as the user types them, without the program's name in front.
    std::vector<const char*> arguments;
    // The leading "=" keeps an accepted command line apart from a message: a lone "=" means
    // accepted with nothing changed.
    std::string gives;
};

// An option may be shortened while one name fits: `--call-l` is `--call-line`, but `--ca` and
// `--s` each fit two and are refused with both names. A full name wins over a longer one, so
// `--call` is not ambiguous. The argument after an option that wants a value is that value even
// with a dash in front, as in `--idle -5`. A repeated `--settings` keeps the last path. After `--`
// nothing more is accepted, not even `--help`. The rate 4294967296, which is 2 to the power 32,
// must be refused and not wrapped.
const std::vector<CommandLineCase> commandLineCases = {
    {{}, "="},
    {{"--"}, "="},
    {{"--call", "IK0USR-1"}, "=call=IK0USR-1"},
    {{"--call=IK0USR-1"}, "=call=IK0USR-1"},
    {{"--call-l"}, "=call-line"},
    {{"--host=ax25", "--idle", "0.5", "--linger=0"}, "=host=ax25 idle=500ms linger=0ms"},
    {{"--ho", "telnet", "--sess=7200", "--write", "5"}, "=host=telnet session=7200000ms write-timeout=5000ms"},
    {{"--rate", "300", "--requests=60"}, "=rate=300 requests=60"},
    {{"--rate=1200"}, "=rate=1200"},
    {{"--rate", "50"}, "=rate=50"},
    {{"--rat", "10000000", "--req", "1000"}, "=rate=10000000 requests=1000"},
    {{"--settings", "/x", "--settings=/y"}, "=settings=/y"},
    {{"-xy"}, "opzione sconosciuta: -xy"},
    {{"--he"}, "=help"},
    {{"--version", "--"}, "=version"},
    {{"--host", "kiss"}, "--host: \"kiss\" non è bpq, ax25 o telnet"},
    {{"--host"}, "--host vuole bpq, ax25 o telnet"},
    {{"--idl=soon"}, "--idle: \"soon\" non è un tempo in secondi"},
    {{"--idle", "-5"}, "--idle: \"-5\" non è un tempo in secondi"},
    {{"--session"}, "--session vuole un tempo in secondi"},
    {{"--call"}, "--call vuole il nominativo"},
    {{"--call", "X", "--call-line"}, "--call e --call-line non vanno insieme"},
    {{"--call-line=1"}, "--call-line non vuole un valore"},
    {{"--help=yes"}, "--help non vuole un valore"},
    {{"--ca=X"}, "opzione ambigua: --ca=X (--call, --call-line)"},
    {{"--s", "1"}, "opzione ambigua: --s (--session, --settings)"},
    {{"--rate"}, "--rate vuole una velocità in bit/s"},
    {{"--rate="}, "--rate: \"\"" + badRate},
    {{"--rate", "49"}, "--rate: \"49\"" + badRate},
    {{"--rate=10000001"}, "--rate: \"10000001\"" + badRate},
    {{"--rate=4294967296"}, "--rate: \"4294967296\"" + badRate},
    {{"--rate=1200.5"}, "--rate: \"1200.5\"" + badRate},
    {{"--rate=+1200"}, "--rate: \"+1200\"" + badRate},
    {{"--requests"}, "--requests vuole un numero di richieste"},
    {{"--requests=0"}, "--requests: \"0\"" + badRequests},
    {{"--requests", "1001"}, "--requests: \"1001\"" + badRequests},
    {{"-x"}, "opzione sconosciuta: -x"},
    {{"-"}, "opzione sconosciuta: -"},
    {{"dir"}, "opzione sconosciuta: dir"},
    {{"--colour"}, "opzione sconosciuta: --colour"},
    {{"--colour=no"}, "opzione sconosciuta: --colour=no"},
    {{"--rate", "1200", "x"}, "opzione sconosciuta: x"},
    {{"--", "--help"}, "opzione sconosciuta: --help"},
    {{"--listen", "127.0.0.1:8010", "--conn=3"}, "=listen=127.0.0.1 port=8010 connections=3"},
    {{"--listen=[::1]:65535"}, "=listen=[::1] port=65535"},
    {{"--listen", "0.0.0.0:1", "--from-listener=0"}, "=listen=0.0.0.0 port=1 from-listener=0"},
    {{"--listen", "8010"}, "--listen: \"8010\"" + badListen},
    {{"--listen", ":8010"}, "--listen: \":8010\"" + badListen},
    {{"--listen", "127.0.0.1:0"}, "--listen: \"127.0.0.1:0\"" + badListen},
    {{"--listen", "127.0.0.1:65536"}, "--listen: \"127.0.0.1:65536\"" + badListen},
    {{"--listen", "127.0.0.1:"}, "--listen: \"127.0.0.1:\"" + badListen},
    {{"--connections", "0"}, "--connections: \"0\"" + badConnections},
    {{"--connections=201"}, "--connections: \"201\"" + badConnections},
    {{"--connections", "200"}, "=connections=200"},
    {{"--from-listener=x"}, "--from-listener: \"x\" non è un descrittore"},
    {{"--l", "1"}, "opzione ambigua: --l (--linger, --listen)"},
};

// Each case compares one string, so an accepted line that should be refused fails as clearly as a
// wrong message does.
TEST(SessionOptions, CommandLines)
{
    for (const CommandLineCase& lineCase : commandLineCases) {
        std::string shown;
        // The arguments are joined only to name the case when it fails.
        for (const char* argument : lineCase.arguments)
            shown += " "s + argument;
        // A new object for each case, or options set by one command line would show up in the
        // next.
        SessionOptions options;
        std::string problem = readSessionOptions(lineCase.arguments, options);
        // An empty `problem` means accepted. After a refusal the options are not looked at, so the
        // test promises nothing about how much of them was filled in.
        EXPECT_EQ(lineCase.gives, problem.empty() ? "=" + differences(options) : problem) << shown;
    }
}

// One run of the command line followed by the settings, and the options that result from both.
struct SettingsCase {
    // No value means that the setting is absent, which brings no message; text that is present but
    // is no valid number brings one.
    std::optional<std::string> rate;
    std::optional<std::string> requests;
    std::vector<const char*> arguments;
    std::string gives;
    // The messages in the order they are returned, the rate's before the requests'.
    std::vector<std::string> problems;
};

// The command line is read first, because an option given there decides whether its setting is
// used at all.
TEST(SessionOptions, SettingsGiveWhatTheCommandLineDoesNot)
{
    // With 9600 in the settings and `--rate=300` on the command line, 300 holds. A bad setting
    // leaves the default in place and the message names it, as in "resta 1200". When the command
    // line gives both values, the bad settings "fast" and "many" bring no message.
    const SettingsCase cases[] = {
        {std::nullopt, std::nullopt, {}, "", {}},
        {"9600", "60", {}, "rate=9600 requests=60", {}},
        {"9600", std::nullopt, {"--rate=300"}, "rate=300", {}},
        {"300", "10", {"--requests=20"}, "rate=300 requests=20", {}},
        {"fast", "0", {}, "",
            {"TOVLA_RATE: \"fast\"" + badRate + "; resta 1200", "TOVLA_REQUESTS: \"0\"" + badRequests + "; resta 30"}},
        {"", std::nullopt, {}, "", {"TOVLA_RATE: \"\"" + badRate + "; resta 1200"}},
        {"fast", "many", {"--rate=300", "--requests=5"}, "rate=300 requests=5", {}},
    };
    for (const SettingsCase& settingsCase : cases) {
        SessionOptions options;
        // An assertion, since the settings would be laid over half-read options if the command
        // line itself were refused.
        ASSERT_EQ("", readSessionOptions(settingsCase.arguments, options));
        SessionSettings settings;
        settings.rate = settingsCase.rate;
        settings.requests = settingsCase.requests;
        // This call changes `options`, so it has to come before the comparison in the next
        // statement.
        EXPECT_EQ(settingsCase.problems, takeSessionSettings(settings, options)) << settingsCase.gives;
        EXPECT_EQ(settingsCase.gives, differences(options));
    }
}

TEST(SessionOptions, SettingsFileNamesTheSessionsValues)
{
    // One object takes all three lines, as when reading a file: each line fills its own field and
    // leaves the others. The lines cover a bare value, an `export` with single quotes and a
    // comment after the value.
    SessionSettings settings;
    for (const char* line : {"TOVLA_RATE=9600", "export TOVLA_REQUESTS='12'", "TOVLA_FIND_LIMIT=50 # at most"})
        takeSetting(line, settings);
    // The values are still text at this point; a field that was never set would compare unequal
    // and fail.
    EXPECT_EQ("9600", settings.rate);
    EXPECT_EQ("12", settings.requests);
    EXPECT_EQ("50", settings.findLimit);
}

// Each line of the log at `path` without its time stamp.
std::vector<std::string> logLinesWithoutTime(const std::string& path)
{
    std::istringstream log(readWholeFile(path));
    std::vector<std::string> lines;
    // The stamp ends at the first blank. A line with no blank is kept whole, because `npos + 1`
    // wraps round to 0.
    for (std::string line; std::getline(log, line);)
        lines.push_back(line.substr(line.find(' ') + 1));
    return lines;
}

// The log has two forms of `write`. The second argument, the user's bytes, goes between quotes
// with quotes, control bytes and bytes from 0x80 up written as `\xNN`. The message alone keeps its
// quotes and its UTF-8 letters.
TEST(SessionLog, ShowsWhatTheUserSentWithNoLineOrQuoteOfItsOwn)
{
    TemporaryRoot root;
    SessionLog log;
    log.path = root.path + "/tovla.log";
    log.caller = "IK0USR";
    // The bytes C2 85 are a line break in UTF-8, and E8 in front of them is not valid UTF-8; all
    // three are written out in hexadecimal. CR and LF are too, so the entry stays on one line. The
    // backslash before "ok" stays as it is.
    log.write("richiesta", "a\"b\xE8\xC2\x85\r\n\x1B[2J\x7F\\ok");
    log.write("richiesta", "");
    // E2 80 A8 is the Unicode line separator, which some viewers show as a new line.
    log.write("nominativo non valido:", "x\"y\xE2\x80\xA8z");
    // Here the text is the program's own message: the è in the path stays readable, and only the
    // CR at the end is escaped.
    log.write("tovla: errore 75 nell'apertura di /srv/caff\xC3\xA8: non \xC3\xA8 un file \"regolare\"\r");
    // The caller's name is escaped as well, the quote included, although it stands outside the
    // quotes.
    log.caller = "N0\"CALL\x85";
    log.write("uscita");
    // Raw strings make `\x22` four characters, as the log writes it. The fourth entry is an
    // ordinary literal because it needs the real bytes C3 A8, so its own backslash is doubled.
    EXPECT_EQ((std::vector<std::string>{
                  R"(IK0USR richiesta "a\x22b\xE8\xC2\x85\x0D\x0A\x1B[2J\x7F\ok")",
                  R"(IK0USR richiesta "")",
                  R"(IK0USR nominativo non valido: "x\x22y\xE2\x80\xA8z")",
                  "IK0USR tovla: errore 75 nell'apertura di /srv/caff\xC3\xA8: non \xC3\xA8 un file \"regolare\"\\x0D",
                  R"(N0\x22CALL\x85 uscita)",
              }),
        logLinesWithoutTime(log.path));
}

// A plain function cannot capture the test's list, so it reaches it through this pointer, which is
// set only while the test that owns the list runs.
std::vector<std::string>* systemLogLines = nullptr;

// Must not be called while `systemLogLines` is null.
void keepSystemLogLine(std::string_view line)
{
    // The view is copied into a string, since its bytes may be gone after the call.
    systemLogLines->emplace_back(line);
}

// Each bad path is tried both ways, because the place a line falls back to depends on
// `standardErrorIsConnection` alone.
TEST(SessionLog, GoesToTheSystemLogOnlyWhereStandardErrorIsTheConnection)
{
    TemporaryRoot root;
    std::vector<std::string> lines;
    systemLogLines = &lines;
    SessionLog log;
    log.calls.systemLog = keepSystemLogLine;
    // A link to a file the log could write is passed over too, and the
    // file it names is left alone.
    root.writeFile("linked.log", "");
    std::filesystem::create_symlink(root.path + "/linked.log", root.path + "/link.log");
    // A directory and a file in a missing directory are among the paths that cannot take a line.
    for (std::string unwritable : {root.path, root.path + "/missing/tovla.log", ""s, root.path + "/link.log"}) {
        log.path = unwritable;
        log.standardErrorIsConnection = true;
        // Each capture has to be ended by `GetCapturedStderr` before the next begins; Google Test
        // allows one at a time.
        testing::internal::CaptureStderr();
        log.write("richiesta", "x");
        // Text on standard error would reach the user over the connection.
        EXPECT_EQ("", testing::internal::GetCapturedStderr()) << unwritable;
        // The line arrives without a time stamp, and "-" stands where no caller is set.
        EXPECT_EQ(std::vector<std::string>{R"(- richiesta "x")"}, lines) << unwritable;
        // Emptied so that the next path is again compared with exactly one line.
        lines.clear();

        // The same path with a standard error that is not the connection: the line now goes there
        // and the system log gets nothing.
        log.standardErrorIsConnection = false;
        testing::internal::CaptureStderr();
        log.write("fine");
        std::string told = testing::internal::GetCapturedStderr();
        // Only the end is compared, because the line starts with a time stamp that changes from
        // run to run.
        EXPECT_TRUE(told.ends_with(" - fine\n")) << told;
        EXPECT_EQ(std::vector<std::string>{}, lines) << unwritable;
    }

    // The link was not followed in any of the writes above.
    EXPECT_EQ("", readWholeFile(root.path + "/linked.log"));

    // With a path that can be written, the line goes to the file and the system log stays unused,
    // even with standard error as the connection.
    log.path = root.path + "/tovla.log";
    log.standardErrorIsConnection = true;
    log.write("fine");
    EXPECT_EQ(std::vector<std::string>{}, lines);
    EXPECT_EQ(std::vector<std::string>{"- fine"}, logLinesWithoutTime(log.path));
    // `lines` ends with this test, and the pointer would be left dangling.
    systemLogLines = nullptr;
}

// A column of the settings table with its \t, \r and \\ taken for the bytes.
std::string unescaped(std::string_view column)
{
    std::string bytes;
    for (std::size_t at = 0; at < column.size(); ++at) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (column[at] == '\\' && at + 1 < column.size()) {
            char next = column[++at];
            // Any character other than `t` and `r` stands for itself, which turns `\\` into one
            // backslash.
            bytes += next == 't' ? '\t' : next == 'r' ? '\r' : next;
        } else {
            bytes += column[at];
        }
    }
    return bytes;
}

// One row of the table: a settings line and what a reader must take from it, in the form that
// `taken` writes.
struct SettingsLine {
    std::string line;
    std::string gives;
};

const std::vector<SettingsLine>& settingsLines()
{
    // The table is read once, on the first call, and the reference returned stays valid for the
    // rest of the run.
    static const std::vector<SettingsLine> lines = [] {
        std::vector<SettingsLine> read;
        // Opened as binary so that no line end is translated.
        std::ifstream table(TOVLA_SOURCE_DIR "/tests/settings_lines.txt", std::ios::binary);
        for (std::string row; std::getline(table, row);) {
            // The last tab parts the columns, and a row without a tab is passed over.
            std::size_t tab = row.rfind('\t');
            if (tab != std::string::npos)
                read.push_back({unescaped(row.substr(0, tab)), unescaped(row.substr(tab + 1))});
        }
        return read;
    }();
    return lines;
}

// The names both readers take, in the order the table writes them.
constexpr const char* sharedNames[] = {"TOVLA_ROOT", "TOVLA_LOG", "TOVLA_FIND_LIMIT"};

// What a reader took from a line, as the table writes it: the value of
// each name in `sharedNames` that the line set.
std::string taken(const std::vector<std::optional<std::string>>& values)
{
    std::string shown;
    // The position ties a value to its name, so the values must come in the order of `sharedNames`
    // and be no more than it holds.
    for (std::size_t index = 0; index < values.size(); ++index) {
        // A name set to nothing still shows, as `TOVLA_LOG=`; only a name that was not set is left
        // out.
        if (values[index])
            shown += (shown.empty() ? "" : " ") + std::string(sharedNames[index]) + "=" + *values[index];
    }
    return shown.empty() ? "-" : shown;
}

// Writes each line of the table to a settings file of its own in `root`,
// ended by a line end; yields their paths.
std::vector<std::string> settingsFiles(const TemporaryRoot& root)
{
    std::vector<std::string> paths;
    for (const SettingsLine& line : settingsLines()) {
        // The number is the count so far, so the file `settings-0` holds the first line, and path
        // and table row share an index.
        std::string name = "settings-" + std::to_string(paths.size());
        root.writeFile(name, line.line + "\n");
        paths.push_back(root.path + "/" + name);
    }
    return paths;
}

TEST(SettingsGrammar, SessionReaderTakesEachLineAsTheTableSays)
{
    // A table that could not be opened gives an empty list, and the loop would then pass without
    // checking a line.
    ASSERT_GT(settingsLines().size(), 0U);
    TemporaryRoot root;
    std::vector<std::string> paths = settingsFiles(root);
    for (std::size_t index = 0; index < paths.size(); ++index) {
        SessionSettings settings = readSettingsFile(paths[index].c_str());
        // The fields are listed in the order of `sharedNames`.
        EXPECT_EQ(settingsLines()[index].gives, taken({settings.root, settings.log, settings.findLimit}))
            << settingsLines()[index].line;
    }
}

TEST(SettingsGrammar, BoardReaderTakesEachLineAsTheTableSays)
{
    TemporaryRoot root;
    std::vector<std::string> paths = settingsFiles(root);
    // Each file read by common.sh's own reader, as the board's programs
    // read the settings, then what it set: whether each variable is set
    // and its value, a line each.
    root.writeFile("read.sh", R"(. "$1"
shift
for settings_file do
  unset TOVLA_ROOT TOVLA_LOG TOVLA_IMPORT TOVLA_FIND_LIMIT
  tovla_configuration=$settings_file
  read_settings
  printf '%s\n%s\n' "${TOVLA_ROOT+set}" "${TOVLA_ROOT-}" "${TOVLA_LOG+set}" "${TOVLA_LOG-}" \
    "${TOVLA_FIND_LIMIT+set}" "${TOVLA_FIND_LIMIT-}"
done
)");
    // The board's scripts run under /bin/sh, which is dash on Debian and
    // bash on other systems; both in the tests' UTF-8 locale.
    for (std::string shell : {"sh", "bash"}) {
        // One shell reads all the files in a single run. The script takes `common.sh` as its first
        // argument and the settings files after it, and unsets the variables before each file so
        // that no value carries over.
        std::string command
            = "exec " + shell + " '" + root.path + "/read.sh' '" TOVLA_SOURCE_DIR "/board/fbb/common.sh'";
        for (const std::string& path : paths)
            command += " '" + path + "'";
        ProgramRun run = runShell(command, root.path);
        ASSERT_EQ(0, run.exitStatus) << shell << ": " << run.standardError;
        // The output holds six lines for each file: for each of the three names, whether it is set
        // and then its value.
        std::istringstream output(run.standardOutput);
        for (const SettingsLine& line : settingsLines()) {
            std::vector<std::optional<std::string>> values;
            for (std::size_t name = 0; name < std::size(sharedNames); ++name) {
                std::string set, value;
                // Both lines are read even for an unset name, or the pairs after it would be out
                // of step.
                std::getline(output, set);
                std::getline(output, value);
                // The first line of the pair tells an unset variable from one set to nothing,
                // which the value alone could not.
                values.push_back(set.empty() ? std::nullopt : std::optional(value));
            }
            EXPECT_EQ(line.gives, taken(values)) << shell << ": " << line.line;
        }
    }
}

// The built session, run by a shell with `shellTail` after its name.
ProgramRun runSession(const std::string& shellTail, const std::string& root)
{
    // `shellTail` is shell text and is not quoted, so it may hold several arguments. With `exec`
    // the exit status is the program's own.
    return runShell("exec '" TOVLA_SESSION_BINARY "' " + shellTail, root);
}

// Help and version go to standard output with status 0; a bad option leaves standard output empty
// and gives status 2.
TEST(SessionProgram, TellsItsUsageVersionAndBadOptions)
{
    TemporaryRoot root;
    ProgramRun help = runSession("--help", root.path);
    EXPECT_TRUE(sameBytes(std::string(sessionUsageText()), help.standardOutput));
    EXPECT_EQ("", help.standardError);
    EXPECT_EQ(0, help.exitStatus);

    ProgramRun version = runSession("--vers", root.path);
    EXPECT_TRUE(sameBytes("tovla-session " TOVLA_VERSION "\n", version.standardOutput));
    EXPECT_EQ(0, version.exitStatus);

    // The second case has two letters O in place of zeros. In the last, the shell passes `--` and
    // `--help` as separate arguments.
    for (const auto& [tail, message] : std::vector<std::pair<std::string, std::string>>{
             {"--colour", "opzione sconosciuta: --colour"},
             {"--rate=96OO", "--rate: \"96OO\"" + badRate},
             {"--requests", "--requests vuole un numero di richieste"},
             {"-- --help", "opzione sconosciuta: --help"},
         }) {
        ProgramRun bad = runSession(tail, root.path);
        EXPECT_EQ("", bad.standardOutput) << tail;
        // The message comes first and the whole usage text follows it, both on standard error.
        EXPECT_TRUE(sameBytes("tovla-session: " + message + "\n" + std::string(sessionUsageText()), bad.standardError))
            << tail;
        EXPECT_EQ(2, bad.exitStatus) << tail;
    }
}

TEST(SessionProgram, NoLogLineReachesTheConnectionWhenTheLogCannotBeWritten)
{
    // Standard error the same pipe as standard output, as inetd hands a
    // connection over; a request that tovla answers with a failure on its
    // standard error, which goes to the log.
    TemporaryRoot root;
    // `/dev/null` keeps the machine's own settings out of the test. The quoted 'END' stops the
    // shell from expanding the input, which is one request ended by a CR and then the quit word.
    const std::string session = "--settings /dev/null 2>&1 <<'END'\ndir\rB\r\nEND\n";
    // The run with a log that can be written gives the output that the others are measured
    // against.
    ProgramRun logged
        = runShell("TOVLA_LOG='" + root.path + "/tovla.log' exec '" TOVLA_SESSION_BINARY "' " + session, root.path);
    ASSERT_EQ(0, logged.exitStatus);
    // Shows that the request did fail and was logged; without that, equal outputs would prove
    // nothing.
    ASSERT_NE(std::string::npos, readWholeFile(root.path + "/tovla.log").find("tovla: errore"));
    for (const std::string& unwritable : {root.path, root.path + "/missing/tovla.log", ""s}) {
        ProgramRun unlogged
            = runShell("TOVLA_LOG='" + unwritable + "' exec '" TOVLA_SESSION_BINARY "' " + session, root.path);
        // Both streams share one pipe, so a single stray log line would make the bytes differ.
        EXPECT_TRUE(sameBytes(logged.standardOutput, unlogged.standardOutput)) << unwritable;
        EXPECT_EQ(0, unlogged.exitStatus);
    }
}

} // namespace
