#include "session/connection.h"

#include <cerrno>
#include <chrono>

namespace {

bool interrupted(int error)
{
    return error == EINTR || error == EAGAIN || error == EWOULDBLOCK;
}

} // namespace

int pollTimeout(SessionClock::time_point deadline, SessionClock::time_point now)
{
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    constexpr long long day = 24LL * 60 * 60 * 1000;
    if (left <= 0)
        return 0;
    return static_cast<int>(left < day ? left : day);
}

Connection::Connection(
    const SessionCalls& calls, int input, int output, SessionClock::duration writeTime, unsigned rate)
    : calls(calls)
    , input(input)
    , output(output)
    , writeTime(writeTime)
    , link{rate, {}}
{
    // A blocking write would wait for as long as the other end takes: only
    // in non-blocking mode can poll() bound it.
    wasNonBlocking = calls.setNonBlocking(output, true);
    calls.sendAtOnce(output);
}

Connection::~Connection()
{
    if (wasNonBlocking == 0)
        calls.setNonBlocking(output, false);
}

ReadResult Connection::read(char* buffer, std::size_t size, SessionClock::time_point deadline)
{
    for (;;) {
        SessionWait waited{input, waitReadable, 0};
        int ready = calls.poll(&waited, 1, pollTimeout(deadline, calls.now()));
        if (ready < 0 && errno != EINTR)
            return {ReadEnd::Closed, 0};
        if (ready <= 0) {
            if (calls.now() >= deadline)
                return {ReadEnd::TimedOut, 0};
            continue;
        }
        // The same socket is often standard output as well, and so in
        // non-blocking mode: a read may find nothing after all.
        ssize_t got = calls.read(input, buffer, size);
        if (got > 0)
            return {ReadEnd::Bytes, static_cast<std::size_t>(got)};
        if (got == 0 || !interrupted(errno))
            return {ReadEnd::Closed, 0};
    }
}

WriteEnd Connection::write(std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = calls.write(output, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            link.handOver(static_cast<std::size_t>(written), calls.now());
            continue;
        }
        if (written < 0 && !interrupted(errno))
            return WriteEnd::Closed;
        // No room yet: wait for some, for the write time at most.
        SessionWait waited{output, waitWritable, 0};
        SessionClock::time_point now = calls.now();
        int ready = calls.poll(&waited, 1, pollTimeout(now + writeTime, now));
        if (ready == 0)
            return WriteEnd::TimedOut;
        if (ready < 0 && errno != EINTR)
            return WriteEnd::Closed;
        if (ready > 0 && (waited.revents & (waitFailed | waitHungUp | waitInvalid)) && !(waited.revents & waitWritable))
            return WriteEnd::Closed;
    }
    return WriteEnd::Written;
}
