// A client that behaves as a node towards the program it connects to: it
// sends the bytes of its standard input as they are (the callsign line and
// CR LF lines, the disconnect line included, when the input holds them),
// and writes everything it receives to standard output until the other end
// closes. Options end the connection from this side first, as a user who
// hangs up does:
//   tovla_node_client PORT [--stop-after BYTES] [--until TEXT]
//                     [--close-after SECONDS] [--time-limit SECONDS] [--no-read]
//                     [--rate BPS]
// --stop-after closes once that many bytes have come, --until once TEXT has
// come, --close-after that long after the input was sent. --no-read reads
// nothing, with a small receive buffer, as a user whose link has stalled,
// until --close-after closes. --rate behaves as a LinBPQ node in front of a
// radio link of BPS bit/s: it takes everything at once, passes it on to the
// user (standard output) at the link's rate, ten bits a byte, each byte
// behind those before it, and drops what it still holds when the program's
// side closes, as the node's close handling does. Past the time
// limit (20 s unless given) it gives up with status 124, so that a session
// that never ends fails a test instead of holding it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool writeAll(int descriptor, const char* bytes, std::size_t size)
{
    while (size > 0) {
        ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

struct Arrival {
    Clock::time_point time;
    std::size_t size;
};

// How much of what came, in `arrivals`, a node passing it on at `rate`
// bit/s has passed on by `closed`.
std::size_t passedOn(const std::vector<Arrival>& arrivals, double rate, Clock::time_point closed)
{
    using Seconds = std::chrono::duration<double>;
    Clock::time_point free = Clock::time_point::min();
    std::size_t passed = 0;
    for (const Arrival& arrival : arrivals) {
        Clock::time_point start = arrival.time > free ? arrival.time : free;
        double sending = static_cast<double>(arrival.size) * 10 / rate;
        double left = Seconds(closed - start).count();
        if (left < sending) {
            if (left > 0)
                passed += static_cast<std::size_t>(left * rate / 10);
            break;
        }
        passed += arrival.size;
        free = start + std::chrono::duration_cast<Clock::duration>(Seconds(sending));
    }
    return passed;
}

int millisecondsTo(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount < 2) {
        std::fputs("usage: tovla_node_client PORT [--stop-after BYTES] [--until TEXT] [--close-after SECONDS] "
                   "[--time-limit SECONDS]\n",
            stderr);
        return 2;
    }
    long long stopAfter = -1;
    std::string until;
    double closeAfter = -1;
    double timeLimit = 20;
    bool reading = true;
    double rate = 0;
    for (int index = 2; index < argumentCount; index += 2) {
        std::string_view option = arguments[index];
        if (option == "--no-read") {
            reading = false;
            --index;
            continue;
        }
        if (index + 1 >= argumentCount)
            break;
        if (option == "--stop-after")
            stopAfter = std::atoll(arguments[index + 1]);
        else if (option == "--until")
            until = arguments[index + 1];
        else if (option == "--close-after")
            closeAfter = std::atof(arguments[index + 1]);
        else if (option == "--time-limit")
            timeLimit = std::atof(arguments[index + 1]);
        else if (option == "--rate")
            rate = std::atof(arguments[index + 1]);
    }

    std::string input;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        input.append(buffer, static_cast<std::size_t>(got));
    }

    int connection = ::socket(AF_INET, SOCK_STREAM, 0);
    if (!reading) {
        int smallest = 1;
        ::setsockopt(connection, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(arguments[1])));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connection < 0 || ::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("tovla_node_client: connect");
        return 1;
    }

    Clock::time_point start = Clock::now();
    Clock::time_point limit = start + std::chrono::milliseconds(static_cast<long long>(timeLimit * 1000));
    std::size_t sent = 0;
    long long received = 0;
    std::string tail;
    Clock::time_point closeAt = Clock::time_point::max();
    std::string held;
    std::vector<Arrival> arrivals;
    if (input.empty() && closeAfter >= 0)
        closeAt = start + std::chrono::milliseconds(static_cast<long long>(closeAfter * 1000));
    for (;;) {
        if (Clock::now() >= limit) {
            std::fputs("tovla_node_client: time limit reached\n", stderr);
            return 124;
        }
        if (Clock::now() >= closeAt)
            break;
        pollfd waited{connection, static_cast<short>((reading ? POLLIN : 0) | (sent < input.size() ? POLLOUT : 0)), 0};
        Clock::time_point next = closeAt < limit ? closeAt : limit;
        if (::poll(&waited, 1, millisecondsTo(next)) < 0 && errno != EINTR)
            return 1;
        if ((waited.revents & POLLOUT) && sent < input.size()) {
            ssize_t written = ::send(connection, input.data() + sent, input.size() - sent, MSG_NOSIGNAL);
            if (written > 0)
                sent += static_cast<std::size_t>(written);
            if (sent == input.size() && closeAfter >= 0)
                closeAt = Clock::now() + std::chrono::milliseconds(static_cast<long long>(closeAfter * 1000));
        }
        if (waited.revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0 && rate > 0) {
                std::size_t passed = passedOn(arrivals, rate, Clock::now());
                if (!writeAll(STDOUT_FILENO, held.data(), passed))
                    return 1;
                if (passed < held.size())
                    std::fprintf(stderr, "tovla_node_client: %zu of %zu bytes dropped at the close\n",
                        held.size() - passed, held.size());
            }
            if (got <= 0)
                break;
            if (rate > 0) {
                held.append(buffer, static_cast<std::size_t>(got));
                arrivals.push_back({Clock::now(), static_cast<std::size_t>(got)});
                continue;
            }
            std::size_t size = static_cast<std::size_t>(got);
            if (stopAfter >= 0 && received + got > stopAfter)
                size = static_cast<std::size_t>(stopAfter - received);
            if (!writeAll(STDOUT_FILENO, buffer, size))
                return 1;
            received += static_cast<long long>(size);
            if (stopAfter >= 0 && received >= stopAfter)
                break;
            if (!until.empty()) {
                tail.append(buffer, size);
                if (tail.find(until) != std::string::npos)
                    break;
                if (tail.size() > until.size())
                    tail.erase(0, tail.size() - until.size());
            }
        }
    }
    ::close(connection);
    return 0;
}
