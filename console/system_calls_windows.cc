#include "console/system_calls.h"

#include "console/windows_calls.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct ErrorRow {
    DWORD windowsError;
    int posixError;
};

// Each Windows error a file, a folder or a device can report, under the
// POSIX name whose row of the error table (run_error.cc) means the same.
// The old system's device failures keep their numbers: a drive not ready is
// 71, media it does not know 72, a unit its driver does not know 68, and
// the read and seek faults 57; the sharing and lock violations, which an
// open, a read or a close meets when another program holds the file, 70.
constexpr ErrorRow errorRows[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOTDIR},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_NET_NAME, ENOENT},
    {ERROR_INVALID_NAME, ENOENT},
    {ERROR_BAD_PATHNAME, ENOENT},
    {ERROR_INVALID_DRIVE, ENOTDIR},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_INVALID_ACCESS, EACCES},
    {ERROR_CANT_ACCESS_FILE, EACCES},
    {ERROR_SHARING_VIOLATION, ETXTBSY},
    {ERROR_LOCK_VIOLATION, ETXTBSY},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_BAD_UNIT, ENODEV},
    {ERROR_DEV_NOT_EXIST, ENXIO},
    {ERROR_NOT_READY, ENOMEDIUM},
    {ERROR_NOT_DOS_DISK, EMEDIUMTYPE},
    {ERROR_WRONG_DISK, EMEDIUMTYPE},
    {ERROR_CRC, EIO},
    {ERROR_SEEK, EIO},
    {ERROR_SECTOR_NOT_FOUND, EIO},
    {ERROR_READ_FAULT, EIO},
    {ERROR_WRITE_FAULT, EIO},
    {ERROR_GEN_FAILURE, EIO},
    {ERROR_IO_DEVICE, EIO},
    {ERROR_OUT_OF_PAPER, EIO},
    {ERROR_SEM_TIMEOUT, ETIMEDOUT},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_NO_DATA, EPIPE},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
};

// A console takes text, not bytes: the UTF-8 of the screen's glyphs goes to
// it as wide characters, which show the same whatever its code page. The
// few control sequences of the screen (screen.cc) are carried out with the
// console's own calls, which every Windows console has; the consoles before
// Windows 10 take no sequences at all, and Wine's garbles a cursor hidden
// just before a CR. A character or a sequence cut between two writes waits
// for the rest of it.
struct ConsoleCarry {
    std::string bytes;
};
ConsoleCarry consoleCarry;

