#include "tools/file_calls.h"

#include "console/windows_calls.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

namespace {

// Every file of the tools is opened so that others may read, write, rename
// and remove it meanwhile, as a POSIX system allows: the temporary file
// can be removed while it is open, and is gone once it is closed.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int openForReading(const char* path)
{
    // The default sharing of a program that reads: others may read and
    // write, and tovla-index reads the table the way Excel leaves it open.
    return descriptorOfHandle(CreateFileW(wideOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr),
        _O_RDONLY);
}

ssize_t writeFile(int descriptor, const void* buffer, std::size_t size)
{
    DWORD written = 0;
    DWORD offered = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!WriteFile(static_cast<HANDLE>(handleOf(descriptor)), buffer, offered, &written, nullptr)) {
        takeLastError();
        return -1;
    }
    return static_cast<ssize_t>(written);
}

// The X's at the end of `pattern` become letters that make a name nobody
// has; the file is made new, so that no other file is ever opened by it.
int makeTemporary(char* pattern)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::size_t length = std::strlen(pattern);
    std::size_t first = length;
    while (first > 0 && pattern[first - 1] == 'X')
        --first;
    unsigned long long seed = GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 20);
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t index = first; index < length; ++index) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            pattern[index] = letters[(seed >> 33) % (sizeof letters - 1)];
        }
        HANDLE file = CreateFileW(wideOf(pattern).c_str(), GENERIC_READ | GENERIC_WRITE, shareAll, nullptr,
            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return descriptorOfHandle(file, _O_RDWR);
    }
    errno = EEXIST;
    return -1;
}

int syncFile(int descriptor)
{
    if (FlushFileBuffers(static_cast<HANDLE>(handleOf(descriptor))))
        return 0;
    takeLastError();
    return -1;
}

// Windows files have neither a POSIX owner nor POSIX permissions: a new
// index takes those of its folder, as every new file there does.
int giveOwner(int, uid_t, gid_t)
{
    return 0;
}

int setMode(int, mode_t)
{
    return 0;
}

// The new file takes the old one's place in one step, as a rename does on
// a POSIX system; a board that holds the old index open makes it fail with
// a sharing violation, and the old index stays.
int renameFile(const char* from, const char* to)
{
    std::wstring target = wideOf(to);
    if (MoveFileExW(wideOf(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    int error = takeLastError();
    // Windows refuses the replacement of a file that another program holds
    // open as it refuses one without the permission: asking to remove it,
    // with every sharing granted, tells the two apart.
    if (error == EACCES) {
        HANDLE held = CreateFileW(target.c_str(), DELETE, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
        if (held == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION)
            errno = ETXTBSY;
        else if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        if (held == INVALID_HANDLE_VALUE && GetLastError() != ERROR_SHARING_VIOLATION)
            errno = EACCES;
    }
    return -1;
}

int removeFile(const char* path)
{
    if (DeleteFileW(wideOf(path).c_str()))
        return 0;
    takeLastError();
    return -1;
}

// What the tools ask of a file: whether it is there, what it is, its size,
// and which file it is. Windows has no file number in the C library's
// `stat`; the volume's serial number and the file's own index stand in for
// the device and the file number, so that the same file compares equal by
// any of its names.
int statusOfHandle(HANDLE file, struct stat* status)
{
    std::memset(status, 0, sizeof *status);
    DWORD type = GetFileType(file);
    if (type != FILE_TYPE_DISK) {
        status->st_mode = type == FILE_TYPE_PIPE ? S_IFIFO : S_IFCHR;
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information)) {
        takeLastError();
        return -1;
    }
    status->st_mode = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? S_IFDIR : S_IFREG;
    status->st_size = static_cast<decltype(status->st_size)>(
        (static_cast<unsigned long long>(information.nFileSizeHigh) << 32) | information.nFileSizeLow);
    status->st_dev = information.dwVolumeSerialNumber ^ (information.nFileIndexHigh * 0x9E3779B1u)
        ^ (information.nFileIndexLow >> 16);
    status->st_ino = static_cast<decltype(status->st_ino)>(information.nFileIndexLow & 0xFFFF);
    return 0;
}

int fileStatus(const char* path, struct stat* status)
{
    HANDLE file = CreateFileW(wideOf(path).c_str(), 0, shareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        takeLastError();
        return -1;
    }
    int result = statusOfHandle(file, status);
    CloseHandle(file);
    return result;
}

int descriptorStatus(int descriptor, struct stat* status)
{
    return statusOfHandle(static_cast<HANDLE>(handleOf(descriptor)), status);
}

} // namespace

FileCalls realFileCalls()
{
    return FileCalls{
        openForReading,
        readWindowsFile,
        makeTemporary,
        writeFile,
        syncFile,
        giveOwner,
        setMode,
        closeWindowsFile,
        renameFile,
        removeFile,
        fileStatus,
        fileStatus,
        descriptorStatus,
    };
}

ssize_t readSome(const FileCalls& calls, int descriptor, char* to, std::size_t size)
{
    return calls.read(descriptor, to, size);
}
