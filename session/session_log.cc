#include "session/session_log.h"

#include "console/system_calls.h"
#include "text/ascii_text.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view blanks = " \t";

std::string_view withoutLeadingBlanks(std::string_view text)
{
    std::size_t first = text.find_first_not_of(blanks);
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

// The value of an assignment as the shell would take it without expanding
// anything: between one pair of quotes, else up to the first blank.
std::string_view settingValue(std::string_view value)
{
    if (!value.empty() && (value.front() == '\'' || value.front() == '"')) {
        std::string_view inside = value.substr(1);
        return inside.substr(0, inside.find(value.front()));
    }
    return value.substr(0, value.find_first_of(blanks));
}

// The time as the board's scripts write it, 2024-05-01T18:30:00+0200. The
// offset is reckoned from the local and the universal time, as the Windows
// C library writes the zone's name for %z.
std::string timeStamp()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    std::tm universal{};
    char text[32];
    if (localtime_r(&now, &local) == nullptr || gmtime_r(&now, &universal) == nullptr
        || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local) == 0)
        return "?";
    int days = local.tm_year != universal.tm_year ? (local.tm_year > universal.tm_year ? 1 : -1)
                                                  : local.tm_yday - universal.tm_yday;
    int minutes = (days * 24 + local.tm_hour - universal.tm_hour) * 60 + local.tm_min - universal.tm_min;
    char offset[8];
    std::snprintf(
        offset, sizeof offset, "%c%02d%02d", minutes < 0 ? '-' : '+', std::abs(minutes) / 60, std::abs(minutes) % 60);
    return std::string(text) + offset;
}

// The bytes of what the user sent that a line of the log shows by their
// value: besides the control bytes, those from 0x80 up, which a reader in
// some character set would take for a line end (NEL, U+2028) or a quote of
// its own, and the quote.
bool isShownInLog(unsigned char byte)
{
    return isControlByte(byte) || byte >= 0x80 || byte == '"';
}

} // namespace

void takeSetting(std::string_view line, SessionSettings& settings)
{
    std::string_view setting = withoutLeadingBlanks(line);
    if (setting.starts_with("export") && setting.size() > 6 && blanks.find(setting[6]) != std::string_view::npos)
        setting = withoutLeadingBlanks(setting.substr(6));
    std::size_t equals = setting.find('=');
    if (equals == std::string_view::npos)
        return;
    std::string_view name = setting.substr(0, equals);
    std::string value(settingValue(setting.substr(equals + 1)));
    if (name == "TOVLA_ROOT")
        settings.root = value;
    else if (name == "TOVLA_LOG")
        settings.log = value;
    else if (name == "TOVLA_RATE")
        settings.rate = value;
    else if (name == "TOVLA_REQUESTS")
        settings.requests = value;
    else if (name == "TOVLA_FIND_LIMIT")
        settings.findLimit = value;
}

SessionSettings readSettingsFile(const char* path, const SessionCalls& calls)
{
    SessionSettings settings;
    if (!calls.isRegularFile(path))
        return settings;
    std::ifstream file(path, std::ios::binary);
    std::string line;
    while (std::getline(file, line))
        takeSetting(line, settings);
    return settings;
}

void SessionLog::write(std::string_view text) const
{
    writeLine(text, std::nullopt);
}

void SessionLog::write(std::string_view text, std::string_view quoted) const
{
    writeLine(text, quoted);
}

void SessionLog::writeLine(std::string_view text, std::optional<std::string_view> quoted) const
{
    std::string line = timeStamp();
    std::size_t stamped = line.size() + 1;
    line += ' ';
    line += visibleText(caller, isShownInLog);
    line += ' ';
    line += visibleText(text);
    if (quoted) {
        line += " \"";
        line += visibleText(*quoted, isShownInLog);
        line += '"';
    }
    line += '\n';
    if (!path.empty() && calls.appendToFile(path.c_str(), line.data(), line.size()))
        return;
    if (!standardErrorIsConnection)
        writeAll(STDERR_FILENO, line.data(), line.size());
    else
        calls.systemLog(std::string_view(line).substr(stamped, line.size() - stamped - 1));
}

SessionLog sessionLogOf(const SessionSettings& settings, const SessionCalls& calls)
{
    SessionLog log;
    log.calls = calls;
    if (const char* fromEnvironment = std::getenv("TOVLA_LOG"))
        log.path = fromEnvironment;
    else if (settings.log)
        log.path = *settings.log;
    else
        log.path = "/var/log/tovla.log";
    return log;
}
