// The program as it ships, except that closing the index file always fails.
// A listing that stops on a line too long leaves the index open for the end
// of the run to close, and that close failing brings about the fatal report
// and, on a terminal, the key prompt. Built for the tests only.

#include "console/console_writer.h"
#include "console/system_calls.h"
#include "lister/command_tail.h"
#include "lister/entry.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

int main(int argumentCount, char** arguments)
{
    std::signal(SIGPIPE, SIG_IGN);
    systemCalls.close = [](int descriptor) {
        ::close(descriptor);
        errno = ENOSPC; // as a file system that writes back on close may say
        return -1;
    };

    const char* root = std::getenv("TOVLA_ROOT");
    ConsoleWriter writer(STDOUT_FILENO, outputModeOf(STDOUT_FILENO));
    runTovla(commandTailOf(argumentCount, arguments), root ? root : "", writer);
    return 0;
}
