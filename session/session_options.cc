/*
 * Turns the command line and the settings of a session into one SessionOptions, with a message in
 * Italian for a value or argument it cannot take. One table of options feeds getopt_long's list,
 * the reading of abbreviations and the messages. readSessionOptions walks the items of the command
 * line and hands values to takeValue, which stores a number or a time only once it has passed its
 * check. takeSessionSettings must come after it, since the flags left for the rate and the
 * requests decide whether the settings may still change them.
 */
#include "session/session_options.h"

#include "tools/command_line.h"

#include <getopt.h>

#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr long long longestMilliseconds = 24LL * 60 * 60 * 1000;

// What getopt_long yields for each option; past every byte, so that no
// short option can be taken for one.
enum OptionKey : int {
    callKey = 256,
    callLineKey,
    hostKey,
    idleKey,
    sessionKey,
    lingerKey,
    writeTimeoutKey,
    rateKey,
    requestsKey,
    settingsKey,
    listenKey,
    connectionsKey,
    socketKey,
    helpKey,
    versionKey,
};

// The options with what each tells of a value it lacks.
struct OptionRow {
    const char* name;
    OptionKey key;
    // Null marks an option that takes no value. An empty string still means that one is required,
    // so the two must not be confused.
    const char* wants;
};

// The order here is the order in which an ambiguous abbreviation lists its candidates. A new row
// with a value needs a case in takeValue, and one without needs a branch in readSessionOptions;
// otherwise the option is accepted and does nothing.
constexpr std::array optionRows{
    OptionRow{"call", callKey, "il nominativo"},
    OptionRow{"call-line", callLineKey, nullptr},
    // The hosts' names come from their table when the message is made.
    OptionRow{"host", hostKey, ""},
    OptionRow{"idle", idleKey, "un tempo in secondi"},
    OptionRow{"session", sessionKey, "un tempo in secondi"},
    OptionRow{"linger", lingerKey, "un tempo in secondi"},
    OptionRow{"write-timeout", writeTimeoutKey, "un tempo in secondi"},
    OptionRow{"rate", rateKey, "una velocità in bit/s"},
    OptionRow{"requests", requestsKey, "un numero di richieste"},
    OptionRow{"settings", settingsKey, "un file"},
    OptionRow{"listen", listenKey, "INDIRIZZO:PORTA"},
    OptionRow{"connections", connectionsKey, "un numero di collegamenti"},
    // The listener's own, naming the connection a run of its serves.
    OptionRow{"from-listener", socketKey, "un descrittore"},
    OptionRow{"help", helpKey, nullptr},
    OptionRow{"version", versionKey, nullptr},
};

// The array has one element more than the table. It stays all zeros, which is how getopt_long
// knows the end of the list.
std::array<option, optionRows.size() + 1> longOptions()
{
    std::array<option, optionRows.size() + 1> options{};
    for (std::size_t index = 0; index < optionRows.size(); ++index) {
        const OptionRow& row = optionRows[index];
        // With a null flag pointer, getopt_long returns the row's key itself instead of storing it
        // somewhere.
        options[index] = option{row.name, row.wants ? required_argument : no_argument, nullptr, row.key};
    }
    return options;
}

// The callers in this file use the result without a test for null, so they must pass a key that
// stands in the table.
const OptionRow* rowOf(int key)
{
    for (const OptionRow& row : optionRows) {
        if (row.key == key)
            return &row;
    }
    return nullptr;
}

