#include "console/terminal.h"

#include <langinfo.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int restoringSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t cursorDescriptor = -1;
volatile std::sig_atomic_t heldDescriptor = -1;
termios heldSettings;

void restoreAndDie(int signalNumber)
{
    int savedErrno = errno;
    int input = heldDescriptor;
    if (input >= 0)
        tcsetattr(input, TCSANOW, &heldSettings);
    // A sequence of the writer cut short by the signal is ended by the ESC
    // that starts this one.
    [[maybe_unused]] ssize_t ignored = write(cursorDescriptor, screenEnding.data(), screenEnding.size());

    // The signal stays blocked until this handler returns, and then does
    // what it would have done had the program never caught it.
    struct sigaction defaultAction { };
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signalNumber, &defaultAction, nullptr);
    raise(signalNumber);
    errno = savedErrno;
}

bool isUtf8(const char* codeset)
{
    return codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
}

} // namespace

// A terminal that does not say what it is, or says it can do nothing
// (`dumb`), has no person in front of it who wants a drawn screen or a
// question: a program that runs this one on a pseudo-terminal and passes the
// bytes on leaves `TERM` unset, and it must get the bytes that any other
// program gets.
bool isConsole(int descriptor)
{
    const char* terminalName = std::getenv("TERM");
    bool named = terminalName != nullptr && *terminalName != '\0' && std::strcmp(terminalName, "dumb") != 0;
    return named && isatty(descriptor);
}

ScreenTraits screenTraitsOf(int descriptor)
{
    ScreenTraits traits;
    std::setlocale(LC_CTYPE, "");
    traits.utf8Glyphs = isUtf8(nl_langinfo(CODESET));
    winsize size{};
    if (ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_row > 0)
        traits.rows = size.ws_row;
    return traits;
}

void restoreTerminalOnSignals(int outputDescriptor)
{
    bool installed = cursorDescriptor >= 0;
    cursorDescriptor = outputDescriptor;
    if (installed)
        return;

    struct sigaction action { };
    action.sa_handler = restoreAndDie;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : restoringSignals)
        sigaddset(&action.sa_mask, signalNumber);
    for (int signalNumber : restoringSignals) {
        struct sigaction previous { };
        if (sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;
        sigaction(signalNumber, &action, nullptr);
    }
}

void holdInputSettings(int descriptor, const termios& settings)
{
    // A signal in between finds either nothing held or the whole settings.
    heldDescriptor = -1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    heldSettings = settings;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    heldDescriptor = descriptor;
}

void releaseInputSettings()
{
    heldDescriptor = -1;
}
