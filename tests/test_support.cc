#include "tests/test_support.h"

#include "console/console_writer.h"

#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

bool namesOneOf(std::string_view entry, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=')
            return true;
    }
    return false;
}

// The builder's locale may name one that this system lacks, and then every
// shell a test starts warns about it on standard error, which the tests
// compare byte for byte. The children get one locale, the same on every
// machine; a test that is about the locale sets its own.
bool namesALocale(std::string_view entry)
{
    return entry.starts_with("LC_") || entry.starts_with("LANG=") || entry.starts_with("LANGUAGE=");
}

std::vector<std::string> environmentWith(
    const std::string& root, const std::vector<std::string>& unset, const std::vector<std::string>& set)
{
    std::vector<std::string> replaced = unset;
    replaced.insert(replaced.end(), {"TOVLA_ROOT", "TOVLA", "TOVLA_CHECK"});
    for (const std::string& entry : set)
        replaced.push_back(entry.substr(0, entry.find('=')));
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        if (!namesOneOf(*entry, replaced) && !namesALocale(*entry))
            environment.emplace_back(*entry);
    }
    environment.push_back(std::string("LANG=") + utf8Locale);
    environment.push_back("TOVLA_ROOT=" + root);
    environment.push_back(std::string("TOVLA=") + TOVLA_BINARY);
    environment.push_back(std::string("TOVLA_CHECK=") + TOVLA_CHECK_BINARY);
    environment.insert(environment.end(), set.begin(), set.end());
    return environment;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// How long a program a test runs may take before it is killed: every run
// of the built programs here takes milliseconds, so a run that takes this
// long hangs, and the test is to fail, not to wait for ever.
constexpr int childTimeLimitMilliseconds = 60'000;

// Reads both pipes to their ends at once, so that neither child stream can
// fill up and stall the child while the other is being read. A child still
// writing at the time limit is killed, and the pipes are given up even if
// a process it started holds them open; the run then tells so on its
// standard error.
void collect(int outputPipe, int errorPipe, pid_t child, ProgramRun& run)
{
    pollfd streams[2] = {{outputPipe, POLLIN, 0}, {errorPipe, POLLIN, 0}};
    std::string* targets[2] = {&run.standardOutput, &run.standardError};
    int open = 2;
    char chunk[65536];
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (open > 0) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000;
        int ready = elapsed >= childTimeLimitMilliseconds
            ? 0
            : poll(streams, 2, static_cast<int>(childTimeLimitMilliseconds - elapsed));
        if (ready == 0) {
            if (child > 0)
                kill(child, SIGKILL);
            for (pollfd& stream : streams) {
                if (stream.fd >= 0)
                    close(stream.fd);
            }
            run.standardError += "\n(killed: still running after the tests' time limit)\n";
            return;
        }
        if (ready < 0)
            continue;
        for (int index = 0; index < 2; ++index) {
            if (streams[index].fd < 0 || streams[index].revents == 0)
                continue;
            ssize_t count = read(streams[index].fd, chunk, sizeof chunk);
            if (count > 0) {
                targets[index]->append(chunk, static_cast<std::size_t>(count));
            } else {
                close(streams[index].fd);
                streams[index].fd = -1;
                --open;
            }
        }
    }
}

} // namespace

pid_t startProcess(const std::vector<std::string>& command, const std::string& root,
    const posix_spawn_file_actions_t& actions, const std::vector<std::string>& unset,
    const std::vector<std::string>& set)
{
    std::vector<std::string> arguments = command;
    std::vector<std::string> environment = environmentWith(root, unset, set);
    std::vector<char*> argumentPointers = pointersTo(arguments);
    std::vector<char*> environmentPointers = pointersTo(environment);
    pid_t child = -1;
    if (posix_spawn(&child, command[0].c_str(), &actions, nullptr, argumentPointers.data(), environmentPointers.data())
        != 0)
        return -1;
    return child;
}

namespace {

ProgramRun spawnAndCollect(
    const std::vector<std::string>& command, const std::string& root, const std::vector<std::string>& set = {})
{
    int outputPipe[2];
    int errorPipe[2];
    if (pipe2(outputPipe, O_CLOEXEC) != 0 || pipe2(errorPipe, O_CLOEXEC) != 0)
        return ProgramRun{};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);

    pid_t child = startProcess(command, root, actions, {}, set);
    posix_spawn_file_actions_destroy(&actions);
    close(outputPipe[1]);
    close(errorPipe[1]);

