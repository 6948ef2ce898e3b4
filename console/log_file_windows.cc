/*
 * Gives each line its own open, check, write and close through Win32 calls, and builds the time
 * stamp from the local time and the zone's bias.
 */
#include "console/log_file.h"

#include "console/windows_calls.h"

#include <windows.h>

#include <cstdio>

// The log is opened without following a link (a reparse point is opened
// itself, and refused), and only a file on disk takes the line.
bool appendToLogFile(const std::string& path, std::string_view line)
{
    HANDLE log = CreateFileW(wideOf(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (log == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION information{};
    bool written = GetFileType(log) == FILE_TYPE_DISK && GetFileInformationByHandle(log, &information)
        && (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0;
    // A write may take only part of the line, so the rest goes round again; a count of 0 ends the
    // loop as a failure instead of spinning.
    while (written && !line.empty()) {
        DWORD count = 0;
        written = WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &count, nullptr) && count > 0;
        line.remove_prefix(written ? count : 0);
    }
    CloseHandle(log);
    return written;
}

std::string logTimeStamp()
{
    SYSTEMTIME local{};
    GetLocalTime(&local);
    TIME_ZONE_INFORMATION zone{};
    DWORD kind = GetTimeZoneInformation(&zone);
    // The bias is UTC minus local time in minutes, so its sign is turned: -60 with a daylight bias
    // of -60 gives 120 east, shown as +0200.
    long bias = zone.Bias + (kind == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : zone.StandardBias);
    long east = -bias;
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u%c%02ld%02ld", local.wYear, local.wMonth, local.wDay,
        local.wHour, local.wMinute, local.wSecond, east < 0 ? '-' : '+', (east < 0 ? -east : east) / 60,
        (east < 0 ? -east : east) % 60);
    return text;
}
