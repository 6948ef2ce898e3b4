#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

/// The clock of every time limit of the session.
using SessionClock = std::chrono::steady_clock;

/// A descriptor waited on and what is waited for, as poll(2) takes one; the
/// flags are the session's own, and each system's unit maps them onto its
/// own wait.
struct SessionWait {
    int descriptor;
    short events;
    short revents;
};
/// Bytes to read, or the other end has closed its side.
inline constexpr short waitReadable = 0x001;
/// Room to write.
inline constexpr short waitWritable = 0x004;
/// The descriptor has failed, the other end has gone, or it is none.
inline constexpr short waitFailed = 0x008;
inline constexpr short waitHungUp = 0x010;
inline constexpr short waitInvalid = 0x020;

/// Every call the session makes to the operating system: waiting on and
/// moving bytes over the connection and tovla's pipes, starting, ending and
/// waiting for tovla, the clock of its time limits, and what it asks of its
/// own descriptors. The program passes the operating system's own table; a
/// test passes one with a call replaced, to count the waits, move the clock
/// or make a call fail. Each returns as the call it stands for does, with
/// errno set on failure. The last three are the log's and the settings
/// file's, which are named by a path, not held as a descriptor.
struct SessionCalls {
    /// Waits for one of `waited`, as poll(2); with none, it only waits.
    int (*poll)(SessionWait* waited, std::size_t count, int milliseconds);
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
    /// Hands `line` to the system's log as tovla-session's, facility daemon;
    /// the system stamps its own time.
    void (*systemLog)(std::string_view line);
    /// A TCP socket listening at `host`, an IPv4 or IPv6 address in digits
    /// without brackets, and `port`, closed on exec; or -1, with `problem`
    /// left empty where `host` is no such address and telling why otherwise.
    int (*listenAt)(const std::string& host, std::uint16_t port, std::string* problem);
    /// The next connection to `listening`, closed on exec, or -1.
    int (*accept)(int listening);
    /// Starts this program again to serve `connection`: with `arguments`,
    /// this run's own (the Windows unit takes them from the system's own
    /// command line), and "--from-listener=N" after them, N naming what the new
    /// run takes the connection from. Yields 0 with `child` set, or an
    /// error number.
    int (*serveElsewhere)(pid_t* child, int connection, std::span<const char* const> arguments);
    /// The connection that "--from-listener=N" names in a run that a listener
    /// started, or -1.
    int (*takeConnection)(int given);
    /// Whether `child` has ended, without waiting; an ended child is
    /// forgotten by the system.
    bool (*hasEnded)(pid_t child);
    /// How `status`, as the wait above gave it, tells that a child was ended
    /// by its system rather than by its own exit ("terminato dal segnale
    /// KILL"), or empty.
    std::string (*abnormalEnd)(int status);
};

/// The operating system's own calls.
SessionCalls realSessionCalls();
