#pragma once

#include "session/session_calls.h"

#include <optional>
#include <string>
#include <string_view>

/// What the settings file of the board programs sets for the session, each
/// only when a line assigns it, as the line gives it.
struct SessionSettings {
    /// TOVLA_ROOT, the root of the index.
    std::optional<std::string> root;
    /// TOVLA_LOG, the log.
    std::optional<std::string> log;
    /// TOVLA_RATE, the user's link in bit/s.
    std::optional<std::string> rate;
    /// TOVLA_REQUESTS, the most requests answered in a minute.
    std::optional<std::string> requests;
    /// TOVLA_FIND_LIMIT, the most records a search lists, for tovla-find.
    std::optional<std::string> findLimit;
};

/// Takes one line of the settings file, as the board's scripts take it:
/// only NAME=VALUE of the names above counts, with or without "export"
/// before it; the value stands up to the first blank, or between one pair
/// of quotes, and is never expanded. A later line wins.
void takeSetting(std::string_view line, SessionSettings& settings);

/// The settings that the file at `path` holds; none when it is missing,
/// no regular file or cannot be read. The file is read as data, never run.
SessionSettings readSettingsFile(const char* path, const SessionCalls& calls);

/// The log the session writes: one line per event, with the time, the
/// caller and the text. The session's own text and tovla's lines show each
/// control byte as tovla shows one (\x0A); what the user sent, the caller
/// included, shows each byte from 0x80 up and the double quote that way
/// too (\xE8, \x22), so that nothing a user sends can make a line or a
/// quote of its own, whatever character set the log is read in.
struct SessionLog {
    /// The file the lines go to; empty, there is none.
    std::string path;
    /// Whether standard error is the user's connection too (as inetd hands
    /// it over), where no log line may go.
    bool standardErrorIsConnection = false;
    /// The caller's callsign, or "-" while there is none.
    std::string caller = "-";
    /// The calls that write the lines: to the file, and to the system's log
    /// the lines that the file cannot take while standard error is the
    /// connection (with the caller and the text only).
    SessionCalls calls = realSessionCalls();

    /// Writes one line with `text`. A log that is a symbolic link, no
    /// regular file, or cannot be written (or none) is passed over for
    /// standard error, as the board's scripts do, or for the system's log
    /// when standard error is the connection.
    void write(std::string_view text) const;
    /// Writes one line with `text`, a blank and `quoted`, what the user
    /// sent, between double quotes.
    void write(std::string_view text, std::string_view quoted) const;

private:
    void writeLine(std::string_view text, std::optional<std::string_view> quoted) const;
};

/// The log that `settings` and the environment name: TOVLA_LOG from the
/// environment when it is set, even empty, else from the settings, else
/// /var/log/tovla.log; written with `calls`.
SessionLog sessionLogOf(const SessionSettings& settings, const SessionCalls& calls);