// The options that `argument` (--NAME or --NAME=VALUE) may stand for, as
// getopt_long takes an abbreviation: the one named whole, else every one it
// begins.
std::vector<const OptionRow*> rowsNamedBy(std::string_view argument)
{
    // Needs an argument of at least two characters, as substr throws past the end; unknownOption
    // checks for the "--" before it calls.
    std::string_view name = argument.substr(2);
    // Without a '=' the find gives npos and the whole name stays. "--se=5" leaves "se", which
    // begins both session and settings.
    name = name.substr(0, name.find('='));
    std::vector<const OptionRow*> rows;
    for (const OptionRow& row : optionRows) {
        std::string_view whole = row.name;
        // A whole name wins at once over longer ones: "--call" is call alone, though call-line
        // begins with it too.
        if (whole == name)
            return {&row};
        if (whole.starts_with(name))
            rows.push_back(&row);
    }
    return rows;
}

// What is wrong with an argument that getopt_long did not take: an option
// given a value it takes none of, an abbreviation of more than one, or
// none at all.
std::string unknownOption(std::string_view argument)
{
    // A bare "--" or an argument with a single hyphen names no row and falls through to the last
    // message.
    if (argument.starts_with("--") && argument.size() > 2) {
        std::vector<const OptionRow*> rows = rowsNamedBy(argument);
        // A name that fits one row and still was not taken can only be blamed on its value when
        // there is a '=', as in "--help=1".
        if (rows.size() == 1 && argument.find('=') != std::string_view::npos)
            return std::string("--") + rows.front()->name + " non vuole un valore";
        // For "--se" this gives "opzione ambigua: --se (--session, --settings)".
        if (rows.size() > 1) {
            std::string problem = "opzione ambigua: " + std::string(argument) + " (";
            for (const OptionRow* row : rows)
                problem += std::string(row == rows.front() ? "--" : ", --") + row->name;
            return problem + ")";
        }
    }
    return "opzione sconosciuta: " + std::string(argument);
}

// Takes plain decimal digits only, with no sign and no blanks, and both bounds are included.
// Leading zeros pass, so "0050" is 50.
std::optional<unsigned> numberNamed(std::string_view text, NumberBounds bounds)
{
    // Nine digits make 999,999,999 at most, which a 32-bit unsigned holds, so the sum below cannot
    // overflow before the bounds are tested.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    unsigned number = 0;
    for (char digit : text) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        number = number * 10 + static_cast<unsigned>(digit - '0');
    }
    if (number < bounds.lowest || number > bounds.highest)
        return std::nullopt;
    return number;
}

// `named` is the option or the settings variable that gave the value, so that the command line and
// the settings file share one wording. The limits are read from rateBounds and follow it when it
// changes.
std::string notARate(std::string_view named, std::string_view value)
{
    return std::string(named) + ": \"" + std::string(value) + "\" non è una velocità da "
        + std::to_string(rateBounds.lowest) + " a " + std::to_string(rateBounds.highest) + " bit/s";
}

std::string notARequestCount(std::string_view named, std::string_view value)
{
    return std::string(named) + ": \"" + std::string(value) + "\" non è un numero di richieste da "
        + std::to_string(requestBounds.lowest) + " a " + std::to_string(requestBounds.highest);
}

