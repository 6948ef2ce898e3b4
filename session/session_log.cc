#include "session/session_log.h"

#include "console/log_file.h"
#include "console/system_calls.h"
#include "text/ascii_text.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The bytes of what the user sent that a line of the log shows by their
// value: besides the control bytes, those from 0x80 up, which a reader in
// some character set would take for a line end (NEL, U+2028) or a quote of
// its own, and the quote.
bool isShownInLog(unsigned char byte)
{
    return isControlByte(byte) || byte >= 0x80 || byte == '"';
}

} // namespace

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
    std::string line = logTimeStamp();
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
        log.path = defaultLogPath;
    return log;
}
