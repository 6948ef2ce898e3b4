#pragma once

#include "session/connection.h"

#include <string>
#include <string_view>
#include <vector>

struct HostOutput;
struct SessionLog;

/// How the answer to one request ended.
enum class AnswerEnd {
    /// Everything the program wrote reached the connection, and the text to
    /// follow it with.
    Answered,
    /// The program could not be started (it is missing or cannot be run):
    /// logged, and nothing answered.
    NotAvailable,
    /// The other end went away: the session ends quietly.
    Closed,
    /// A write found no room for the write time.
    WriteTimedOut,
    /// The session's deadline passed in the middle of the answer.
    SessionOver,
};

/// What answering needs besides the request: the calls, where the output
/// goes and through which rules, where failures are told, and the text that
/// follows a whole answer.
struct AnswerRoad {
    const SessionCalls& calls;
    Connection& connection;
    HostOutput& output;
    const SessionLog& log;
    SessionClock::time_point sessionDeadline;
    /// Written with the answer's last bytes, in the same write.
    std::string_view after;
};

/// A program to run and its arguments, the first its name as it is told
/// it.
struct AnswerRun {
    std::string program;
    std::vector<std::string> arguments;
};

/// Runs `run` (no shell in between), standard input from /dev/null, and
/// passes every byte of its standard output to the connection through the
/// host's rules as it comes, its last bytes in one write with the road's
/// `after`; each line of its standard error goes to the log, as does an end
/// by a signal. When the answer cannot go on, or the session's deadline
/// comes, the program is killed and waited for, so that nothing of the
/// session is left running.
AnswerEnd answerRequest(const AnswerRoad& road, const AnswerRun& run);

/// The bytes of `text` through the host's rules to the connection.
WriteEnd sendText(Connection& connection, HostOutput& output, std::string_view text);
