#include "session/session_calls.h"

#include "console/system_calls.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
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
#include <string>

extern char** environ;

namespace {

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
    // No O_CREAT through a link, and no wait on a FIFO or a device: the file
    // is checked on the descriptor opened, not on the name, so that nothing
    // can be put in its place between the two.
    int descriptor = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return false;
    struct stat status { };
    bool written
        = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && writeAll(descriptor, bytes, size) == 0;
    ::close(descriptor);
    return written;
}

bool isRegularFile(const char* path)
{
    struct stat status { };
    return ::stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

// Under inetd the log file is often not writable by the service's user and
// standard error is the connection, so this is where such a session's lines
// end up.
void systemLog(std::string_view line)
{
    ::openlog("tovla-session", LOG_PID, LOG_DAEMON);
    ::syslog(LOG_INFO, "%.*s", static_cast<int>(line.size()), line.data());
}

} // namespace

SessionCalls realSessionCalls()
{
    return {::poll, ::read, ::write, ::close, makePipe, setNonBlocking, sendAtOnce, spawn, ::kill, waitFor, now,
        ignoreBrokenPipe, sameFile, ownPath, appendToFile, isRegularFile, systemLog};
}
