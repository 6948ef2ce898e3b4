#include "session/session.h"

#include "session/answer.h"
#include "session/connection.h"
#include "session/host_output.h"
#include "session/line_input.h"
#include "session/session_log.h"
#include "session/session_options.h"
#include "session/session_words.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

bool sameFile(int first, int second)
{
    struct stat one {};
    struct stat other {};
    return ::fstat(first, &one) == 0 && ::fstat(second, &other) == 0 && one.st_dev == other.st_dev
        && one.st_ino == other.st_ino;
}

// The tovla that answers: the one TOVLA_PROGRAM names, as for the board's
// scripts, else the one installed beside this program.
std::string programPath()
{
    if (const char* named = std::getenv("TOVLA_PROGRAM"); named && *named)
        return named;
    std::array<char, PATH_MAX> self;
    ssize_t size = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (size <= 0)
        return TOVLA_INSTALLED_PROGRAM;
    std::string path(self.data(), static_cast<std::size_t>(size));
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

struct Session {
    const SessionOptions& options;
    SessionLog& log;
    Connection& connection;
    HostOutput& output;
    const std::string& program;
    SessionClock::time_point deadline;

    std::array<char, 4096> input{};
    std::size_t inputAt = 0;
    std::size_t inputSize = 0;
    LineInput lines{};
    TelnetInput telnet{};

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

    // Waits for the next whole line; yields the end met instead, if any.
    std::optional<SessionEnd> nextLine()
    {
        for (;;) {
            while (inputAt < inputSize) {
                char byte = input[inputAt++];
                if (output.host == Host::Telnet && !telnet.take(static_cast<unsigned char>(byte), byte))
                    continue;
                if (lines.take(byte))
                    return std::nullopt;
            }
            SessionClock::time_point idleDeadline = SessionClock::now() + options.idleTime;
            bool idleFirst = idleDeadline < deadline;
            ReadResult read = connection.read(input.data(), input.size(), idleFirst ? idleDeadline : deadline);
            if (read.end == ReadEnd::Closed)
                return SessionEnd{"collegamento chiuso dall'altra parte", false};
            if (read.end == ReadEnd::TimedOut) {
                if (std::optional<SessionEnd> end = say(idleFirst ? idleLine : sessionOverLine))
                    return end;
                return SessionEnd{idleFirst ? "nessuna richiesta da " + secondsText(options.idleTime) + " s"
                                            : "tempo della sessione scaduto"};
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
            if (callPending) {
                callPending = false;
                takeCallsign(line);
                continue;
            }
            if (isQuitWord(line)) {
                log.write("uscita");
                if (std::optional<SessionEnd> end = say(closingLine))
                    return *end;
                return SessionEnd{"richiesta dell'utente"};
            }
            if (lines.wasCut()) {
                log.write("riga tagliata a " + std::to_string(longestRequest) + " byte");
                if (std::optional<SessionEnd> end = say(cutLineWarning()))
                    return *end;
            }
            log.write("richiesta", line);
            AnswerRoad road{program, connection, output, log, deadline};
            switch (answerRequest(road, line)) {
            case AnswerEnd::Answered:
                break;
            case AnswerEnd::Closed:
                return SessionEnd{"collegamento chiuso dall'altra parte durante la risposta", false};
            case AnswerEnd::WriteTimedOut:
                return SessionEnd{"scrittura ferma da " + secondsText(options.writeTime) + " s", false};
            case AnswerEnd::SessionOver:
                if (std::optional<SessionEnd> end = say(sessionOverLine))
                    return *end;
                return SessionEnd{"tempo della sessione scaduto durante la risposta"};
            }
            if (std::optional<SessionEnd> end = say(promptText))
                return *end;
        }
    }

    void takeCallsign(std::string_view line)
    {
        std::string call = checkedCallsign(line);
        if (call.empty()) {
            log.write("nominativo non valido:", line);
            return;
        }
        log.caller = call;
        log.write("nominativo dalla prima riga");
    }

    // The host sends on what it holds only while the connection lasts:
    // everything the user sends now is read and dropped until the other end
    // closes or the linger time is over.
    void linger()
    {
        SessionClock::time_point until = SessionClock::now() + options.lingerTime;
        while (connection.read(input.data(), input.size(), until).end == ReadEnd::Bytes) {
        }
    }
};

} // namespace

int runSession(const SessionOptions& commandLine)
{
    // A user who has gone is a failing write, told by its error, not a
    // signal that ends the session before it can log it.
    std::signal(SIGPIPE, SIG_IGN);

    SessionSettings settings = readSettingsFile(commandLine.settingsPath.c_str());
    SessionLog log = sessionLogOf(settings);
    log.standardErrorIsConnection = sameFile(STDERR_FILENO, STDOUT_FILENO) || sameFile(STDERR_FILENO, STDIN_FILENO);
    SessionOptions options = commandLine;
    for (const std::string& problem : takeSessionSettings(settings, options))
        log.write(problem);
    if (!std::getenv("TOVLA_ROOT") && settings.root)
        ::setenv("TOVLA_ROOT", settings.root->c_str(), 1);
    if (options.call) {
        std::string call = checkedCallsign(*options.call);
        if (call.empty())
            log.write("nominativo non valido:", *options.call);
        else
            log.caller = call;
    }

    std::string program = programPath();
    Connection connection(STDIN_FILENO, STDOUT_FILENO, options.writeTime);
    HostOutput output(options.host);
    Session session{options, log, connection, output, program, SessionClock::now() + options.sessionTime};
    log.write("collegato (" + std::string(nameOf(options.host)) + ")");
    SessionEnd end = session.serve();
    if (end.connected)
        session.linger();
    log.write("fine: " + end.reason);
    return 0;
}
