#include "board/pg/pg_calls.h"

#include "console/windows_command_line.h"
#include "console/log_file.h"
#include "console/system_calls.h"
#include "console/windows_calls.h"

#include <windows.h>

#include <cstdio>
#include <string>

// WinFBB runs the PG program from its PG32 folder with the same arguments
// as the Linux board. There is no install to write places into the
// program: tovla.exe, the settings file tovla.ini and the log tovla.log are
// in \FBB\BIN of the current drive, where the index is and where the
// release puts tovla.exe. The PG program is a copy in PG32, under the name
// the board is to run, and never the tovla.exe that it runs.

namespace {

PgPlaces places()
{
    return {"\\FBB\\BIN\\tovla.ini", "\\FBB\\BIN\\tovla.exe", "\\FBB\\BIN\\tovla.log", "\\/"};
}

std::optional<std::string> variable(const char* name)
{
    std::wstring wideName = wideOf(name);
    DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0)
        return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string>(std::string());
    std::wstring value(size, L'\0');
    DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    value.resize(length < size ? length : 0);
    return utf8Of(value);
}

void setVariable(const char* name, const std::string& value)
{
    SetEnvironmentVariableW(wideOf(name).c_str(), wideOf(value).c_str());
}

int start(ChildProcess& child, const std::vector<std::string>& arguments)
{
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE output[2];
    HANDLE errors[2];
    if (!CreatePipe(&output[0], &output[1], &inherited, 0))
        return static_cast<int>(GetLastError());
    if (!CreatePipe(&errors[0], &errors[1], &inherited, 0)) {
        int failure = static_cast<int>(GetLastError());
        CloseHandle(output[0]);
        CloseHandle(output[1]);
        return failure;
    }
    // Only the writing ends go to the child.
    SetHandleInformation(output[0], HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errors[0], HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output[1];
    startup.hStdError = errors[1];
    std::wstring commandLine = wideOf(windowsCommandLine(arguments));
    PROCESS_INFORMATION process{};
    // No application name: the first word of the command line is the
    // program, found as Windows finds one, .exe added.
    BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
        &process);
    int failure = started ? 0 : static_cast<int>(GetLastError());
    CloseHandle(output[1]);
    CloseHandle(errors[1]);
    if (!started) {
        CloseHandle(output[0]);
        CloseHandle(errors[0]);
        return failure;
    }
    CloseHandle(process.hThread);
    child.process = reinterpret_cast<std::intptr_t>(process.hProcess);
    child.output = reinterpret_cast<std::intptr_t>(output[0]);
    child.errors = reinterpret_cast<std::intptr_t>(errors[0]);
    return 0;
}

std::ptrdiff_t readPipe(std::intptr_t pipe, char* buffer, std::size_t size)
{
    DWORD got = 0;
    if (ReadFile(reinterpret_cast<HANDLE>(pipe), buffer, static_cast<DWORD>(size), &got, nullptr))
        return got;
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

void closePipe(std::intptr_t pipe)
{
    CloseHandle(reinterpret_cast<HANDLE>(pipe));
}

ChildEnd wait(ChildProcess& child)
{
    HANDLE process = reinterpret_cast<HANDLE>(child.process);
    WaitForSingleObject(process, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process, &status);
    CloseHandle(process);
    return {false, static_cast<int>(status)};
}

std::string signalName(int number)
{
    return std::to_string(number);
}

bool writeHandle(DWORD which, std::string_view bytes)
{
    HANDLE handle = GetStdHandle(which);
    while (!bytes.empty()) {
        DWORD written = 0;
        DWORD size = bytes.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(bytes.size());
        if (!WriteFile(handle, bytes.data(), size, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

bool writeOutput(std::string_view bytes)
{
    return writeHandle(STD_OUTPUT_HANDLE, bytes);
}

void writeErrors(std::string_view bytes)
{
    writeHandle(STD_ERROR_HANDLE, bytes);
}

std::string errorText(int number)
{
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(number), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length ? std::wstring(text, length) : std::wstring();
    if (text)
        LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return message.empty() ? "errore di Windows " + std::to_string(number) : utf8Of(message);
}

} // namespace

PgCalls systemPgCalls()
{
    return {prepareProcess, places, variable, setVariable, start, readPipe, closePipe, wait, signalName, writeOutput,
        writeErrors, appendToLogFile, logTimeStamp, errorText};
}