// Takes the value of the option `key`; yields what is wrong with it, or
// nothing.
std::string takeValue(int key, std::string_view value, SessionOptions& options)
{
    const std::string named = std::string("--") + rowOf(key)->name;
    // Writes to `time` only after the value has been read, so a bad one leaves the time that was
    // there before.
    auto takeTime = [&](SessionClock::duration& time) -> std::string {
        std::optional<SessionClock::duration> seconds = secondsNamed(value);
        if (!seconds)
            return named + ": \"" + std::string(value) + "\" non è un tempo in secondi";
        time = *seconds;
        return {};
    };
    switch (key) {
    case callKey:
        options.call = std::string(value);
        return {};
    case hostKey:
        if (std::optional<Host> host = hostNamed(value)) {
            options.host = *host;
            return {};
        }
        return "--host: \"" + std::string(value) + "\" non è " + hostNames(", ", " o ");
    case idleKey:
        return takeTime(options.idleTime);
    case sessionKey:
        return takeTime(options.sessionTime);
    case lingerKey:
        return takeTime(options.lingerTime);
    case writeTimeoutKey:
        return takeTime(options.writeTime);
    case rateKey:
        if (std::optional<unsigned> rate = numberNamed(value, rateBounds)) {
            options.rate = *rate;
            // Tells takeSessionSettings that the command line has spoken, even when the rate given
            // equals the default.
            options.rateGiven = true;
            return {};
        }
        return notARate(named, value);
    case requestsKey:
        if (std::optional<unsigned> requests = numberNamed(value, requestBounds)) {
            options.requestsPerMinute = *requests;
            options.requestsGiven = true;
            return {};
        }
        return notARequestCount(named, value);
    case settingsKey:
        options.settingsPath = std::string(value);
        return {};
    case listenKey: {
        // The port follows the last colon, so that an IPv6 address keeps
        // its own.
        std::size_t colon = value.rfind(':');
        // Without the test for npos, "8000" alone would pass as both address and port, since npos
        // + 1 wraps to 0. An empty address is refused because an empty listenAddress means that
        // there is no listener.
        if (colon == std::string_view::npos || colon == 0 || !numberNamed(value.substr(colon + 1), portBounds))
            return named + ": \"" + std::string(value) + "\" non è INDIRIZZO:PORTA, con la porta da "
                + std::to_string(portBounds.lowest) + " a " + std::to_string(portBounds.highest);
        options.listenAddress = std::string(value.substr(0, colon));
        // The port is checked as a number but kept as text: "[::1]:8000" gives the address
        // "[::1]", brackets included, and the port "8000".
        options.listenPort = std::string(value.substr(colon + 1));
        return {};
    }
    case connectionsKey:
        if (std::optional<unsigned> connections = numberNamed(value, connectionBounds)) {
            options.connections = *connections;
            return {};
        }
        return named + ": \"" + std::string(value) + "\" non è un numero di collegamenti da "
            + std::to_string(connectionBounds.lowest) + " a " + std::to_string(connectionBounds.highest);
    case socketKey:
        // The upper bound is the largest number that nine digits write, so the cast to int below
        // keeps the value.
        if (std::optional<unsigned> socket = numberNamed(value, {0, 999'999'999})) {
            options.socket = static_cast<int>(*socket);
            return {};
        }
        return named + ": \"" + std::string(value) + "\" non è un descrittore";
    // The options without a value are dealt with in readSessionOptions and do not come here.
    default:
        return {};
    }
}

} // namespace

// Counts in whole milliseconds, so no rounding enters: "0.25" is 0 + 200 + 50 = 250. Zero is a
// valid time.
std::optional<SessionClock::duration> secondsNamed(std::string_view text)
{
    std::size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    // Refuses ".5" and "2.", and more digits than a millisecond can tell. Five whole digits reach
    // 99,999 seconds, past a day but far from an overflow, and the last test cuts them to the
    // limit.
    if (whole.empty() || whole.size() > 5 || fraction.size() > 3
        || (point != std::string_view::npos && fraction.empty()))
        return std::nullopt;
    long long milliseconds = 0;
    for (char digit : whole) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        // Each digit goes in as thousands: "12" makes 1000, then 10,000 + 2000 = 12,000.
        milliseconds = milliseconds * 10 + (digit - '0') * 1000;
    }
    // The first decimal is worth 100 ms, the next 10 and the third 1.
    long long scale = 100;
    for (char digit : fraction) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        milliseconds += (digit - '0') * scale;
        scale /= 10;
    }
    // A day exactly still passes: "86400" is taken, "86400.001" is not.
    if (milliseconds > longestMilliseconds)
        return std::nullopt;
    return std::chrono::milliseconds(milliseconds);
}

