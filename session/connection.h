#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

/// The clock of every time limit of the session.
using SessionClock = std::chrono::steady_clock;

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
/// it was when the connection is destroyed.
struct Connection {
    Connection(int input, int output, SessionClock::duration writeTime);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// Waits until `deadline` for bytes, and reads at most `size` of them.
    ReadResult read(char* buffer, std::size_t size, SessionClock::time_point deadline);
    /// Hands every byte of `bytes` over, each write waiting at most the
    /// write time for room.
    WriteEnd write(std::string_view bytes);

    const int input;
    const int output;
    const SessionClock::duration writeTime;

private:
    int outputFlags = -1;
};

/// The milliseconds from now to `deadline`, for poll(): 0 once it has
/// passed, and at most a day.
int pollTimeout(SessionClock::time_point deadline);
