#include "tools/output_file.h"

#include "console/run_error.h"
#include "console/system_calls.h"
#include "reader/index_file.h"
#include "text/ascii_text.h"
#include "tools/signal_cleanup.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Large enough that a big index is written in few calls.
constexpr std::size_t outputBlockSize = 64 * 1024;

// The letters mkstemp puts in place of the X's of a pattern.
constexpr std::string_view temporarySuffix = ".XXXXXX";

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

// A failure of `call` with the reason in words of our own.
RunError failure(FailedCall call, int systemError, const std::string& doing)
{
    RunError error = systemFailure(call, systemError, "", callerAddress());
    error.reason = doing + ": " + std::strerror(systemError);
    return error;
}

RunError refusal(const std::string& path, const std::string& why)
{
    return RunError{RunError::pathFileAccessError, "nella scrittura di " + path + ": " + why, callerAddress()};
}

// The permissions of a new file under the process's umask, which can only
// be read by setting it.
mode_t newFileMode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A dot in front keeps the temporary file out of tovla's way: it never
// matches the index's name, in any case. The name is short, whatever the
// name of the file it replaces, so that it fits wherever that name fits.
constexpr std::string_view temporaryName = ".tovla-index";

std::string temporaryPattern(const std::string& path)
{
    return childPath(directoryOf(path), std::string(temporaryName) + std::string(temporarySuffix));
}

// The temporary files that runs ended by force (a `kill -9`, a power
// failure) left in the folder of `path`: under the short name, or under the
// name of the file with a dot in front, as earlier versions made them;
// nobody else makes files of those names.
std::vector<std::string> leftoversOf(const std::string& path)
{
    std::vector<std::string> found;
    const std::string prefixes[] = {std::string(temporaryName) + ".", "." + nameOf(path) + "."};
    std::string directory = directoryOf(path);
    DIR* listing = opendir(directory.c_str());
    if (!listing)
        return found;
    while (const dirent* entry = readdir(listing)) {
        std::string_view name = entry->d_name;
        for (const std::string& prefix : prefixes) {
            if (name.size() == prefix.size() + temporarySuffix.size() - 1 && name.starts_with(prefix)) {
                found.push_back(childPath(directory, name));
                break;
            }
        }
    }
    closedir(listing);
    return found;
}

bool sameFile(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The index tovla reads when it finds its folder at `directory`: when that
// folder and the one above it are named BIN and FBB, in any case, the index
// the reader finds under the folder above both, whose FBB and BIN in another
// case may be other folders; otherwise the one it finds in `directory`.
std::string indexReadFrom(const std::string& directory)
{
    auto readUnder = [](const std::string& folder) -> std::string {
        std::string parent = directoryOf(folder);
        if (!sameIgnoringCase(nameOf(folder), "BIN") || !sameIgnoringCase(nameOf(parent), "FBB"))
            return {};
        try {
            return findArticleIndex(directoryOf(parent));
        } catch (const RunError&) {
            return {};
        }
    };
    // The names as given, so that the messages show them; the real ones
    // when those do not reach up to the folders, as with "." in FBB/BIN.
    std::string read = readUnder(directory);
    if (read.empty()) {
        if (char* resolved = realpath(directory.c_str(), nullptr)) {
            read = readUnder(resolved);
            std::free(resolved);
        }
    }
    return read.empty() ? pathIgnoringCase(directory, articleIndexName) : read;
}

// Refuses what is not to be replaced: anything but a regular file, the file
// being read, and an index that is not the one tovla reads in its place:
// another spelling of its name beside it, or a folder of another case.
void refuseTarget(const FileCalls& calls, const OutputTarget& target, const std::string& path)
{
    struct stat existing;
    bool exists = calls.status(path.c_str(), &existing) == 0;
    if (exists) {
        std::string_view kind = kindOfFile(existing.st_mode);
        if (!kind.empty())
            throw refusal(target.path, "non è un file regolare ma " + std::string(kind));
        if (target.input && sameFile(existing, *target.input))
            throw refusal(target.path, "è il file da leggere");
    }
    if (!target.index || !sameIgnoringCase(nameOf(target.path), articleIndexName))
        return;
    // A link of one spelling to the other names the same file, which tovla
    // reads either way.
    std::string directory = directoryOf(target.path);
    std::string read = indexReadFrom(directory);
    struct stat readFolder;
    struct stat folder;
    bool otherFolder = calls.status(directoryOf(read).c_str(), &readFolder) == 0
        && calls.status(directory.c_str(), &folder) == 0 && !sameFile(readFolder, folder);
    struct stat readStatus;
    bool otherFile = nameOf(read) != nameOf(target.path) && calls.status(read.c_str(), &readStatus) == 0
        && !(exists && sameFile(readStatus, existing));
    if (otherFolder || otherFile)
        throw refusal(target.path, "tovla legge " + read + ", non questo: scrivere l'indice in quello");
}

void makeTemporary(OutputFile& output, const std::string& pattern, const std::string& shownDirectory)
{
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    output.descriptor = makeRemovedOnSignal(output.temporaryPath, output.calls->makeTemporary, name.data());
    if (output.descriptor < 0) {
        output.temporaryPath.clear();
        throw failure(FailedCall::WriteFile, errno, "nella creazione di un file temporaneo in " + shownDirectory);
    }
}

void openNamed(const FileCalls& calls, const OutputTarget& target, OutputFile& output)
{
    // An index reached through a symbolic link is replaced where it lies,
    // and the link stays as the sysop made it; a link to nothing names no
    // place to write.
    struct stat named;
    if (calls.linkStatus(target.path.c_str(), &named) == 0 && S_ISLNK(named.st_mode)) {
        char* resolved = realpath(target.path.c_str(), nullptr);
        if (!resolved)
            throw failure(FailedCall::WriteFile, errno, "nel seguire il collegamento simbolico " + target.path);
        output.path = resolved;
        std::free(resolved);
    }
    refuseTarget(calls, target, output.path);
    output.leftovers = leftoversOf(output.path);
    makeTemporary(output, temporaryPattern(output.path), directoryOf(target.path));
    struct stat existing;
    bool replacing = calls.status(output.path.c_str(), &existing) == 0;
    mode_t mode = replacing ? existing.st_mode & 07777 : newFileMode();
    // The new file belongs to whoever owned the old one, so that the board's
    // user can still read it when root writes it; where the owner cannot be
    // given away (an ordinary user), it stays the writer's own.
    if (replacing) {
        [[maybe_unused]] int ownerGiven = calls.giveOwner(output.descriptor, existing.st_uid, existing.st_gid);
    }
    if (calls.setMode(output.descriptor, mode) != 0)
        throw failure(FailedCall::WriteFile, errno, "nella scrittura di " + target.path);
}

// Writes what the buffer holds; a failure names what the sysop knows.
void flushBuffer(OutputFile& output)
{
    const char* bytes = output.buffer.data();
    std::size_t left = output.buffered;
    output.buffered = 0;
    while (left > 0) {
        ssize_t written = output.calls->write(output.descriptor, bytes, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            int systemError = written < 0 ? errno : EIO;
            if (output.direct)
                throw systemFailure(FailedCall::WriteOutput, systemError, "", callerAddress());
            throw failure(FailedCall::WriteFile, systemError,
                "nella scrittura di "
                    + (output.shownPath.empty() ? "un file temporaneo in " + output.holdingDirectory
                                                : output.shownPath));
        }
        bytes += written;
        left -= static_cast<std::size_t>(written);
    }
}

// Copies the output held in its unnamed file to standard output.
void copyHeldOutput(OutputFile& output)
{
    if (lseek(output.descriptor, 0, SEEK_SET) != 0)
        throw failure(FailedCall::WriteFile, errno, "nella lettura di un file temporaneo in " + output.holdingDirectory);
    for (;;) {
        ssize_t got = readSome(*output.calls, output.descriptor, output.buffer.data(), output.buffer.size());
        if (got < 0)
            throw failure(
                FailedCall::WriteFile, errno, "nella lettura di un file temporaneo in " + output.holdingDirectory);
        if (got == 0)
            return;
        if (int systemError = writeAll(STDOUT_FILENO, output.buffer.data(), static_cast<std::size_t>(got)))
            throw systemFailure(FailedCall::WriteOutput, systemError, "", callerAddress());
    }
}

} // namespace

