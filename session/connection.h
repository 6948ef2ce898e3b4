#pragma once

#include "session/link_time.h"
#include "session/session_calls.h"

#include <cstddef>
#include <string_view>

/// How a wait for the user's bytes ended.
enum class ReadEnd {
    /// Bytes came; `ReadResult::size` says how many.
    Bytes,
    /// The other end closed the connection, or reading it failed.
    Closed,
    /// The deadline passed first.
    TimedOut,
};

struct ReadResult {
    ReadEnd end = ReadEnd::Closed;
    std::size_t size = 0;
};

/// How a write to the user ended.
enum class WriteEnd {
    Written,
    /// The other end is gone (EPIPE, ECONNRESET and their like).
    Closed,
    /// Not all of it could be handed over within the write time.
    TimedOut,
};

/// The user's connection: standard input and standard output as the node,
/// inetd or ax25d hand them over, read and written only by waiting for them
/// with poll(), so that no read and no write waits past its time limit.
/// Standard output is put in non-blocking mode for the session and back as
/// it was when the connection is destroyed; on TCP each write goes out at
/// once, since a prompt held back for the other end's acknowledgement costs
/// the user 40 ms a request.
struct Connection {
    Connection(const SessionCalls& calls, int input, int output, SessionClock::duration writeTime, unsigned rate);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// Waits until `deadline` for bytes, and reads at most `size` of them.
    ReadResult read(char* buffer, std::size_t size, SessionClock::time_point deadline);
    /// Hands every byte of `bytes` over, each write waiting at most the
    /// write time for room, and counts them on the link.
    WriteEnd write(std::string_view bytes);

    const SessionCalls& calls;
    const int input;
    const int output;
    const SessionClock::duration writeTime;
    /// When what has been written can have reached the user.
    LinkTime link;

private:
    int wasNonBlocking = -1;
};

/// The milliseconds from `now` to `deadline`, for poll(): 0 once it has
/// passed, and at most a day.
int pollTimeout(SessionClock::time_point deadline, SessionClock::time_point now);