    ProgramRun run;
    collect(outputPipe[0], errorPipe[0], child, run);
    if (child < 0)
        return run;
    int status = 0;
    waitpid(child, &status, 0);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace

TemporaryRoot::TemporaryRoot()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tovla-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TemporaryRoot::~TemporaryRoot()
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

namespace {

// The Windows form of a path of this system, as Wine's drive Z: shows it.
std::string windowsPathOf(const std::string& path)
{
    std::string windows = "Z:" + path;
    std::replace(windows.begin() + 2, windows.end(), '/', '\\');
    return windows;
}

// Notes one comparison of tovla.exe with this build in the file that
// TOVLA_WINDOWS_COMPARISONS names, for the stage to report.
void noteComparison(bool same, const std::vector<std::string>& arguments)
{
    const char* notes = std::getenv("TOVLA_WINDOWS_COMPARISONS");
    if (notes == nullptr || *notes == '\0')
        return;
    std::ofstream file(notes, std::ios::binary | std::ios::app);
    file << (same ? "same" : "different");
    for (const std::string& argument : arguments)
        file << " [" << argument << "]";
    file << "\n";
}

} // namespace

ProgramRun runProgram(const std::vector<std::string>& arguments, const std::string& root)
{
    std::vector<std::string> command{TOVLA_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ProgramRun run = spawnAndCollect(command, root);
    // With TOVLA_WINDOWS_PROGRAM naming tovla.exe (tests/run windows), every
    // run is made again with it under Wine (TOVLA_WINE, or /usr/bin/wine),
    // the root given the Windows way;
    // its standard output and status must be this build's, byte for byte,
    // and its run is the one the test then holds against what it expects.
    const char* windowsProgram = std::getenv("TOVLA_WINDOWS_PROGRAM");
    if (windowsProgram == nullptr || *windowsProgram == '\0')
        return run;
    const char* wine = std::getenv("TOVLA_WINE");
    std::vector<std::string> underWine{wine && *wine ? wine : "/usr/bin/wine", windowsProgram};
    underWine.insert(underWine.end(), arguments.begin(), arguments.end());
    ProgramRun windowsRun = spawnAndCollect(underWine, windowsPathOf(root));
    // Wine itself, at times, fails to start a program: its start.exe says
    // so on standard output ("... ShellExecuteEx failed: Internal error.")
    // and ends with 1, and tovla.exe never ran. Seen once in about 4,000
    // runs here; such a run is made once more.
    if (windowsRun.standardOutput.starts_with("Application could not be started"))
        windowsRun = spawnAndCollect(underWine, windowsPathOf(root));
    bool same = run.standardOutput == windowsRun.standardOutput && run.exitStatus == windowsRun.exitStatus;
    noteComparison(same, arguments);
    EXPECT_TRUE(sameBytes(run.standardOutput, windowsRun.standardOutput)) << "tovla.exe beside this build";
    EXPECT_EQ(run.exitStatus, windowsRun.exitStatus) << "tovla.exe beside this build";
    return windowsRun;
}

ProgramRun runChecker(const std::vector<std::string>& arguments, const std::string& root)
{
    std::vector<std::string> command{TOVLA_CHECK_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return spawnAndCollect(command, root);
}

ProgramRun runFinder(
    const std::vector<std::string>& arguments, const std::string& root, const std::vector<std::string>& set)
{
    std::vector<std::string> command{TOVLA_FIND_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return spawnAndCollect(command, root, set);
}

ProgramRun runShell(const std::string& shellCommand, const std::string& root)
{
    return spawnAndCollect({"/bin/bash", "-c", shellCommand}, root);
}

namespace {

std::string readBack(int descriptor)
{
    std::string bytes;
    char chunk[4096];
    lseek(descriptor, 0, SEEK_SET);
    for (ssize_t count; (count = read(descriptor, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, static_cast<std::size_t>(count));
    close(descriptor);
    return bytes;
}

} // namespace

std::string writtenBy(const std::function<void(ConsoleWriter&)>& use)
{
    int descriptor = memfd_create("writer-output", MFD_CLOEXEC);
    {
        ConsoleWriter writer(descriptor, OutputMode::Redirected);
        use(writer);
        writer.flush();
    }
    return readBack(descriptor);
}

std::string writtenOnScreenBy(const std::function<void(ConsoleWriter&)>& use, ScreenTraits traits)
{
    int descriptor = memfd_create("screen-output", MFD_CLOEXEC);
    {
        ConsoleWriter writer(descriptor, OutputMode::Screen, traits);
        use(writer);
        writer.finish();
    }
    return readBack(descriptor);
}

bool haveLocale(const char* name)
{
    locale_t locale = newlocale(LC_ALL_MASK, name, nullptr);
    if (locale == nullptr)
        return false;
    freelocale(locale);
    return true;
}

std::string whyNotAnotherUser()
{
    static const std::string why = [] {
        if (geteuid() != 0)
            return std::string("not run as root");
        ProgramRun run = runShell("exec setpriv --reuid=65534 --regid=65534 --clear-groups true 2>&1", "");
        if (run.exitStatus == 0)
            return std::string();
        return "root cannot become user 65534 here (a user namespace?): " + run.standardOutput;
    }();
    return why;
}
