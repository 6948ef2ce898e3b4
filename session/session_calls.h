#pragma once

#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

/// The clock of every time limit of the session.
using SessionClock = std::chrono::steady_clock;

/// Every call the session makes to the operating system: waiting on and
/// moving bytes over the connection and tovla's pipes, starting, ending and
/// waiting for tovla, the clock of its time limits, and what it asks of its
/// own descriptors. The program passes the operating system's own table; a
/// test passes one with a call replaced, to count the waits, move the clock
/// or make a call fail. Each returns as the call it stands for does, with
/// errno set on failure. The last three are the log's and the settings
/// file's, which are named by a path, not held as a descriptor.
struct SessionCalls {
    int (*poll)(pollfd* waited, nfds_t count, int milliseconds);
    ssize_t (*read)(int descriptor, void* buffer, std::size_t size);
    ssize_t (*write)(int descriptor, const void* buffer, std::size_t size);
    int (*close)(int descriptor);
    /// A pipe whose two ends are closed on exec: `ends[0]` reads.
    int (*makePipe)(int ends[2]);
    /// Whether writes to `descriptor` return at once instead of waiting for
    /// room: yields the earlier setting (0 or 1), or -1.
    int (*setNonBlocking)(int descriptor, bool nonBlocking);
    /// Sends each small write at once on a TCP connection (TCP_NODELAY);
    /// yields 0, or -1 on any other kind of descriptor.
    int (*sendAtOnce)(int descriptor);
    /// Starts `program` with `arguments` (ending with a null) and the
    /// session's environment: standard input from /dev/null, standard output
    /// and standard error to the given descriptors, and SIGPIPE as any
    /// program starts with it. Yields 0 with `child` set, or an error
    /// number.
    int (*spawn)(pid_t* child, const char* program, char* const arguments[], int output, int errors);
    int (*kill)(pid_t child, int signal);
    /// Waits for `child` to end, again after an interruption.
    pid_t (*wait)(pid_t child, int* status);
    SessionClock::time_point (*now)();
    /// Makes a write to a connection that has gone fail with EPIPE instead
    /// of ending the session by SIGPIPE.
    void (*ignoreBrokenPipe)();
    /// Whether the two descriptors are one file (the one socket, say).
    bool (*sameFile)(int first, int second);
    /// The path of this running program, or an empty one when the system
    /// cannot tell.
    std::string (*ownPath)();
    /// Appends `size` bytes to the end of the file at `path`, made when it
    /// is missing, only when it is a regular file that is no symbolic link
    /// (never waiting on a FIFO or a device). Yields whether every byte
    /// went.
    bool (*appendToFile)(const char* path, const char* bytes, std::size_t size);
    /// Whether `path` names a regular file, or a symbolic link to one.
    bool (*isRegularFile)(const char* path);
    /// Hands `line` to the system's log as tovla-session's, facility daemon;
    /// the system stamps its own time.
    void (*systemLog)(std::string_view line);
};

/// The operating system's own calls.
SessionCalls realSessionCalls();
