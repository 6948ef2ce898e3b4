#include "lister/index_file.h"

#include "console/run_error.h"
#include "console/system_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

namespace {

std::string joined(const std::string& directory, std::string_view name)
{
    std::string path = directory;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

bool sameIgnoringCase(std::string_view left, std::string_view right)
{
    auto upper = [](char byte) { return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 32) : byte; };
    if (left.size() != right.size())
        return false;
    for (std::size_t index = 0; index < left.size(); ++index) {
        if (upper(left[index]) != upper(right[index]))
            return false;
    }
    return true;
}

// The path of `name` in `directory`, found the way the old system found
// names: without regard to case. When nothing matches, the exact name is
// returned and the caller's next step reports what is missing.
std::string entryIgnoringCase(const std::string& directory, std::string_view name)
{
    std::string exact = joined(directory, name);
    struct stat status;
    if (stat(exact.c_str(), &status) == 0 || errno != ENOENT)
        return exact;

    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr)
        return exact;
    std::string best;
    while (const dirent* entry = readdir(listing)) {
        std::string_view candidate = entry->d_name;
        if (sameIgnoringCase(candidate, name) && (best.empty() || candidate < best))
            best = candidate;
    }
    closedir(listing);
    return best.empty() ? exact : joined(directory, best);
}

} // namespace

std::string findArticleIndex(std::string_view root)
{
    std::string directory = root.empty() ? std::string("/") : std::string(root);
    for (std::string_view name : {"FBB", "BIN"}) {
        directory = entryIgnoringCase(directory, name);
        struct stat status;
        if (stat(directory.c_str(), &status) != 0) {
            // A directory we may not look into is there all the same; opening
            // the file through it reports the refusal.
            if (errno == EACCES)
                continue;
            throw RunError{76, "nell'apertura di " + directory + ": directory mancante", callerAddress()};
        }
        if (!S_ISDIR(status.st_mode))
            throw RunError{76, "nell'apertura di " + directory + ": non è una directory", callerAddress()};
    }
    return entryIgnoringCase(directory, "TOVLA.DAT");
}

void openIndexFile(const std::string& path, OpenFiles& files)
{
    int descriptor = systemCalls.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        throw systemFailure(FailedCall::OpenIndex, errno, path, callerAddress());
    files.indexDescriptor = descriptor;
    files.indexPath = path;

    // Opening a directory succeeds here, where the old system refused it.
    struct stat status;
    if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        closeIndexFile(files);
        throw systemFailure(FailedCall::OpenIndex, EISDIR, path, callerAddress());
    }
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