OutputFile::~OutputFile()
{
    abandonOutputFile(*this);
}

std::string holdingDirectory()
{
    const char* directory = std::getenv("TMPDIR");
    return directory && *directory ? directory : "/tmp";
}

void openOutputFile(const FileCalls& calls, const OutputTarget& target, OutputFile& output)
{
    abandonOutputFile(output);
    output.calls = &calls;
    output.shownPath = target.path;
    output.path = target.path;
    output.buffer.resize(outputBlockSize);
    output.buffered = 0;
    output.leftovers.clear();
    output.holdingDirectory.clear();
    if (!target.path.empty()) {
        openNamed(calls, target, output);
        return;
    }
    if (!target.holdStandardOutput) {
        output.descriptor = STDOUT_FILENO;
        output.direct = true;
        return;
    }
    // The held output has no name once it is made, so that nothing of it
    // can stay behind.
    output.holdingDirectory = holdingDirectory();
    makeTemporary(output, childPath(output.holdingDirectory, "tovla-index" + std::string(temporarySuffix)),
        output.holdingDirectory);
    calls.remove(output.temporaryPath.c_str());
    keepOnSignal();
    output.temporaryPath.clear();
}

void writeOutput(OutputFile& output, std::string_view bytes)
{
    while (!bytes.empty()) {
        std::size_t room = output.buffer.size() - output.buffered;
        std::size_t taken = std::min(room, bytes.size());
        std::memcpy(output.buffer.data() + output.buffered, bytes.data(), taken);
        output.buffered += taken;
        bytes.remove_prefix(taken);
        if (output.buffered == output.buffer.size())
            flushBuffer(output);
    }
}

void commitOutputFile(OutputFile& output)
{
    flushBuffer(output);
    if (output.direct) {
        output.descriptor = -1;
        output.direct = false;
        return;
    }
    if (output.shownPath.empty()) {
        copyHeldOutput(output);
        abandonOutputFile(output);
        return;
    }
    // The data is on the disk before the name points at it, so that a crash
    // leaves the old index or the whole new one.
    if (output.calls->sync(output.descriptor) != 0)
        throw failure(FailedCall::WriteFile, errno, "nella scrittura di " + output.shownPath);
    int descriptor = output.descriptor;
    output.descriptor = -1;
    if (output.calls->close(descriptor) != 0)
        throw failure(FailedCall::WriteFile, errno, "nella scrittura di " + output.shownPath);
    if (output.calls->rename(output.temporaryPath.c_str(), output.path.c_str()) != 0)
        throw failure(FailedCall::ReplaceFile, errno, "nel mettere al suo posto " + output.shownPath);
    output.temporaryPath.clear();
    keepOnSignal();
}

void abandonOutputFile(OutputFile& output)
{
    if (output.descriptor >= 0 && !output.direct)
        output.calls->close(output.descriptor);
    output.descriptor = -1;
    output.direct = false;
    output.buffered = 0;
    if (!output.temporaryPath.empty()) {
        output.calls->remove(output.temporaryPath.c_str());
        output.temporaryPath.clear();
        keepOnSignal();
    }
}
