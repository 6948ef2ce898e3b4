#include "reader/index_file.h"

#include "console/run_error.h"
#include "console/system_calls.h"
#include "console/windows_calls.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>

namespace {

bool isSeparator(char byte)
{
    return byte == '\\' || byte == '/';
}

// Raises `RunError` 75 for anything but a file on a disk: the data of a
// pipe or a device may never end, or never come.
void refuseUnlessDisk(HANDLE file, const std::string& path)
{
    DWORD type = GetFileType(file);
    std::string_view kind = type == FILE_TYPE_DISK ? std::string_view()
        : type == FILE_TYPE_PIPE                   ? std::string_view("una pipe")
        : type == FILE_TYPE_CHAR                   ? std::string_view("un dispositivo a caratteri")
                                                   : std::string_view("un file di tipo sconosciuto");
    if (kind.empty())
        return;
    throw RunError{RunError::pathFileAccessError,
        "nell'apertura di " + path + ": non è un file regolare ma " + std::string(kind), callerAddress()};
}

} // namespace

// Windows writes a path with backslashes, and so do its messages; a folder
// given with a slash at its end keeps it.
std::string childPath(const std::string& directory, std::string_view name)
{
    std::string path = directory;
    if (path.empty() || !isSeparator(path.back()))
        path += '\\';
    path += name;
    return path;
}

// Windows itself finds a name whatever its case, as the old system did.
std::string pathIgnoringCase(const std::string& directory, std::string_view name)
{
    return childPath(directory, name);
}

std::string_view kindOfFile(unsigned mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return "una directory";
    if (S_ISFIFO(mode))
        return "una pipe";
    if (S_ISCHR(mode))
        return "un dispositivo a caratteri";
    return "un file di tipo sconosciuto";
}

// Without a root the index is \FBB\BIN\TOVLA.DAT on the current drive, the
// path the old program opened.
std::string findArticleIndex(std::string_view root)
{
    std::string directory(root);
    for (std::string_view name : {"FBB", "BIN"}) {
        std::string path = childPath(directory, name);
        DWORD attributes = GetFileAttributesW(wideOf(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            // A folder we may not look into is there all the same; opening
            // the file through it reports the refusal.
            if (GetLastError() != ERROR_ACCESS_DENIED)
                throw systemFailure(FailedCall::FindDirectory, takeLastError(), path, callerAddress());
        } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            throw systemFailure(FailedCall::FindDirectory, ENOTDIR, path, callerAddress());
        }
        directory = path;
    }
    return childPath(directory, articleIndexName);
}

void openIndexFile(const std::string& path, OpenFiles& files)
{
    int descriptor = systemCalls.open(path.c_str(), 0);
    if (descriptor < 0) {
        // A folder of that name cannot be opened as a file: it is refused as
        // what it is.
        int systemError = errno;
        DWORD attributes = GetFileAttributesW(wideOf(path).c_str());
        if (systemError == EACCES && attributes != INVALID_FILE_ATTRIBUTES
            && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            throw RunError{RunError::pathFileAccessError,
                "nell'apertura di " + path + ": non è un file regolare ma una directory", callerAddress()};
        throw systemFailure(FailedCall::OpenIndex, systemError, path, callerAddress());
    }
    HANDLE file = static_cast<HANDLE>(handleOf(descriptor));
    if (GetFileType(file) != FILE_TYPE_DISK) {
        systemCalls.close(descriptor);
        refuseUnlessDisk(file, path);
    }
    files.indexDescriptor = descriptor;
    files.indexPath = path;
    files.indexBytesRead = 0;
}

std::size_t readIndexFile(OpenFiles& files, char* to, std::size_t size)
{
    ssize_t result = systemCalls.read(files.indexDescriptor, to, size);
    if (result < 0)
        throw systemFailure(FailedCall::ReadIndex, errno, files.indexPath, callerAddress());
    if (result > 0) {
        files.indexBytesRead += static_cast<std::size_t>(result);
        return static_cast<std::size_t>(result);
    }
    // The end of a file that someone cut while it was read comes early: the
    // listing would end with a record cut short, and the banner after it
    // would tell a success.
    LARGE_INTEGER size64;
    HANDLE file = static_cast<HANDLE>(handleOf(files.indexDescriptor));
    if (file != INVALID_HANDLE_VALUE && GetFileType(file) == FILE_TYPE_DISK) {
        if (!GetFileSizeEx(file, &size64))
            throw systemFailure(FailedCall::ReadIndex, takeLastError(), files.indexPath, callerAddress());
        if (static_cast<std::uint64_t>(size64.QuadPart) < files.indexBytesRead)
            throw RunError{RunError::pathFileAccessError,
                "nella lettura di " + files.indexPath + ": il file si è accorciato durante la lettura",
                callerAddress()};
    }
    return 0;
}

void closeIndexFile(OpenFiles& files)
{
    int descriptor = files.indexDescriptor;
    if (descriptor < 0)
        return;
    files.indexDescriptor = -1;
    if (systemCalls.close(descriptor) != 0)
        throw systemFailure(FailedCall::CloseIndex, errno, files.indexPath, callerAddress());
}
