/*
 * Runs the built program as a child process and captures its standard output, standard error and
 * exit status, makes and removes throwaway root directories, and collects the bytes a
 * ConsoleWriter produces. runProgram gives the child one pipe for each output stream and a changed
 * copy of this process's environment, and reads each pipe in a thread while it waits for the
 * child. The two writer helpers open a scratch descriptor, let the writer go out of scope, and
 * then hand the descriptor to readBack, which closes it and so deletes the file.
 */
#include "tests/test_support.h"

#include "console/console_writer.h"
#include "console/windows_command_line.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace {

std::wstring wide(const std::string& text)
{
    return std::filesystem::path(text).wstring();
}

// A file of its own that is gone once closed, for what a writer writes.
int scratchDescriptor()
{
    wchar_t directory[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, directory);
    // With a unique number of 0 GetTempFileNameW picks a free name and creates an empty file under
    // it, so the open below has to accept a file that exists; CREATE_NEW would fail.
    GetTempFileNameW(directory, L"tvw", 0, name);
    HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("no scratch file");
    // From here the descriptor owns the handle: closing the descriptor closes the file too.
    return _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
}

std::string readBack(int descriptor)
{
    std::string bytes;
    char chunk[4096];
    // Writing leaves the file position behind the last byte, so reading without this step would
    // yield nothing.
    _lseeki64(descriptor, 0, SEEK_SET);
    for (int count; (count = _read(descriptor, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, static_cast<std::size_t>(count));
    _close(descriptor);
    return bytes;
}

// The environment block of this process with TOVLA_ROOT set to `root`.
std::wstring environmentWithRoot(const std::string& root)
{
    std::wstring block;
    wchar_t* strings = GetEnvironmentStringsW();
    // The block is a row of NUL-terminated strings closed by an empty one, so each step skips a
    // text and its NUL.
    for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
        std::wstring_view text(entry);
        // Windows takes variable names without regard to case, so an inherited tovla_root is
        // dropped as well; 11 is the length of the name with its equals sign.
        if (text.size() >= 11 && _wcsnicmp(entry, L"TOVLA_ROOT=", 11) == 0)
            continue;
        block.append(text).push_back(L'\0');
    }
    FreeEnvironmentStringsW(strings);
    block.append(L"TOVLA_ROOT=").append(wide(root)).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

// Reads the pipe to its end in a thread of its own, so that neither of the
// child's streams can fill up and stall it.
struct PipeReader {
    HANDLE pipe;
    std::string bytes;
};

DWORD WINAPI readPipe(void* parameter)
{
    auto* reader = static_cast<PipeReader*>(parameter);
    char chunk[65536];
    DWORD got;
    // ReadFile fails once the last write handle of the pipe is closed, and that ends the loop.
    while (ReadFile(reader->pipe, chunk, sizeof chunk, &got, nullptr) && got > 0)
        reader->bytes.append(chunk, got);
    return 0;
}

// Every run of the built programs takes milliseconds; one that takes a
// minute hangs, and is ended so that its test fails instead of waiting.
constexpr DWORD childTimeLimitMilliseconds = 60'000;

} // namespace

TemporaryRoot::TemporaryRoot()
{
    std::filesystem::path base = std::filesystem::temp_directory_path();
    for (unsigned attempt = 0;; ++attempt) {
        std::filesystem::path candidate
            = base / ("tovla-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64())
                + "-" + std::to_string(attempt));
        if (CreateDirectoryW(candidate.wstring().c_str(), nullptr)) {
            path = candidate.string();
            return;
        }
        // A name already taken leads to the next attempt number; another error, or attempt 1001,
        // gives up.
        if (GetLastError() != ERROR_ALREADY_EXISTS || attempt > 1000)
            throw std::runtime_error("no temporary root");
    }
}

TemporaryRoot::~TemporaryRoot()
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

ProgramRun runProgram(const std::vector<std::string>& arguments, const std::string& root)
{
    ProgramRun run;
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outputRead, outputWrite, errorRead, errorWrite;
    CreatePipe(&outputRead, &outputWrite, &inherited, 0);
    CreatePipe(&errorRead, &errorWrite, &inherited, 0);
    // Both ends were created inheritable, but the child needs just the write ends, so the read
    // ends are taken out again.
    SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errorRead, HANDLE_FLAG_INHERIT, 0);
    HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
        0, nullptr);

    std::wstring program = wide(TOVLA_BINARY);
    std::vector<std::string> words{TOVLA_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::wstring commandLine = wide(windowsCommandLine(words));
    std::wstring environment = environmentWithRoot(root);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing;
    startup.hStdOutput = outputWrite;
    startup.hStdError = errorWrite;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer; the flag
    // tells it that the environment block holds wide characters.
    bool started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
        CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup, &process);
    // The child has its own copies by now. If this process kept a write end open, that pipe's
    // reader would not see its end when the child exits.
    CloseHandle(outputWrite);
    CloseHandle(errorWrite);
    CloseHandle(nothing);
    PipeReader output{outputRead, {}};
    PipeReader error{errorRead, {}};
    if (started) {
        HANDLE readers[2] = {CreateThread(nullptr, 0, readPipe, &output, 0, nullptr),
            CreateThread(nullptr, 0, readPipe, &error, 0, nullptr)};
        if (WaitForSingleObject(process.hProcess, childTimeLimitMilliseconds) == WAIT_TIMEOUT) {
            TerminateProcess(process.hProcess, 1);
            error.bytes += "\n(killed: still running after the tests' time limit)\n";
        }
        WaitForMultipleObjects(2, readers, TRUE, childTimeLimitMilliseconds);
        DWORD status = 0;
        GetExitCodeProcess(process.hProcess, &status);
        run.exitStatus = static_cast<int>(status);
        CloseHandle(readers[0]);
        CloseHandle(readers[1]);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(outputRead);
    CloseHandle(errorRead);
    run.standardOutput = output.bytes;
    run.standardError = error.bytes;
    return run;
}

std::string writtenBy(const std::function<void(ConsoleWriter&)>& use)
{
    int descriptor = scratchDescriptor();
    {
        ConsoleWriter writer(descriptor, OutputMode::Redirected);
        use(writer);
        writer.flush();
    }
    return readBack(descriptor);
}

std::string writtenOnScreenBy(const std::function<void(ConsoleWriter&)>& use, ScreenTraits traits)
{
    int descriptor = scratchDescriptor();
    {
        ConsoleWriter writer(descriptor, OutputMode::Screen, traits);
        use(writer);
        writer.finish();
    }
    return readBack(descriptor);
}
