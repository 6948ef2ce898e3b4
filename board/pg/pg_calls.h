#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Where the PG program finds what it runs and reads, as the system and the
/// install give it.
struct PgPlaces {
    /// The settings file.
    std::string configuration;
    /// tovla, run when TOVLA_PROGRAM does not name another.
    std::string program;
    /// The log when neither the environment nor the settings name one.
    std::string log;
    /// The bytes that end a folder in a path.
    std::string_view separators = "/";
};

/// A program started by the PG program: the system's own handle of it and
/// of the two pipes its standard output and standard error go to.
struct ChildProcess {
    std::intptr_t process = -1;
    std::intptr_t output = -1;
    std::intptr_t errors = -1;
};

/// How a child ended: by a signal (with its number), or with a status.
struct ChildEnd {
    bool bySignal = false;
    int number = 0;
};

/// Every call the PG program makes to the operating system, passed in as
/// one table: the POSIX one, the Windows one, or a test's. Each is told in
/// its own words below.
struct PgCalls {
    /// Readies the process: a write to a reader that has gone fails
    /// instead of ending the program, and standard output takes bytes as
    /// they are.
    void (*prepare)();
    /// Where things are, as the install wrote it into the program, or the
    /// system's defaults.
    PgPlaces (*places)();
    /// The environment variable `name`, set (even empty) or not.
    std::optional<std::string> (*variable)(const char* name);
    /// Sets the environment variable `name`, for this process and every
    /// program it starts.
    void (*setVariable)(const char* name, const std::string& value);
    /// Starts `arguments[0]` (looked for on the PATH when it names no
    /// folder) with `arguments`, no shell in between: standard input is
    /// this process's, standard output and standard error each a pipe that
    /// `child` holds the reading end of. Yields 0, or an error number.
    int (*start)(ChildProcess& child, const std::vector<std::string>& arguments);
    /// Reads what the child wrote on one of its pipes: the bytes read, 0 at
    /// its end, -1 on failure.
    std::ptrdiff_t (*readPipe)(std::intptr_t pipe, char* buffer, std::size_t size);
    /// Closes this process's end of a pipe.
    void (*closePipe)(std::intptr_t pipe);
    /// Waits for the child to end and tells how it did.
    ChildEnd (*wait)(ChildProcess& child);
    /// The name of signal `number` (KILL for 9), or its number.
    std::string (*signalName)(int number);
    /// Writes all of `bytes` to standard output; false when they cannot go.
    bool (*writeOutput)(std::string_view bytes);
    /// Writes all of `bytes` to standard error, as far as it takes them.
    void (*writeErrors)(std::string_view bytes);
    /// Appends `line` to the log at `path` when it is a regular file, or
    /// none yet: never through a symbolic link. False when it did not.
    bool (*appendToLog)(const std::string& path, std::string_view line);
    /// The local time as a log line opens with it, 2024-05-01T18:30:00+0200.
    std::string (*timeStamp)();
    /// The text of an error number, for the log.
    std::string (*errorText)(int number);
};

/// The operating system's own calls.
PgCalls systemPgCalls();
