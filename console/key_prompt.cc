#include "console/key_prompt.h"

#include "console/system_calls.h"
#include "console/terminal.h"
#include "console/terminal_settings.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string_view>

namespace {

// The output may have failed already; the prompt has nowhere else to go.
void writePrompt(int descriptor, std::string_view text)
{
    writeAll(descriptor, text.data(), text.size());
}

// Gives the reader a moment with the report before a key can end the run.
void pauseBriefly()
{
    timespec remaining{0, 300 * 1000 * 1000};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) { }
}

void waitForKey(int inputDescriptor)
{
    termios saved;
    if (tcgetattr(inputDescriptor, &saved) != 0)
        return;
    // One key, as soon as it is struck and without echo. The interrupt and
    // quit keys keep their meaning: they end the run, and the settings are
    // put back on the way out.
    termios keyByKey = saved;
    keyByKey.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    keyByKey.c_cc[VMIN] = 1;
    keyByKey.c_cc[VTIME] = 0;
    holdInputSettings(inputDescriptor, saved, keyByKey);
    // The change throws away every key typed before it, at the same moment,
    // so no key can slip in between.
    int changed;
    do
        changed = tcsetattr(inputDescriptor, TCSAFLUSH, &keyByKey);
    while (changed != 0 && errno == EINTR);
    if (changed == 0) {
        char keys[64];
        ssize_t result;
        do
            result = read(inputDescriptor, keys, sizeof keys);
        while (result < 0 && errno == EINTR);
        // A key such as an arrow sends several bytes; what is left of it
        // must not reach the program that runs next.
        tcflush(inputDescriptor, TCIFLUSH);
    }
    while (tcsetattr(inputDescriptor, TCSANOW, &saved) != 0 && errno == EINTR) { }
    releaseInputSettings();
}

} // namespace

void promptForKey(int inputDescriptor, int outputDescriptor)
{
    // A program that runs this one on a pseudo-terminal, without a `TERM`,
    // would never strike the key: the board waits for every run.
    if (!isConsole(inputDescriptor) || !isConsole(outputDescriptor))
        return;
    restoreTerminalOnSignals(outputDescriptor);
    writePrompt(outputDescriptor, "\r\nPremere un tasto per tornare al sistema");
    pauseBriefly();
    waitForKey(inputDescriptor);
    writePrompt(outputDescriptor, "\r\n");
}
