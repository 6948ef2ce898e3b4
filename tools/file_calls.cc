/*
 * Fills the table of calls with the POSIX functions, and repeats a read that a signal cut short.
 */
#include "tools/file_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

FileCalls realFileCalls()
{
    // The entries reach the fields of FileCalls by position, so the two lists must keep the same
    // order.
    return FileCalls{
        [](const char* path) { return ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY); },
        ::read,
        ::mkstemp,
        ::write,
        ::fsync,
        ::fchown,
        ::fchmod,
        ::close,
        ::rename,
        ::unlink,
        [](const char* path, struct stat* status) { return ::stat(path, status); },
        [](const char* path, struct stat* status) { return ::lstat(path, status); },
        [](int descriptor, struct stat* status) { return ::fstat(descriptor, status); },
    };
}

ssize_t readSome(const FileCalls& calls, int descriptor, char* to, std::size_t size)
{
    ssize_t got;
    do {
        // A result of zero ends the loop too, whatever errno holds.
        got = calls.read(descriptor, to, size);
    } while (got < 0 && errno == EINTR);
    return got;
}