// Stops at the first problem, and what the arguments before it have set stays in `options`. An
// option with a value given twice keeps the later one.
std::string readSessionOptions(std::span<const char* const> arguments, SessionOptions& options)
{
    // getopt_long wants the program's name first; the strings stay as they
    // are, in a list of pointers of this call's own.
    std::vector<char*> argv{const_cast<char*>("tovla-session")};
    for (const char* argument : arguments)
        argv.push_back(const_cast<char*>(argument));
    // The list ends with a null pointer, as the argv of main does; the count passed below leaves
    // it out.
    argv.push_back(nullptr);
    // Kept in a variable of its own because the reader is given only a pointer to its elements.
    const std::array longs = longOptions();
    CommandLineReader commandLine(static_cast<int>(argv.size() - 1), argv.data(), "", longs.data());
    for (CommandLineItem item; commandLine.next(item);) {
        switch (item.kind) {
        // The session takes no operands, so a bare word is reported like an unknown option.
        case CommandLineItem::Kind::operand:
            return "opzione sconosciuta: " + std::string(item.argument);
        case CommandLineItem::Kind::unknown:
            return unknownOption(item.argument);
        case CommandLineItem::Kind::missingValue:
            // The Windows C library's getopt_long tells a value given to an
            // option that takes none as a missing one.
            if (!rowOf(item.option)->wants)
                return std::string("--") + rowOf(item.option)->name + " non vuole un valore";
            // The row of host has an empty text here, so its message lists the hosts' names
            // instead.
            return std::string("--") + rowOf(item.option)->name + " vuole "
                + (item.option == hostKey ? hostNames(", ", " o ") : std::string(rowOf(item.option)->wants));
        case CommandLineItem::Kind::option:
            // Help and version only set a flag and the reading goes on, so a wrong argument after
            // --help is still reported.
            if (item.option == helpKey)
                options.help = true;
            else if (item.option == versionKey)
                options.version = true;
            else if (item.option == callLineKey)
                options.callLine = true;
            else if (std::string problem = takeValue(item.option, item.value, options); !problem.empty())
                return problem;
            break;
        }
    }
    // Tested after the whole line has been read, so the order of the two options makes no
    // difference.
    if (options.call && options.callLine)
        return "--call e --call-line non vanno insieme";
    return {};
}

// Leaves the flags as they are, so a later call with other settings would replace the values
// again. A value out of range is reported with the one that stays, such as "; resta 1200" for the
// default rate.
std::vector<std::string> takeSessionSettings(const SessionSettings& settings, SessionOptions& options)
{
    std::vector<std::string> problems;
    if (settings.rate && !options.rateGiven) {
        if (std::optional<unsigned> rate = numberNamed(*settings.rate, rateBounds))
            options.rate = *rate;
        else
            problems.push_back(notARate("TOVLA_RATE", *settings.rate) + "; resta " + std::to_string(options.rate));
    }
    if (settings.requests && !options.requestsGiven) {
        if (std::optional<unsigned> requests = numberNamed(*settings.requests, requestBounds))
            options.requestsPerMinute = *requests;
        else
            problems.push_back(notARequestCount("TOVLA_REQUESTS", *settings.requests) + "; resta "
                + std::to_string(options.requestsPerMinute));
    }
    return problems;
}

// Apart from the hosts' names this text is written by hand, so a change to optionRows has to be
// made here too. The listener's own option is left out.
std::string sessionUsageText()
{
    return "uso: tovla-session [--call NOMINATIVO | --call-line] [--host " + hostNames("|", "|")
        + "]\n"
          "                    [--idle SECONDI] [--session SECONDI] [--linger SECONDI]\n"
          "                    [--write-timeout SECONDI] [--rate BIT/S] [--requests N]\n"
          "                    [--settings FILE] [--listen INDIRIZZO:PORTA [--connections N]]\n"
          "Serve un utente collegato su standard input e output: ogni riga è una\n"
          "richiesta a tovla. Con --listen accetta i collegamenti da sé e serve\n"
          "ciascuno così. Vedere tovla-session(1).\n";
}
