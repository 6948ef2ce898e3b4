#include "tools/output_place.h"

#include "console/run_error.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The permissions of a new file under the process's umask, which can only
// be read by setting it.
mode_t newFileMode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

std::string directoryOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> entriesOf(const std::string& directory)
{
    std::vector<std::string> names;
    DIR* listing = opendir(directory.c_str());
    if (!listing)
        return names;
    while (const dirent* entry = readdir(listing))
        names.emplace_back(entry->d_name);
    closedir(listing);
    return names;
}

std::string resolvedFolder(const std::string& directory)
{
    char* resolved = realpath(directory.c_str(), nullptr);
    if (!resolved)
        return {};
    std::string folder = resolved;
    std::free(resolved);
    return folder;
}

std::string placeOf(const FileCalls& calls, const OutputTarget& target)
{
    // An index reached through a symbolic link is replaced where it lies,
    // and the link stays as the sysop made it; a link to nothing names no
    // place to write.
    struct stat named;
    if (calls.linkStatus(target.path.c_str(), &named) != 0 || !S_ISLNK(named.st_mode))
        return target.path;
    char* resolved = realpath(target.path.c_str(), nullptr);
    if (!resolved) {
        int systemError = errno;
        RunError error = systemFailure(FailedCall::WriteFile, systemError, "", callerAddress());
        error.reason = "nel seguire il collegamento simbolico " + target.path + ": " + std::strerror(systemError);
        throw error;
    }
    std::string path = resolved;
    std::free(resolved);
    return path;
}

bool giveTraitsOfTheReplaced(const FileCalls& calls, const std::string& path, int descriptor)
{
    struct stat existing;
    bool replacing = calls.status(path.c_str(), &existing) == 0;
    mode_t mode = replacing ? existing.st_mode & 07777 : newFileMode();
    // The new file belongs to whoever owned the old one, so that the board's
    // user can still read it when root writes it; where the owner cannot be
    // given away (an ordinary user), it stays the writer's own.
    if (replacing) {
        [[maybe_unused]] int ownerGiven = calls.giveOwner(descriptor, existing.st_uid, existing.st_gid);
    }
    return calls.setMode(descriptor, mode) == 0;
}

std::string holdingDirectory()
{
    const char* directory = std::getenv("TMPDIR");
    return directory && *directory ? directory : "/tmp";
}
