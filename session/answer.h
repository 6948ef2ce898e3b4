#pragma once

#include "session/connection.h"

#include <string>
#include <string_view>

struct HostOutput;
struct SessionLog;

/// How the answer to one request ended.
enum class AnswerEnd {
    /// Everything tovla wrote reached the connection (a tovla that could not
    /// be started has been logged, and answered nothing).
    Answered,
    /// The other end went away: the session ends quietly.
    Closed,
    /// A write found no room for the write time.
    WriteTimedOut,
    /// The session's deadline passed in the middle of the answer.
    SessionOver,
};

/// What answering needs besides the request: the program to run, where its
/// output goes and through which rules, and where failures are told.
struct AnswerRoad {
    const std::string& program;
    Connection& connection;
    HostOutput& output;
    const SessionLog& log;
    SessionClock::time_point sessionDeadline;
};

/// Runs `program` with `request` as its one argument (no shell in
/// between), standard input from /dev/null, and passes every byte of its
/// standard output to the connection through the host's rules as it comes;
/// each line of its standard error goes to the log, as does an end by a
/// signal. When the answer cannot go on, the program is killed and waited
/// for, so that nothing of the session is left running.
AnswerEnd answerRequest(const AnswerRoad& road, std::string_view request);

/// The bytes of `text` through the host's rules to the connection.
WriteEnd sendText(Connection& connection, HostOutput& output, std::string_view text);
