#pragma once

#include <optional>
#include <string>
#include <string_view>

/// What the settings file of the board programs (/etc/default/tovla) sets
/// for the session and the board's PG program, each only when a line
/// assigns it, as the line gives it.
struct BoardSettings {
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
void takeSetting(std::string_view line, BoardSettings& settings);

/// The settings that the file at `path` holds; none when it is missing or
/// cannot be read. The file is read as data, never run.
BoardSettings readSettingsFile(const char* path);
