#pragma once

#include <string>
#include <string_view>

/// The log's place where the settings name none.
inline constexpr const char* defaultLogPath = "/var/log/tovla.log";

/// Appends `line` to the log at `path` when it is a regular file, or none
/// yet (then made): never through a symbolic link, never into a device or
/// a pipe. False when the line did not go in.
bool appendToLogFile(const std::string& path, std::string_view line);

/// The local time as a line of the log opens with it,
/// 2024-05-01T18:30:00+0200, or "?" when the system cannot tell it.
std::string logTimeStamp();
