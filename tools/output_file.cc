#include "tools/output_file.h"

#include "console/run_error.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::string reason(const std::string& doing, const std::string& path)
{
    return doing + " " + path + ": " + std::strerror(errno);
}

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

// The permissions of a new file under the process's umask, which can only
// be read by setting it.
mode_t newFileMode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool openOutputFile(const std::string& path, OutputFile& output, std::string& failure)
{
    output = OutputFile{};
    output.path = path;
    if (path.empty()) {
        output.stream = std::tmpfile();
        if (!output.stream) {
            failure = reason("errore nella creazione di un file temporaneo in", "/tmp");
            return false;
        }
        return true;
    }
    // An index reached through a symbolic link is replaced where it lies,
    // and the link stays as the sysop made it; a link to nothing names no
    // place to write.
    struct stat named;
    if (lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode)) {
        char* target = realpath(path.c_str(), nullptr);
        if (!target) {
            failure = reason("errore nel seguire il collegamento simbolico", path);
            return false;
        }
        output.path = target;
        std::free(target);
    }
    // A dot in front keeps the temporary file out of tovla's way: it never
    // matches the index's name, in any case.
    std::string directory = directoryOf(output.path);
    std::string pattern = (directory == "/" ? "" : directory) + "/." + nameOf(output.path) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        failure = reason("errore nella creazione di un file temporaneo in", directory);
        return false;
    }
    output.temporaryPath = name.data();
    struct stat existing;
    bool replacing = stat(output.path.c_str(), &existing) == 0;
    mode_t mode = replacing ? existing.st_mode & 07777 : newFileMode();
    // The new file belongs to whoever owned the old one, so that the board's
    // user can still read it when root writes it; where the owner cannot be
    // given away (an ordinary user), it stays the writer's own.
    if (replacing) {
        [[maybe_unused]] int ownerGiven = fchown(descriptor, existing.st_uid, existing.st_gid);
    }
    output.stream = fdopen(descriptor, "wb");
    if (fchmod(descriptor, mode) != 0 || !output.stream) {
        failure = reason("errore nella creazione di", output.temporaryPath);
        if (output.stream)
            std::fclose(output.stream);
        else
            close(descriptor);
        output.stream = nullptr;
        unlink(output.temporaryPath.c_str());
        return false;
    }
    return true;
}

bool commitOutputFile(OutputFile& output, std::string& failure)
{
    std::FILE* stream = output.stream;
    output.stream = nullptr;
    if (output.path.empty()) {
        bool copied = std::fflush(stream) == 0 && !std::ferror(stream);
        std::rewind(stream);
        std::vector<char> block(64 * 1024);
        while (copied) {
            std::size_t got = std::fread(block.data(), 1, block.size(), stream);
            if (got == 0) {
                copied = !std::ferror(stream);
                break;
            }
            copied = std::fwrite(block.data(), 1, got, stdout) == got;
        }
        copied = copied && std::fflush(stdout) == 0;
        if (!copied) {
            // Told as tovla and tovla-check tell a failing standard output.
            RunError error = systemFailure(FailedCall::WriteOutput, errno, "", 0);
            failure = "errore " + std::to_string(error.errorNumber) + " " + error.reason;
        }
        std::fclose(stream);
        return copied;
    }
    // The data is on the disk before the name points at it, so that a crash
    // leaves the old index or the whole new one.
    bool written = std::fflush(stream) == 0 && !std::ferror(stream) && fsync(fileno(stream)) == 0;
    if (!written)
        failure = reason("errore nella scrittura di", output.temporaryPath);
    if (std::fclose(stream) != 0 && written) {
        written = false;
        failure = reason("errore nella scrittura di", output.temporaryPath);
    }
    if (written && rename(output.temporaryPath.c_str(), output.path.c_str()) != 0) {
        written = false;
        failure = reason("errore nel mettere al suo posto", output.path);
    }
    if (!written)
        unlink(output.temporaryPath.c_str());
    return written;
}

void abandonOutputFile(OutputFile& output)
{
    if (!output.stream)
        return;
    std::fclose(output.stream);
    output.stream = nullptr;
    if (!output.path.empty())
        unlink(output.temporaryPath.c_str());
}
