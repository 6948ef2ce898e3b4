#include "console/terminal.h"
#include "console/terminal_settings.h"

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
#include <string_view>

namespace {

// Every signal whose default action ends the process, but SIGKILL, which
// cannot be caught; and the real-time signals, below.
constexpr int endingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1,
    SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
    SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGSYS,
#if defined(SIGPWR) && SIGPWR != SIGIO
    SIGPWR,
#endif
};
// The signals whose default action stops the process, but SIGSTOP.
constexpr int stoppingSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

volatile std::sig_atomic_t cursorDescriptor = -1;
volatile std::sig_atomic_t cursorIsHidden = 0;
volatile std::sig_atomic_t heldDescriptor = -1;
termios heldSettings;
termios heldInForce;

void writeToTerminal(std::string_view sequence)
{
    // A sequence of the writer cut short by the signal is ended by the ESC
    // that starts this one.
    [[maybe_unused]] ssize_t ignored = write(cursorDescriptor, sequence.data(), sequence.size());
}

// Puts the terminal back as the run found it: the input settings held, and
// the cursor shown. Yields the input descriptor, -1 when nothing was held.
int giveTerminalBack()
{
    int input = heldDescriptor;
    if (input >= 0)
        tcsetattr(input, TCSANOW, &heldSettings);
    writeToTerminal(screenEnding);
    return input;
}

// Gives `signalNumber` the action it would have had had the program never
// caught it; yields the program's own.
struct sigaction defaultActionFor(int signalNumber)
{
    struct sigaction defaultAction { };
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    struct sigaction ours { };
    sigaction(signalNumber, &defaultAction, &ours);
    return ours;
}

void restoreAndDie(int signalNumber)
{
    int savedErrno = errno;
    giveTerminalBack();
    // The signal stays blocked until this handler returns, and then ends the
    // process. A fault happens again where it happened, and ends it the same
    // way.
    defaultActionFor(signalNumber);
    raise(signalNumber);
    errno = savedErrno;
}

// The process stops here, inside the handler, with the terminal given back,
// and goes on here when it is continued: in the foreground, with the cursor
// hidden and the program's own settings again, as the run left them. A
// shell does not give them back by itself. In the background the terminal
// is the shell's, and stays as it is.
void showCursorAndStop(int signalNumber)
{
    int savedErrno = errno;
    int input = giveTerminalBack();
    struct sigaction ours = defaultActionFor(signalNumber);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    raise(signalNumber);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);

    // Continued. A stop signal that comes now waits for the handler again.
    sigprocmask(SIG_BLOCK, &only, nullptr);
    sigaction(signalNumber, &ours, nullptr);
    if (tcgetpgrp(cursorDescriptor) == getpgrp()) {
        if (input >= 0)
            tcsetattr(input, TCSANOW, &heldInForce);
        if (cursorIsHidden)
            writeToTerminal(cursorHiding);
    }
    errno = savedErrno;
}

// Takes `signalNumber` over with `handler`, unless the program started with
// it ignored or handled by someone else.
void takeOver(int signalNumber, void (*handler)(int), const sigset_t& blocked)
{
    struct sigaction previous { };
    if (sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL
        || (previous.sa_flags & SA_SIGINFO) != 0)
        return;
    // A call that a stop interrupts goes on where it was once the process
    // is continued.
    struct sigaction action { };
    action.sa_handler = handler;
    action.sa_mask = blocked;
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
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

    // While one handler runs, every other signal it handles waits.
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signalNumber : endingSignals)
        sigaddset(&blocked, signalNumber);
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        sigaddset(&blocked, signalNumber);
    for (int signalNumber : stoppingSignals)
        sigaddset(&blocked, signalNumber);

    for (int signalNumber : endingSignals)
        takeOver(signalNumber, restoreAndDie, blocked);
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        takeOver(signalNumber, restoreAndDie, blocked);
    for (int signalNumber : stoppingSignals)
        takeOver(signalNumber, showCursorAndStop, blocked);
}

void holdCursorHidden(bool hidden)
{
    cursorIsHidden = hidden;
}

void holdInputSettings(int descriptor, const termios& settings, const termios& inForce)
{
    // A signal in between finds either nothing held or the whole settings.
    heldDescriptor = -1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    heldSettings = settings;
    heldInForce = inForce;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    heldDescriptor = descriptor;
}

void releaseInputSettings()
{
    heldDescriptor = -1;
}
