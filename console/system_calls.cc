#include "console/system_calls.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

int openForReading(const char* path, int flags)
{
    return ::open(path, flags);
}

} // namespace

SystemCalls realSystemCalls()
{
    return SystemCalls{openForReading, ::read, ::write, ::close};
}

SystemCalls systemCalls = realSystemCalls();
