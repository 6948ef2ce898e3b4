#include "tools/signal_cleanup.h"

#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>

namespace {

// Every signal whose default ends the run and that a user or a system sends
// to end it (SIGQUIT is the one that Ctrl-\ sends from the keyboard).
constexpr std::array<int, 5> endingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// The handler may only use what is at hand without a call that is not
// async-signal-safe: a path of fixed room, set before the handler is.
char pathToRemove[4096];
volatile std::sig_atomic_t removalArranged = 0;
std::array<struct sigaction, endingSignals.size()> earlierActions;

void removeAndEnd(int signalNumber)
{
    if (removalArranged)
        unlink(pathToRemove);
    // The handler was reset on entry, and the signal is held until it
    // returns: then it ends the run as it would have.
    raise(signalNumber);
}

sigset_t endingSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signalNumber : endingSignals)
        sigaddset(&set, signalNumber);
    return set;
}

} // namespace

int makeRemovedOnSignal(std::string& path, int (*make)(char* pattern), char* pattern)
{
    sigset_t ending = endingSet();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &ending, &before);
    int result = make(pattern);
    path = pattern;
    if (result >= 0 && path.size() < sizeof pathToRemove) {
        std::memcpy(pathToRemove, path.c_str(), path.size() + 1);
        removalArranged = 1;
        struct sigaction action {};
        action.sa_handler = removeAndEnd;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (std::size_t index = 0; index < endingSignals.size(); ++index)
            sigaction(endingSignals[index], &action, &earlierActions[index]);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return result;
}

void keepOnSignal()
{
    if (!removalArranged)
        return;
    sigset_t ending = endingSet();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &ending, &before);
    removalArranged = 0;
    for (std::size_t index = 0; index < endingSignals.size(); ++index)
        sigaction(endingSignals[index], &earlierActions[index], nullptr);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}
