#include "console/key_prompt.h"

#include "console/system_calls.h"
#include "console/terminal.h"
#include "console/windows_calls.h"

#include <windows.h>

#include <string_view>

namespace {

// The output may have failed already; the prompt has nowhere else to go.
void writePrompt(int descriptor, std::string_view text)
{
    writeAll(descriptor, text.data(), text.size());
}

// One key struck: a key going down that types a character or is a key of
// its own (an arrow, a function key), not a shift key alone.
bool isKeyStruck(const INPUT_RECORD& record)
{
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown)
        return false;
    WORD key = record.Event.KeyEvent.wVirtualKeyCode;
    return key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU && key != VK_CAPITAL;
}

void waitForKey(HANDLE input)
{
    DWORD saved;
    if (!GetConsoleMode(input, &saved))
        return;
    // Every key typed before the question is thrown away; the key that
    // answers it is read as an event, so it is never echoed. Ctrl-C keeps
    // its meaning and ends the run.
    SetConsoleMode(input, ENABLE_PROCESSED_INPUT);
    FlushConsoleInputBuffer(input);
    for (;;) {
        INPUT_RECORD record;
        DWORD got = 0;
        if (!ReadConsoleInputW(input, &record, 1, &got) || got == 0)
            break;
        if (isKeyStruck(record))
            break;
    }
    FlushConsoleInputBuffer(input);
    SetConsoleMode(input, saved);
}

} // namespace

void promptForKey(int inputDescriptor, int outputDescriptor)
{
    if (!isConsole(inputDescriptor) || !isConsole(outputDescriptor))
        return;
    restoreTerminalOnSignals(outputDescriptor);
    writePrompt(outputDescriptor, "\r\nPremere un tasto per tornare al sistema");
    // Gives the reader a moment with the report before a key can end the run.
    Sleep(300);
    waitForKey(static_cast<HANDLE>(handleOf(inputDescriptor)));
    writePrompt(outputDescriptor, "\r\n");
}