// How many of the bytes are whole characters and sequences.
std::size_t completeLength(const char* bytes, std::size_t size)
{
    std::size_t escape = std::string_view(bytes, size).rfind('\x1b');
    if (escape != std::string_view::npos) {
        std::size_t at = escape + 1;
        if (at == size)
            return escape;
        if (bytes[at] == '[') {
            ++at;
            while (at < size && ((bytes[at] >= '0' && bytes[at] <= '9') || bytes[at] == '?' || bytes[at] == ';'))
                ++at;
            if (at == size)
                return escape;
        }
    }
    // The last character is cut when its lead byte promises more bytes than
    // follow it.
    std::size_t start = size;
    while (start > 0 && size - start < 4 && (static_cast<unsigned char>(bytes[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return size;
    unsigned char lead = static_cast<unsigned char>(bytes[start - 1]);
    std::size_t wanted = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return size - (start - 1) < wanted ? start - 1 : size;
}

bool writeText(HANDLE console, std::string_view text)
{
    std::wstring wide = wideOf(text);
    const wchar_t* next = wide.data();
    std::size_t left = wide.size();
    while (left > 0) {
        DWORD written = 0;
        if (!WriteConsoleW(console, next, static_cast<DWORD>(left), &written, nullptr))
            return false;
        next += written;
        left -= written;
    }
    return true;
}

// Carries out the sequence ESC [ `parameters` `final`: the cursor hidden or
// shown, the default colours, rows up or down within the window, a row
// erased, the cursor to a column.
void carryOut(HANDLE console, std::string_view parameters, char final)
{
    if (parameters == "?25" && (final == 'l' || final == 'h')) {
        CONSOLE_CURSOR_INFO cursor;
        if (GetConsoleCursorInfo(console, &cursor)) {
            cursor.bVisible = final == 'h';
            SetConsoleCursorInfo(console, &cursor);
        }
        return;
    }
    if (final == 'm') {
        SetConsoleTextAttribute(console, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE);
        return;
    }
    CONSOLE_SCREEN_BUFFER_INFO information;
    if (!GetConsoleScreenBufferInfo(console, &information))
        return;
    int count = 0;
    for (char digit : parameters) {
        if (digit >= '0' && digit <= '9' && count < 100000)
            count = count * 10 + (digit - '0');
    }
    COORD cursor = information.dwCursorPosition;
    SMALL_RECT window = information.srWindow;
    switch (final) {
    case 'A':
        cursor.Y = static_cast<SHORT>(std::max<int>(window.Top, cursor.Y - std::max(count, 1)));
        break;
    case 'B':
        cursor.Y = static_cast<SHORT>(std::min<int>(window.Bottom, cursor.Y + std::max(count, 1)));
        break;
    case 'G':
        cursor.X = static_cast<SHORT>(std::clamp<int>(count - 1, 0, information.dwSize.X - 1));
        break;
    case 'K': {
        COORD rowStart{0, cursor.Y};
        DWORD done;
        FillConsoleOutputCharacterW(console, L' ', static_cast<DWORD>(information.dwSize.X), rowStart, &done);
        FillConsoleOutputAttribute(console, information.wAttributes, static_cast<DWORD>(information.dwSize.X),
            rowStart, &done);
        return;
    }
    default:
        return;
    }
    SetConsoleCursorPosition(console, cursor);
}

ssize_t writeConsole(HANDLE console, const char* bytes, std::size_t size)
{
    std::string text = consoleCarry.bytes;
    text.append(bytes, size);
    std::size_t whole = completeLength(text.data(), text.size());
    consoleCarry.bytes.assign(text, whole, std::string::npos);
    std::string_view rest(text.data(), whole);
    while (!rest.empty()) {
        std::size_t escape = rest.find('\x1b');
        if (!writeText(console, rest.substr(0, escape))) {
            takeLastError();
            return -1;
        }
        if (escape == std::string_view::npos)
            break;
        rest.remove_prefix(escape + 1);
        if (rest.empty() || rest.front() != '[')
            continue;
        std::size_t final = rest.find_first_not_of("0123456789?;", 1);
        if (final == std::string_view::npos)
            break;
        carryOut(console, rest.substr(1, final - 1), rest[final]);
        rest.remove_prefix(final + 1);
    }
    return static_cast<ssize_t>(size);
}

bool isConsoleHandle(HANDLE handle)
{
    DWORD mode;
    return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

// The index is opened as any program opens a file by default: others may
// read and write it meanwhile, and a program that holds it without sharing
// makes the open fail with a sharing violation.
int openForReading(const char* path, int)
{
    HANDLE file = CreateFileW(wideOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    return descriptorOfHandle(file, _O_RDONLY);
}

ssize_t writeFile(int descriptor, const void* buffer, std::size_t size)
{
    HANDLE handle = static_cast<HANDLE>(handleOf(descriptor));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    if (isConsoleHandle(handle))
        return writeConsole(handle, static_cast<const char*>(buffer), size);
    DWORD written = 0;
    DWORD offered = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!WriteFile(handle, buffer, offered, &written, nullptr)) {
        takeLastError();
        return -1;
    }
    return static_cast<ssize_t>(written);
}

} // namespace

int posixErrorOf(unsigned long windowsError)
{
    for (const ErrorRow& row : errorRows) {
        if (row.windowsError == windowsError)
            return row.posixError;
    }
    return EINVAL;
}

int takeLastError()
{
    int error = posixErrorOf(GetLastError());
    errno = error;
    return error;
}

std::wstring wideOf(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

std::string utf8Of(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

void* handleOf(int descriptor)
{
    return reinterpret_cast<void*>(_get_osfhandle(descriptor));
}

int descriptorOfHandle(void* handle, int flags)
{
    if (handle == INVALID_HANDLE_VALUE) {
        takeLastError();
        return -1;
    }
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        errno = EMFILE;
    }
    return descriptor;
}

ssize_t readWindowsFile(int descriptor, void* buffer, std::size_t size)
{
    DWORD got = 0;
    DWORD asked = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (ReadFile(static_cast<HANDLE>(handleOf(descriptor)), buffer, asked, &got, nullptr))
        return static_cast<ssize_t>(got);
    // The writer of a pipe that has gone away has ended its data.
    if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF)
        return 0;
    takeLastError();
    return -1;
}

int closeWindowsFile(int descriptor)
{
    HANDLE handle = static_cast<HANDLE>(handleOf(descriptor));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    // The C library forgets the descriptor and closes the handle; its own
    // error names are coarser than the system's, so the system is asked.
    SetLastError(ERROR_SUCCESS);
    if (_close(descriptor) == 0)
        return 0;
    DWORD error = GetLastError();
    errno = error == ERROR_SUCCESS ? EIO : posixErrorOf(error);
    return -1;
}

SystemCalls realSystemCalls()
{
    return SystemCalls{openForReading, readWindowsFile, writeFile, closeWindowsFile, std::malloc, ::readdir};
}

SystemCalls systemCalls = realSystemCalls();

void ReleaseMemory::operator()(char* memory) const
{
    std::free(memory);
}

Buffer allocateBuffer(std::size_t size)
{
    return Buffer(static_cast<char*>(systemCalls.allocate(size)));
}

int writeAll(int descriptor, const char* bytes, std::size_t size)
{
    std::size_t written = 0;
    while (written < size) {
        ssize_t result = systemCalls.write(descriptor, bytes + written, size - written);
        if (result == 0)
            return 0;
        if (result < 0)
            return errno;
        written += static_cast<std::size_t>(result);
    }
    return 0;
}

void prepareProcess()
{
    // The old system's critical-error question has a dialog box for its
    // Windows form: without it the failing call comes back with its error,
    // which the table turns into the number of the device failure.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
    // Text mode would add a CR before every LF the tools write and take
    // every Ctrl-Z they read for the end of the data.
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
    // The C library's narrow environment holds the ANSI code page's bytes,
    // and the program keeps its names in UTF-8: the root is given again in
    // UTF-8, so that a folder of any letters is found.
    if (const wchar_t* root = _wgetenv(L"TOVLA_ROOT"))
        _putenv_s("TOVLA_ROOT", utf8Of(root).c_str());
}

char** argumentsInUtf8(int& argumentCount, char** given)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return given;
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    texts.clear();
    for (int index = 0; index < count; ++index)
        texts.push_back(utf8Of(wide[index]));
    LocalFree(wide);
    pointers.clear();
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    argumentCount = count;
    return pointers.data();
}
