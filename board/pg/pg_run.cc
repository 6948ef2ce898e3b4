#include "board/pg/pg_run.h"

#include "console/program_places.h"
#include "reader/settings_file.h"
#include "text/ascii_text.h"
#include "text/search_word.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// A line of standard error longer than this goes to the log in pieces of
// this size, so that a program that never ends a line costs no more.
constexpr std::size_t longestLogText = 64 * 1024;

// The log of one run: one line per event, with the time, the caller and
// the text, each control byte shown as \x0A is, so that neither the
// callsign nor a program's words can make a line of their own. A log that
// cannot take the line (none named, a symbolic link, no regular file, not
// writable) is passed over for standard error.
struct PgLog {
    const PgCalls& calls;
    std::string path;
    std::string caller;

    void write(std::string_view text) const
    {
        std::string line = calls.timeStamp();
        line += ' ';
        line += visibleText(caller);
        line += ' ';
        line += visibleText(text);
        line += '\n';
        if (!path.empty() && calls.appendToLog(path, line))
            return;
        calls.writeErrors(line);
    }
};

// Passes the child's standard output on to the board as it comes, $ and %
// doubled. When the board's side will take no more, the pipe is closed, so
// that the child learns it on its next write as it would at the end of any
// pipe.
void passOutput(const PgCalls& calls, std::intptr_t pipe)
{
    char buffer[16 * 1024];
    for (;;) {
        std::ptrdiff_t got = calls.readPipe(pipe, buffer, sizeof buffer);
        if (got <= 0 || !calls.writeOutput(doubledMarks(std::string_view(buffer, static_cast<std::size_t>(got)))))
            break;
    }
    calls.closePipe(pipe);
}

// Logs each line of the child's standard error, a last one without a line
// end included.
void logErrors(const PgCalls& calls, std::intptr_t pipe, const PgLog& log)
{
    char buffer[4096];
    std::string line;
    for (;;) {
        std::ptrdiff_t got = calls.readPipe(pipe, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (char byte : std::string_view(buffer, static_cast<std::size_t>(got))) {
            if (byte == '\n') {
                log.write(line);
                line.clear();
                continue;
            }
            line += byte;
            if (line.size() == longestLogText) {
                log.write(line);
                line.clear();
            }
        }
    }
    if (!line.empty())
        log.write(line);
    calls.closePipe(pipe);
}

// Runs `arguments` (the program first), known in the log as `name`, and
// waits for it. Its standard error is read beside its standard output, so
// that neither pipe can fill up and leave it waiting. An end by a signal,
// which would leave a listing cut short with no word said, is logged with
// the signal's name.
void runLogged(const PgCalls& calls, const PgLog& log, std::string_view name, const std::vector<std::string>& arguments)
{
    ChildProcess child;
    if (int failure = calls.start(child, arguments)) {
        log.write(std::string(name) + ": non posso avviare " + arguments.front() + ": " + calls.errorText(failure));
        return;
    }
    std::optional<std::thread> errors;
    try {
        errors.emplace(logErrors, std::cref(calls), child.errors, std::cref(log));
    } catch (const std::exception&) {
        // No thread to be had: the output first, then its standard error,
        // which only a child that fills the pipe with errors can stall.
    }
    passOutput(calls, child.output);
    if (errors)
        errors->join();
    else
        logErrors(calls, child.errors, log);
    ChildEnd end = calls.wait(child);
    if (end.bySignal)
        log.write(std::string(name) + ": terminato dal segnale " + calls.signalName(end.number));
}

} // namespace

std::string doubledMarks(std::string_view bytes)
{
    std::string doubled;
    doubled.reserve(bytes.size() + bytes.size() / 8);
    for (char byte : bytes) {
        if (byte == '$' || byte == '%')
            doubled += byte;
        doubled += byte;
    }
    return doubled;
}

PgPlaces placesFromText(std::string_view text, PgPlaces defaults)
{
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals + 1 == line.size())
            continue;
        std::string_view name = line.substr(0, equals);
        std::string value(line.substr(equals + 1));
        if (name == "TOVLA_CONFIGURATION")
            defaults.configuration = value;
        else if (name == "TOVLA_INSTALLED_PROGRAM")
            defaults.program = value;
    }
    return defaults;
}

// The board runs the program from its pg folder as
//   ./tovla CALLSIGN-SSID LEVEL FLAGS RECORD WORDS...
// (with standard input from /dev/null on Linux), captures standard output
// in a file and sends that file to the caller. Before sending it the board
// replaces $x and %x with its own variables and $$ and %% with $ and %, so
// every $ and % of the listing is doubled here to reach the caller as it
// stands. The board's own standard error is often nowhere, so the child's
// goes to the log. The status tells the board what to do next, and 0 is
// "back to the menu", on every road here.
int runPgProgram(const std::vector<std::string>& arguments, const PgCalls& calls)
{
    calls.prepare();
    PgPlaces places = calls.places();
    BoardSettings settings = readSettingsFile(places.configuration.c_str());
    // What the environment sets wins, an empty value included. tovla reads
    // TOVLA_ROOT and tovla-find TOVLA_FIND_LIMIT from their environment.
    auto fromSettings = [&calls](const char* name, const std::optional<std::string>& value) {
        if (value && !calls.variable(name))
            calls.setVariable(name, *value);
    };
    fromSettings("TOVLA_ROOT", settings.root);
    fromSettings("TOVLA_FIND_LIMIT", settings.findLimit);

    PgLog log{calls, {}, arguments.empty() ? std::string() : arguments.front()};
    // Set but empty, there is no log, and its lines go to standard error.
    if (std::optional<std::string> named = calls.variable("TOVLA_LOG"))
        log.path = *named;
    else
        log.path = settings.log.value_or(places.log);
    std::string program = calls.variable("TOVLA_PROGRAM").value_or("");
    if (program.empty())
        program = places.program;

    if (arguments.size() > boardArgumentCount && sameIgnoringCase(arguments[boardArgumentCount], searchWord)) {
        // A search: each word after CERCA reaches tovla-find as one
        // argument, as the board passed it; the log tells every search,
        // even one that tovla-find cannot answer.
        std::vector<std::string> run{finderBeside(program, places.separators)};
        std::string words;
        for (std::size_t word = boardArgumentCount + 1; word < arguments.size(); ++word) {
            run.push_back(arguments[word]);
            words += (word > boardArgumentCount + 1 ? " " : "") + arguments[word];
        }
        log.write("ricerca: " + words);
        runLogged(calls, log, "tovla-find", run);
    } else {
        std::vector<std::string> run{program};
        run.insert(run.end(), arguments.begin(), arguments.end());
        runLogged(calls, log, "tovla", run);
    }
    return 0;
}
