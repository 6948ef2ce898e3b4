#include "session/listener.h"

#include "session/answer.h"
#include "session/connection.h"
#include "session/host_output.h"
#include "session/session_calls.h"
#include "session/session_log.h"
#include "session/session_options.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// How often the listener looks for ended sessions while no connection
// comes, and how long it rests when the system cannot hand it one.
constexpr int reapMilliseconds = 1000;

// Tells a connection past the bound why it is closed, in the host's own
// line end, then closes it.
void refuse(const SessionOptions& options, const SessionCalls& calls, int connection)
{
    {
        Connection refused(calls, connection, connection, std::chrono::seconds(5), options.rate);
        HostOutput output(rowOf(options.host));
        sendText(refused, output,
            "tovla-session: troppi collegamenti, al massimo " + std::to_string(options.connections)
                + ": riprovare tra poco\r\n");
    }
    calls.close(connection);
}

} // namespace

int runListener(const SessionOptions& options, const SessionCalls& calls, std::span<const char* const> arguments)
{
    calls.ignoreBrokenPipe();
    SessionLog log = sessionLogOf(readSettingsFile(options.settingsPath.c_str()), calls);
    const std::string where = options.listenAddress + ":" + options.listenPort;
    // Numbers only, IPv6 ones between brackets or not: a name would need
    // the system's resolver, which a static program cannot load.
    const std::string& address = options.listenAddress;
    std::string host = address.size() > 2 && address.front() == '[' && address.back() == ']'
        ? address.substr(1, address.size() - 2)
        : address;
    std::string problem;
    int listening = calls.listenAt(host, static_cast<std::uint16_t>(std::stoul(options.listenPort)), &problem);
    if (listening < 0) {
        log.write("tovla-session: non posso ascoltare su " + where + ": "
            + (problem.empty() ? "non è un indirizzo IPv4 o IPv6 in cifre" : problem));
        return 1;
    }
    log.write("in ascolto su " + where + ", al massimo " + std::to_string(options.connections) + " collegamenti");

    std::vector<pid_t> serving;
    for (;;) {
        SessionWait waited{listening, waitReadable, 0};
        int ready = calls.poll(&waited, 1, reapMilliseconds);
        std::erase_if(serving, [&](pid_t child) { return calls.hasEnded(child); });
        if (ready <= 0)
            continue;
        int connection = calls.accept(listening);
        if (connection < 0) {
            // A connection gone before it was taken is nothing to tell; a
            // system out of descriptors is, and is given time.
            if (errno != ECONNABORTED && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
                log.write(std::string("tovla-session: nessun collegamento: ") + std::strerror(errno));
                calls.poll(nullptr, 0, reapMilliseconds);
            }
            continue;
        }
        if (serving.size() >= options.connections) {
            log.write("troppi collegamenti: al massimo " + std::to_string(options.connections) + ", uno rifiutato");
            refuse(options, calls, connection);
            continue;
        }
        pid_t child = -1;
        int failure = calls.serveElsewhere(&child, connection, arguments);
        calls.close(connection);
        if (failure != 0)
            log.write(std::string("tovla-session: non posso servire un collegamento: ") + std::strerror(failure));
        else
            serving.push_back(child);
    }
}
