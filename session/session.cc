#include "session/session.h"

#include "console/program_places.h"
#include "session/answer.h"
#include "session/connection.h"
#include "session/host_output.h"
#include "session/line_input.h"
#include "session/session_calls.h"
#include "session/session_log.h"
#include "session/session_options.h"
#include "session/session_words.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

// The tovla that answers: the one TOVLA_PROGRAM names, as for the board's
// scripts, else the one installed beside this program.
std::string programPath(const SessionCalls& calls)
{
    if (const char* named = std::getenv("TOVLA_PROGRAM"); named && *named)
        return named;
    std::string path = calls.ownPath();
    if (path.empty())
        return TOVLA_INSTALLED_PROGRAM;
    return path.substr(0, path.rfind('/') + 1) + "tovla";
}

// A time as the options take it: whole seconds, or with the decimals it has.
std::string secondsText(SessionClock::duration time)
{
    long long milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(time).count();
    std::string text = std::to_string(milliseconds / 1000);
    if (long long rest = milliseconds % 1000) {
        std::string decimals = std::to_string(1000 + rest).substr(1);
        text += '.' + decimals.substr(0, decimals.find_last_not_of('0') + 1);
    }
    return text;
}

// Why the session ended, and whether the connection is still there to
// linger on.
struct SessionEnd {
    std::string reason;
    bool connected = true;
};

// The requests of the minute under way, counted from the first of it: a
// loop with the node (a record whose bytes the node echoes back as input)
// would otherwise be answered for as long as the session lasts.
struct RequestCount {
    unsigned most = 0;
    SessionClock::time_point minuteStart{};
    unsigned count = 0;

    // Counts a request at `now`; yields false when it is one too many.
    bool take(SessionClock::time_point now)
    {
        if (count == 0 || now - minuteStart >= std::chrono::minutes(1)) {
            minuteStart = now;
            count = 0;
        }
        if (count >= most)
            return false;
        ++count;
        return true;
    }
};

struct Session {
    const SessionOptions& options;
    const SessionCalls& calls;
    SessionLog& log;
    Connection& connection;
    HostOutput& output;
    const std::string& program;
    SessionClock::time_point deadline;

    std::array<char, 4096> input{};
    std::size_t inputAt = 0;
    std::size_t inputSize = 0;
    LineInput lines{};
    HostInput hostInput{output.row};
    RequestCount requests{options.requestsPerMinute};

    // Says `text` to the user; yields the end it met, if any.
    std::optional<SessionEnd> say(std::string_view text)
    {
        switch (sendText(connection, output, text)) {
        case WriteEnd::Written:
            return std::nullopt;
        case WriteEnd::Closed:
            return SessionEnd{"collegamento chiuso dall'altra parte", false};
        case WriteEnd::TimedOut:
            break;
        }
        return SessionEnd{"scrittura ferma da " + secondsText(options.writeTime) + " s", false};
    }

    // Says `text` and ends the session for `reason`, unless saying it
    // met an end of its own.
    SessionEnd sayAndEnd(std::string_view text, std::string reason)
    {
        if (std::optional<SessionEnd> end = say(text))
            return *end;
        return SessionEnd{std::move(reason)};
    }

    // Waits for the next whole line; yields the end met instead, if any.
    std::optional<SessionEnd> nextLine()
    {
        for (;;) {
            while (inputAt < inputSize) {
                char byte = input[inputAt++];
                if (!hostInput.take(static_cast<unsigned char>(byte), byte))
                    continue;
                if (lines.take(byte))
                    return std::nullopt;
            }
            // The user cannot be idle while the answer is still on its way
            // over the link: the idle time starts when it can have arrived.
            SessionClock::time_point idleDeadline = connection.link.allReached(calls.now()) + options.idleTime;
            bool idleFirst = idleDeadline < deadline;
            ReadResult read = connection.read(input.data(), input.size(), idleFirst ? idleDeadline : deadline);
            if (read.end == ReadEnd::Closed)
                return SessionEnd{"collegamento chiuso dall'altra parte", false};
            if (read.end == ReadEnd::TimedOut) {
                if (idleFirst)
                    return sayAndEnd(idleLine, "nessuna richiesta da " + secondsText(options.idleTime) + " s");
                return sayAndEnd(sessionOverLine, "tempo della sessione scaduto");
            }
            inputAt = 0;
            inputSize = read.size;
        }
    }

