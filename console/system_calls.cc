#include "console/system_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

int openForReading(const char* path, int flags)
{
    return ::open(path, flags);
}

} // namespace

SystemCalls realSystemCalls()
{
    return SystemCalls{openForReading, ::read, ::write, ::close, std::malloc};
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
