#include "console/terminal.h"

#include "console/windows_calls.h"

#include <windows.h>

#include <atomic>

namespace {

std::atomic<int> cursorDescriptor{-1};
std::atomic<bool> cursorIsHidden{false};

// A Ctrl-C, a Ctrl-Break or the console's closing ends the run as Windows
// ends it; the cursor the writer hid is shown again first. The next handler,
// the system's own, then ends the process.
BOOL WINAPI showCursorAndGoOn(DWORD)
{
    int descriptor = cursorDescriptor.load();
    CONSOLE_CURSOR_INFO cursor;
    HANDLE console = static_cast<HANDLE>(handleOf(descriptor));
    if (descriptor >= 0 && cursorIsHidden.load() && GetConsoleCursorInfo(console, &cursor)) {
        cursor.bVisible = TRUE;
        SetConsoleCursorInfo(console, &cursor);
    }
    return FALSE;
}

} // namespace

// The console is a character device with a console mode; a file, a pipe and
// the null device (NUL, a character device too) have none.
bool isConsole(int descriptor)
{
    HANDLE handle = static_cast<HANDLE>(handleOf(descriptor));
    DWORD mode;
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

ScreenTraits screenTraitsOf(int descriptor)
{
    ScreenTraits traits;
    // The writes of the seam turn the glyphs' UTF-8 into wide characters,
    // which the console shows whatever its code page: an Italian Windows
    // has 850, where code page 437's box drawing is not.
    traits.utf8Glyphs = true;
    HANDLE handle = static_cast<HANDLE>(handleOf(descriptor));
    CONSOLE_SCREEN_BUFFER_INFO information;
    if (GetConsoleScreenBufferInfo(handle, &information)) {
        int rows = information.srWindow.Bottom - information.srWindow.Top + 1;
        if (rows > 0)
            traits.rows = rows;
    }
    // The console itself moves to a new row at a CR LF and sounds the bell;
    // the writes of the seam carry out the screen's other sequences.
    DWORD mode;
    if (GetConsoleMode(handle, &mode))
        SetConsoleMode(handle, mode | ENABLE_PROCESSED_OUTPUT);
    return traits;
}

void restoreTerminalOnSignals(int outputDescriptor)
{
    bool installed = cursorDescriptor.exchange(outputDescriptor) >= 0;
    if (!installed)
        SetConsoleCtrlHandler(showCursorAndGoOn, TRUE);
}

void holdCursorHidden(bool hidden)
{
    cursorIsHidden = hidden;
}
