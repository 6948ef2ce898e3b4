/*
 * Turns the command line into a session on a socket handed over, a listener, or a session on
 * standard input and output; option errors exit with 2, and help and version with 0, before any of
 * these starts.
 */
#include "session/listener.h"
#include "session/session.h"
#include "session/session_calls.h"
#include "session/session_options.h"

#include "console/system_calls.h"

#include <unistd.h>

#include <span>
#include <string>
#include <string_view>

int main(int argumentCount, char** arguments)
{
    prepareProcess();
    arguments = argumentsInUtf8(argumentCount, arguments);
    std::span<const char* const> all(arguments, argumentCount > 0 ? static_cast<std::size_t>(argumentCount) : 0);
    // With an argument count of 0 there is no program name to skip, and subspan(1) of an empty
    // span is undefined.
    std::span<const char* const> given = all.empty() ? all : all.subspan(1);
    SessionOptions options;
    std::string problem = readSessionOptions(given, options);
    if (!problem.empty()) {
        std::string line = "tovla-session: " + problem + "\n" + std::string(sessionUsageText());
        writeAll(STDERR_FILENO, line.data(), line.size());
        return 2;
    }
    if (options.help) {
        std::string usage = sessionUsageText();
        writeAll(STDOUT_FILENO, usage.data(), usage.size());
        return 0;
    }
    if (options.version) {
        std::string line = "tovla-session " TOVLA_VERSION "\n";
        writeAll(STDOUT_FILENO, line.data(), line.size());
        return 0;
    }
    // A run that a listener started serves the connection it was handed,
    // although its command line, the listener's, names the address too.
    if (options.socket) {
        SessionCalls calls = realSessionCalls();
        // One socket carries both directions, so it is passed as input and as output.
        int connection = calls.takeConnection(*options.socket);
        return connection < 0 ? 1 : runSession(options, calls, connection, connection);
    }
    if (!options.listenAddress.empty())
        return runListener(options, realSessionCalls(), given);
    // The temporary calls object lives until runSession returns, so the Connection inside can hold
    // a reference to it.
    return runSession(options, realSessionCalls(), STDIN_FILENO, STDOUT_FILENO);
}
