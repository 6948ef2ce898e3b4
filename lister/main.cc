#include "console/console_writer.h"
#include "lister/command_tail.h"
#include "lister/entry.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>

int main(int argumentCount, char** arguments)
{
    // A reader that goes away is a write failure like any other, not a
    // reason to die: the run still ends the way it always ends.
    std::signal(SIGPIPE, SIG_IGN);

    const char* root = std::getenv("TOVLA_ROOT");
    ConsoleWriter writer(STDOUT_FILENO, outputModeOf(STDOUT_FILENO));
    runTovla(commandTailOf(argumentCount, arguments), root ? root : "", writer);
    return 0;
}
