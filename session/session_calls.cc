#include "session/session_calls.h"

#include "console/log_file.h"
#include "console/system_calls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The session's wait is poll(2)'s own, flags and all.
static_assert(waitReadable == POLLIN && waitWritable == POLLOUT && waitFailed == POLLERR && waitHungUp == POLLHUP
    && waitInvalid == POLLNVAL);
static_assert(sizeof(SessionWait) == sizeof(pollfd) && offsetof(SessionWait, descriptor) == offsetof(pollfd, fd)
    && offsetof(SessionWait, events) == offsetof(pollfd, events)
    && offsetof(SessionWait, revents) == offsetof(pollfd, revents));

int waitOn(SessionWait* waited, std::size_t count, int milliseconds)
{
    return ::poll(reinterpret_cast<pollfd*>(waited), static_cast<nfds_t>(count), milliseconds);
}

int makePipe(int ends[2])
{
    return ::pipe2(ends, O_CLOEXEC);
}

int setNonBlocking(int descriptor, bool nonBlocking)
{
    int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0)
        return -1;
    int wanted = nonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    if (wanted != flags && ::fcntl(descriptor, F_SETFL, wanted) != 0)
        return -1;
    return (flags & O_NONBLOCK) ? 1 : 0;
}

int sendAtOnce(int descriptor)
{
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &size) != 0
        || (address.ss_family != AF_INET && address.ss_family != AF_INET6))
        return -1;
    int on = 1;
    return ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int spawn(pid_t* child, const char* program, char* const arguments[], int output, int errors)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // Standard input is the connection's socket, which tovla must never
    // read: what the user types next belongs to the session.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    int failure = posix_spawn(child, program, &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return failure;
}

pid_t waitFor(pid_t child, int* status)
{
    pid_t ended;
    while ((ended = ::waitpid(child, status, 0)) < 0 && errno == EINTR) { }
    return ended;
}

SessionClock::time_point now()
{
    return SessionClock::now();
}

void ignoreBrokenPipe()
{
    ::signal(SIGPIPE, SIG_IGN);
}

bool sameFile(int first, int second)
{
    struct stat one { };
    struct stat other { };
    return ::fstat(first, &one) == 0 && ::fstat(second, &other) == 0 && one.st_dev == other.st_dev
        && one.st_ino == other.st_ino;
}

std::string ownPath()
{
    std::array<char, PATH_MAX> self;
    ssize_t size = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (size <= 0)
        return {};
    return std::string(self.data(), static_cast<std::size_t>(size));
}

bool appendToFile(const char* path, const char* bytes, std::size_t size)
{
    return appendToLogFile(path, std::string_view(bytes, size));
}

// Under inetd the log file is often not writable by the service's user and
// standard error is the connection, so this is where such a session's lines
// end up.
void systemLog(std::string_view line)
{
    ::openlog("tovla-session", LOG_PID, LOG_DAEMON);
    ::syslog(LOG_INFO, "%.*s", static_cast<int>(line.size()), line.data());
}

int listenAt(const std::string& host, std::uint16_t port, std::string* problem)
{
    sockaddr_storage place{};
    socklen_t size = 0;
    auto* four = reinterpret_cast<sockaddr_in*>(&place);
    auto* six = reinterpret_cast<sockaddr_in6*>(&place);
    if (::inet_pton(AF_INET, host.c_str(), &four->sin_addr) == 1) {
        four->sin_family = AF_INET;
        four->sin_port = htons(port);
        size = sizeof *four;
    } else if (::inet_pton(AF_INET6, host.c_str(), &six->sin6_addr) == 1) {
        six->sin6_family = AF_INET6;
        six->sin6_port = htons(port);
        size = sizeof *six;
    } else {
        problem->clear();
        return -1;
    }
    int listening = ::socket(place.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listening < 0) {
        *problem = std::strerror(errno);
        return -1;
    }
    // A listener started again at once finds its port free, although the
    // connections of the one before still linger in TIME_WAIT.
    int on = 1;
    ::setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(listening, reinterpret_cast<sockaddr*>(&place), size) != 0 || ::listen(listening, SOMAXCONN) != 0) {
        *problem = std::strerror(errno);
        ::close(listening);
        return -1;
    }
    return listening;
}

int acceptFrom(int listening)
{
    int connection;
    while ((connection = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC)) < 0 && errno == EINTR) { }
    return connection;
}

// The new run has the connection as its standard input, as it would under
// inetd, and the listener's standard output and error.
int serveElsewhere(pid_t* child, int connection, std::span<const char* const> arguments)
{
    std::string program = ownPath();
    if (program.empty())
        return ENOENT;
    std::string socket = "--from-listener=" + std::to_string(STDIN_FILENO);
    std::vector<char*> argv{program.data()};
    for (const char* argument : arguments)
        argv.push_back(const_cast<char*>(argument));
    argv.push_back(socket.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, connection, STDIN_FILENO);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    int failure = posix_spawn(child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return failure;
}

// The connection is the descriptor named, as it was handed over.
int takeConnection(int given)
{
    return given;
}

bool hasEnded(pid_t child)
{
    int status = 0;
    return ::waitpid(child, &status, WNOHANG) == child;
}

std::string abnormalEnd(int status)
{
    if (!WIFSIGNALED(status))
        return {};
    const char* name = sigabbrev_np(WTERMSIG(status));
    return std::string("terminato dal segnale ") + (name ? name : std::to_string(WTERMSIG(status)).c_str());
}

} // namespace

SessionCalls realSessionCalls()
{
    return {waitOn, ::read, ::write, ::close, makePipe, setNonBlocking, sendAtOnce, spawn, ::kill, waitFor, now,
        ignoreBrokenPipe, sameFile, ownPath, appendToFile, systemLog, listenAt, acceptFrom,
        serveElsewhere, takeConnection, hasEnded, abnormalEnd};
}
