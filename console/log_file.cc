/*
 * Opens and closes the log for each line, so no descriptor is held between calls.
 */
#include "console/log_file.h"

#include "console/system_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

bool appendToLogFile(const std::string& path, std::string_view line)
{
    // `O_NONBLOCK` keeps a pipe with no reader from stalling the open; `fstat` then asks the
    // descriptor, not the path, so the file checked is the file written.
    int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return false;
    struct stat status {};
    bool written = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)
        && writeAll(descriptor, line.data(), line.size()) == 0;
    ::close(descriptor);
    return written;
}

std::string logTimeStamp()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32];
    if (localtime_r(&now, &local) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local) == 0)
        return "?";
    return text;
}
