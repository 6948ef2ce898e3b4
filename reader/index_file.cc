#include "reader/index_file.h"

#include "console/run_error.h"
#include "console/system_calls.h"
#include "text/ascii_text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// The entry of `directory` whose name is `name` without regard to case, the
// bytewise smallest when several are; the exact name when none is, so that
// the caller's next step reports what is missing. `listingError` is why the
// directory could not be listed, or not to its end, 0 when it could.
std::string matchIgnoringCase(const std::string& directory, std::string_view name, int& listingError)
{
    std::string exact = childPath(directory, name);
    DIR* listing = opendir(directory.c_str());
    listingError = listing == nullptr ? errno : 0;
    if (listing == nullptr)
        return exact;
    std::string best;
    // The end of the listing and a failure look alike but for errno. A
    // listing cut short may have missed the smallest spelling, or the only
    // one, so what was found before the failure is not taken.
    errno = 0;
    while (const dirent* entry = systemCalls.readDirectory(listing)) {
        std::string_view candidate = entry->d_name;
        if (sameIgnoringCase(candidate, name) && (best.empty() || candidate < best))
            best = candidate;
        errno = 0;
    }
    listingError = errno;
    closedir(listing);
    return best.empty() || listingError != 0 ? exact : childPath(directory, best);
}

// Looks `name` up in `directory` the way the old system found names: the
// exact name when it is there, otherwise a match without regard to case.
// Yields its path; `status` and the result of `stat` tell what it is, and
// `listingError` why the other spellings could not be looked for, if so.
int statIgnoringCase(const std::string& directory, std::string_view name, std::string& path, struct stat& status,
    int& listingError)
{
    listingError = 0;
    path = childPath(directory, name);
    int result = stat(path.c_str(), &status);
    if (result == 0 || errno != ENOENT)
        return result;
    path = matchIgnoringCase(directory, name, listingError);
    return stat(path.c_str(), &status);
}

// The failure of a name that is missing as it was asked for. When its
// directory could not be listed, it may be there in another case, and the
// reason says so: the sysop would otherwise look for what is plainly there.
RunError missing(FailedCall call, int systemError, const std::string& path, const std::string& directory,
    int listingError, std::uintptr_t address)
{
    RunError error = systemFailure(call, systemError, path, address);
    if (listingError != 0)
        error.reason.append("; ").append(directory).append(" non si può elencare: ").append(std::strerror(listingError));
    return error;
}

// Raises `RunError` 75 for anything but a regular file: the data of a FIFO,
// a device or a socket may never end, or never come.
void refuseUnlessRegular(const struct stat& status, const std::string& path)
{
    std::string_view kind = kindOfFile(status.st_mode);
    if (kind.empty())
        return;
    throw RunError{RunError::pathFileAccessError,
        "nell'apertura di " + path + ": non è un file regolare ma " + std::string(kind), callerAddress()};
}

} // namespace

std::string childPath(const std::string& directory, std::string_view name)
{
    std::string path = directory;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

std::string pathIgnoringCase(const std::string& directory, std::string_view name)
{
    std::string path;
    struct stat status;
    int listingError = 0;
    statIgnoringCase(directory, name, path, status, listingError);
    return path;
}

std::string_view kindOfFile(unsigned mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return "una directory";
    if (S_ISFIFO(mode))
        return "una FIFO";
    if (S_ISCHR(mode))
        return "un dispositivo a caratteri";
    if (S_ISBLK(mode))
        return "un dispositivo a blocchi";
    if (S_ISSOCK(mode))
        return "un socket";
    return "un file di tipo sconosciuto";
}

std::string findArticleIndex(std::string_view root)
{
    std::string directory = root.empty() ? std::string("/") : std::string(root);
    std::string path;
    struct stat status;
    int listingError = 0;
    for (std::string_view name : {"FBB", "BIN"}) {
        if (statIgnoringCase(directory, name, path, status, listingError) != 0) {
            // A directory we may not look into is there all the same; opening
            // the file through it reports the refusal.
            if (errno != EACCES)
                throw missing(FailedCall::FindDirectory, errno, path, directory, listingError, callerAddress());
        } else if (!S_ISDIR(status.st_mode)) {
            throw systemFailure(FailedCall::FindDirectory, ENOTDIR, path, callerAddress());
        }
        directory = path;
    }
    // Whatever the file turns out to be, opening it tells; only a name that
    // cannot be looked for in other cases is told here.
    if (statIgnoringCase(directory, articleIndexName, path, status, listingError) != 0 && errno == ENOENT
        && listingError != 0)
        throw missing(FailedCall::OpenIndex, ENOENT, path, directory, listingError, callerAddress());
    return path;
}

void openIndexFile(const std::string& path, OpenFiles& files)
{
    // A FIFO without a writer would hold the open, and with it the board,
    // for ever: the open never waits, and only a regular file is read.
    int descriptor = systemCalls.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        int systemError = errno;
        // A socket cannot be opened at all, and a device may refuse; either
        // is refused as what it is rather than as a failing device.
        struct stat status;
        if (stat(path.c_str(), &status) == 0)
            refuseUnlessRegular(status, path);
        throw systemFailure(FailedCall::OpenIndex, systemError, path, callerAddress());
    }
    // What is refused was never read, so closing it loses nothing, and its
    // close cannot fail in a way worth a word.
    struct stat status;
    if (fstat(descriptor, &status) != 0) {
        int systemError = errno;
        systemCalls.close(descriptor);
        throw systemFailure(FailedCall::OpenIndex, systemError, path, callerAddress());
    }
    if (!S_ISREG(status.st_mode)) {
        systemCalls.close(descriptor);
        refuseUnlessRegular(status, path);
    }
    files.indexDescriptor = descriptor;
    files.indexPath = path;
    files.indexBytesRead = 0;
    // Reads of a regular file never wait for a writer; the flag goes all the
    // same, so that the file is read the ordinary way.
    int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw systemFailure(FailedCall::OpenIndex, errno, path, callerAddress());
    // The file is read once from start to end: the system may read ahead
    // further than it would by default. Whether it takes the hint is its own
    // affair, and the answer is not looked at.
    posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
}

std::size_t readIndexFile(OpenFiles& files, char* to, std::size_t size)
{
    ssize_t result;
    do {
        result = systemCalls.read(files.indexDescriptor, to, size);
    } while (result < 0 && errno == EINTR);
    if (result < 0)
        throw systemFailure(FailedCall::ReadIndex, errno, files.indexPath, callerAddress());
    if (result > 0) {
        files.indexBytesRead += static_cast<std::size_t>(result);
        return static_cast<std::size_t>(result);
    }
    // The end of a file that someone cut while it was read comes early: the
    // listing would end with a record cut short, and the banner after it
    // would tell a success.
    struct stat status;
    if (fstat(files.indexDescriptor, &status) != 0)
        throw systemFailure(FailedCall::ReadIndex, errno, files.indexPath, callerAddress());
    if (static_cast<std::uint64_t>(status.st_size) < files.indexBytesRead)
        throw RunError{RunError::pathFileAccessError,
            "nella lettura di " + files.indexPath + ": il file si è accorciato durante la lettura", callerAddress()};
    return 0;
}

void closeIndexFile(OpenFiles& files)
{
    int descriptor = files.indexDescriptor;
    if (descriptor < 0)
        return;
    files.indexDescriptor = -1;
    // The descriptor is gone whatever close says, so it is never closed twice.
    if (systemCalls.close(descriptor) != 0 && errno != EINTR)
        throw systemFailure(FailedCall::CloseIndex, errno, files.indexPath, callerAddress());
}
