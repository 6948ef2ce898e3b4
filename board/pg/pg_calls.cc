#include "board/pg/pg_calls.h"

#include "board/pg/pg_run.h"
#include "console/log_file.h"
#include "console/system_calls.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

// Where the install writes the places of the settings file and of tovla
// into the installed program (cmake/install_and_package.cmake), so that a
// copy in the board's pg folder still finds them: lines of NAME=PATH over
// the text below, which the install finds by its bytes. Until then the
// text names nothing and the places the build was configured with hold.
// It is read through a volatile pointer, so that no compiler takes the
// text as it stands here for what the program will find.
extern const char tovlaPgPlaces[4096];
const char tovlaPgPlaces[4096] = "@TOVLA_PG_PLACES@";

namespace {

PgPlaces places()
{
    const volatile char* text = tovlaPgPlaces;
    std::string written;
    for (std::size_t at = 0; at < sizeof tovlaPgPlaces && text[at] != '\0'; ++at)
        written += text[at];
    return placesFromText(written, {TOVLA_SETTINGS_FILE, TOVLA_INSTALLED_PROGRAM, defaultLogPath});
}

std::optional<std::string> variable(const char* name)
{
    if (const char* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

void setVariable(const char* name, const std::string& value)
{
    ::setenv(name, value.c_str(), 1);
}

int start(ChildProcess& child, const std::vector<std::string>& arguments)
{
    int output[2];
    int errors[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return errno;
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        int failure = errno;
        ::close(output[0]);
        ::close(output[1]);
        return failure;
    }
    std::vector<char*> argumentList;
    for (const std::string& argument : arguments)
        argumentList.push_back(const_cast<char*>(argument.c_str()));
    argumentList.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    // The program starts with the signals this one ignores as any program
    // starts with them.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t process = 0;
    int failure = posix_spawnp(&process, argumentList.front(), &actions, &attributes, argumentList.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(output[1]);
    ::close(errors[1]);
    if (failure != 0) {
        ::close(output[0]);
        ::close(errors[0]);
        return failure;
    }
    child = {process, output[0], errors[0]};
    return 0;
}

std::ptrdiff_t readPipe(std::intptr_t pipe, char* buffer, std::size_t size)
{
    for (;;) {
        ssize_t got = ::read(static_cast<int>(pipe), buffer, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

void closePipe(std::intptr_t pipe)
{
    ::close(static_cast<int>(pipe));
}

ChildEnd wait(ChildProcess& child)
{
    int status = 0;
    while (::waitpid(static_cast<pid_t>(child.process), &status, 0) < 0)
        if (errno != EINTR)
            return {};
    if (WIFSIGNALED(status))
        return {true, WTERMSIG(status)};
    return {false, WEXITSTATUS(status)};
}

std::string signalName(int number)
{
    const char* name = sigabbrev_np(number);
    return name ? name : std::to_string(number);
}

bool writeOutput(std::string_view bytes)
{
    return writeAll(STDOUT_FILENO, bytes.data(), bytes.size()) == 0;
}

void writeErrors(std::string_view bytes)
{
    writeAll(STDERR_FILENO, bytes.data(), bytes.size());
}

std::string errorText(int number)
{
    return std::strerror(number);
}

} // namespace

PgCalls systemPgCalls()
{
    return {prepareProcess, places, variable, setVariable, start, readPipe, closePipe, wait, signalName, writeOutput,
        writeErrors, appendToLogFile, logTimeStamp, errorText};
}
