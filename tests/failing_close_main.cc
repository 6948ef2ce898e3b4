// The program as it ships, except that closing the index file always fails.
// A listing that stops on a line too long leaves the index open for the end
// of the run to close, and that close failing brings about the fatal report
// and, on a terminal, the key prompt. Built for the tests only.

#include "console/system_calls.h"
#include "lister/entry.h"

#include <unistd.h>

#include <cerrno>

int main(int argumentCount, char** arguments)
{
    systemCalls.close = [](int descriptor) {
        ::close(descriptor);
        errno = ENOSPC; // as a file system that writes back on close may say
        return -1;
    };
    return tovlaMain(argumentCount, arguments);
}