    SessionEnd serve()
    {
        if (std::optional<SessionEnd> end = say(greetingText() + std::string(promptText)))
            return *end;
        bool callPending = options.callLine;
        for (;;) {
            if (std::optional<SessionEnd> end = nextLine())
                return *end;
            std::string_view line = lines.line();
            if (isDisconnectLine(line))
                return SessionEnd{"scollegato dal nodo"};
            // Under NOCALL the node sends no callsign first, and the first
            // line is the user's first request.
            if (callPending) {
                callPending = false;
                if (takeCallsign(line))
                    continue;
            }
            if (isQuitWord(line)) {
                log.write("uscita");
                return sayAndEnd(closingLine, "richiesta dell'utente");
            }
            if (!requests.take(calls.now())) {
                return sayAndEnd(tooManyRequestsLine,
                    "più di " + std::to_string(options.requestsPerMinute) + " richieste in un minuto");
            }
            if (lines.wasCut()) {
                log.write("riga tagliata a " + std::to_string(longestRequest) + " byte");
                if (std::optional<SessionEnd> end = say(cutLineWarning()))
                    return *end;
            }
            if (std::optional<SessionEnd> end = answer(line))
                return *end;
        }
    }

    std::optional<SessionEnd> answer(std::string_view line)
    {
        // An argument cannot hold a NUL, and tovla ends its command tail
        // at one anyway.
        std::string_view request = line.substr(0, line.find('\0'));
        AnswerRun run;
        std::optional<std::vector<std::string>> words = searchWords(request);
        if (words) {
            log.write("ricerca", line);
            run.program = finderBeside(program, "/");
            run.arguments.push_back("tovla-find");
            run.arguments.insert(run.arguments.end(), words->begin(), words->end());
        } else {
            log.write("richiesta", line);
            // The request goes as one argument, so nothing in it is ever
            // read by a shell.
            run.program = program;
            run.arguments = {"tovla", std::string(request)};
        }
        AnswerRoad road{calls, connection, output, log, deadline, promptText};
        switch (answerRequest(road, run)) {
        case AnswerEnd::Answered:
            return std::nullopt;
        case AnswerEnd::NotAvailable:
            // Without tovla-find the topics are still there to ask for.
            if (words)
                return say(std::string(searchNotAvailableLine) + std::string(promptText));
            return sayAndEnd(notAvailableLine, "servizio non disponibile");
        case AnswerEnd::Closed:
            return SessionEnd{"collegamento chiuso dall'altra parte durante la risposta", false};
        case AnswerEnd::WriteTimedOut:
            return SessionEnd{"scrittura ferma da " + secondsText(options.writeTime) + " s", false};
        case AnswerEnd::SessionOver:
            break;
        }
        return sayAndEnd(sessionOverLine, "tempo della sessione scaduto durante la risposta");
    }

    // Takes `line` as the caller's callsign; yields false when it is none.
    bool takeCallsign(std::string_view line)
    {
        std::string call = checkedCallsign(line);
        if (call.empty()) {
            log.write("nessun nominativo nella prima riga: è la prima richiesta");
            return false;
        }
        log.caller = call;
        log.write("nominativo dalla prima riga");
        return true;
    }

    // The host sends on what it holds only while the connection lasts:
    // everything the user sends now is read and dropped until the other end
    // closes, or until what was sent can have reached the user and the
    // linger time after. That wait is never longer than the session's own
    // time: a link slower than the one reckoned with still ends.
    void linger()
    {
        SessionClock::time_point now = calls.now();
        SessionClock::time_point reached = connection.link.allReached(now);
        SessionClock::time_point latest = deadline > now ? deadline : now;
        SessionClock::time_point until = (reached < latest ? reached : latest) + options.lingerTime;
        while (connection.read(input.data(), input.size(), until).end == ReadEnd::Bytes) {
        }
    }
};

} // namespace

int runSession(const SessionOptions& commandLine, const SessionCalls& calls, int input, int output)
{
    // A user who has gone is a failing write, told by its error, not a
    // signal that ends the session before it can log it.
    calls.ignoreBrokenPipe();

    SessionSettings settings = readSettingsFile(commandLine.settingsPath.c_str());
    SessionLog log = sessionLogOf(settings, calls);
    log.standardErrorIsConnection = calls.sameFile(STDERR_FILENO, output) || calls.sameFile(STDERR_FILENO, input);
    SessionOptions options = commandLine;
    for (const std::string& problem : takeSessionSettings(settings, options))
        log.write(problem);
    if (!std::getenv("TOVLA_ROOT") && settings.root)
        ::setenv("TOVLA_ROOT", settings.root->c_str(), 1);
    if (!std::getenv("TOVLA_FIND_LIMIT") && settings.findLimit)
        ::setenv("TOVLA_FIND_LIMIT", settings.findLimit->c_str(), 1);
    if (options.call) {
        std::string call = checkedCallsign(*options.call);
        if (call.empty())
            log.write("nominativo non valido:", *options.call);
        else
            log.caller = call;
    }

    std::string program = programPath(calls);
    Connection connection(calls, input, output, options.writeTime, options.rate);
    HostOutput hostOutput(rowOf(options.host));
    Session session{options, calls, log, connection, hostOutput, program, calls.now() + options.sessionTime};
    log.write("collegato (" + std::string(nameOf(options.host)) + ")");
    SessionEnd end = session.serve();
    if (end.connected)
        session.linger();
    log.write("fine: " + end.reason);
    return 0;
}
