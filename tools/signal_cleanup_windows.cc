#include "tools/signal_cleanup.h"

#include "console/windows_calls.h"

#include <windows.h>

#include <atomic>
#include <mutex>

namespace {

// The console's Ctrl-C, Ctrl-Break and closing are the signals of Windows;
// their handler runs in a thread of its own while the run goes on, so the
// path is guarded.
std::mutex guard;
std::wstring pathToRemove;
bool handlerInstalled = false;

BOOL WINAPI removeAndGoOn(DWORD)
{
    std::lock_guard<std::mutex> held(guard);
    if (!pathToRemove.empty())
        DeleteFileW(pathToRemove.c_str());
    // The system's own handler then ends the run as it would have.
    return FALSE;
}

} // namespace

int makeRemovedOnSignal(std::string& path, int (*make)(char* pattern), char* pattern)
{
    std::lock_guard<std::mutex> held(guard);
    int result = make(pattern);
    path = pattern;
    if (result >= 0) {
        pathToRemove = wideOf(path);
        if (!handlerInstalled)
            handlerInstalled = SetConsoleCtrlHandler(removeAndGoOn, TRUE);
    }
    return result;
}

void keepOnSignal()
{
    std::lock_guard<std::mutex> held(guard);
    pathToRemove.clear();
}
