#pragma once

#include <optional>
#include <string>
#include <string_view>

/// What the settings file of the board programs sets for the session: the
/// root of the index and the log, each only when a line assigns it.
struct SessionSettings {
    std::optional<std::string> root;
    std::optional<std::string> log;
    /// TOVLA_FIND_LIMIT, the most records a search lists, for tovla-find.
    std::optional<std::string> findLimit;
};

/// Takes one line of the settings file, as the board's scripts take it:
/// only NAME=VALUE of TOVLA_ROOT, TOVLA_LOG and TOVLA_FIND_LIMIT counts, with or without
/// "export" before it; the value stands up to the first blank, or between
/// one pair of quotes, and is never expanded. A later line wins.
void takeSetting(std::string_view line, SessionSettings& settings);

/// The settings that the file at `path` holds; none when it is missing or
/// cannot be read. The file is read as data, never run.
SessionSettings readSettingsFile(const char* path);

/// The log the session writes: one line per event, with the time, the
/// caller and the text, each control byte shown as tovla shows one.
struct SessionLog {
    /// The file the lines go to; empty, they go to standard error.
    std::string path;
    /// Whether standard error is the user's connection too (as inetd hands
    /// it over), where no log line may go.
    bool standardErrorIsConnection = false;
    /// The caller's callsign, or "-" while there is none.
    std::string caller = "-";

    /// Writes one line with `text`. A log that is a symbolic link, no
    /// regular file, or cannot be written is passed over for standard error,
    /// as the board's scripts do; a line that has nowhere to go is lost.
    void write(std::string_view text) const;
};

/// The log that `settings` and the environment name: TOVLA_LOG from the
/// environment when it is set, even empty, else from the settings, else
/// /var/log/tovla.log.
SessionLog sessionLogOf(const SessionSettings& settings);
