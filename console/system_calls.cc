#include "console/system_calls.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

// Without it a file of 2 GiB or more cannot be opened, nor its size told:
// every program opens and sizes its files through a 64-bit off_t.
static_assert(sizeof(off_t) >= 8, "off_t must be 64 bits: build with _FILE_OFFSET_BITS=64");

namespace {

int openForReading(const char* path, int flags)
{
    return ::open(path, flags);
}

} // namespace

SystemCalls realSystemCalls()
{
    return SystemCalls{openForReading, ::read, ::write, ::close, std::malloc, ::readdir};
}

SystemCalls systemCalls = realSystemCalls();

void ReleaseMemory::operator()(char* memory) const
{
    std::free(memory);
}

Buffer allocateBuffer(std::size_t size)
{
    return Buffer(static_cast<char*>(systemCalls.allocate(size)));
}

int writeAll(int descriptor, const char* bytes, std::size_t size)
{
    std::size_t written = 0;
    while (written < size) {
        ssize_t result = systemCalls.write(descriptor, bytes + written, size - written);
        if (result == 0)
            return 0;
        if (result > 0) {
            written += static_cast<std::size_t>(result);
            continue;
        }
        int systemError = errno;
        if (systemError == EINTR)
            continue;
        if (systemError != EAGAIN && systemError != EWOULDBLOCK)
            return systemError;
        // Someone handed us a non-blocking output: wait until it takes more.
        pollfd waitFor{descriptor, POLLOUT, 0};
        if (poll(&waitFor, 1, -1) < 0 && errno != EINTR)
            return errno;
    }
    return 0;
}

void prepareProcess()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

char** argumentsInUtf8(int&, char** given)
{
    return given;
}
