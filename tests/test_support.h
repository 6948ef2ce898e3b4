#pragma once

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

/// Passes when the two byte strings are equal; otherwise shows both as a hex
/// dump, so a stray CR or NUL is as plain to see as a wrong letter.
testing::AssertionResult sameBytes(const std::string& expected, const std::string& actual);

/// A directory that stands for the root of a drive, removed with everything
/// in it when the test ends.
struct TemporaryRoot {
    TemporaryRoot();
    ~TemporaryRoot();
    TemporaryRoot(const TemporaryRoot&) = delete;
    TemporaryRoot& operator=(const TemporaryRoot&) = delete;

    /// Writes `bytes` to `relativePath`, making the directories on the way.
    void writeFile(const std::string& relativePath, const std::string& bytes) const;
    void makeDirectory(const std::string& relativePath) const;

    std::string path;
};

/// The locale in which every process a test starts runs, whatever the
/// builder's, unless the test sets another: a UTF-8 one, as the terminal
/// tests draw in UTF-8.
inline constexpr const char* utf8Locale = "C.UTF-8";

/// Whether this system has the locale `name`.
bool haveLocale(const char* name);

/// Empty when this process may act as the unprivileged user 65534 (become
/// it with setpriv, give it a file), as root may; otherwise why not: not
/// root, or root of a user namespace that maps no other user.
std::string whyNotAnotherUser();

/// What one run of the built program gave.
struct ProgramRun {
    std::string standardOutput;
    std::string standardError;
    int exitStatus = -1; // -1 when the process did not exit normally
};

/// Starts `command` with the file actions given and the test's environment,
/// in which `TOVLA_ROOT` is `root`, `TOVLA` names the built program and
/// `TOVLA_CHECK` the built checker, each
/// variable named in `unset` is missing and each "NAME=value" of `set` is
/// in force. Yields the child's process id, or -1 when it could not start.
pid_t startProcess(const std::vector<std::string>& command, const std::string& root,
    const posix_spawn_file_actions_t& actions, const std::vector<std::string>& unset = {},
    const std::vector<std::string>& set = {});

/// Runs the built `tovla` with `arguments`, `TOVLA_ROOT` set to `root` and
/// standard input from /dev/null, and collects what it writes.
ProgramRun runProgram(const std::vector<std::string>& arguments, const std::string& root);

/// Runs the built `tovla-check` the same way.
ProgramRun runChecker(const std::vector<std::string>& arguments, const std::string& root);

/// Runs the built `tovla-find` the same way, with each "NAME=value" of
/// `set` in its environment.
ProgramRun runFinder(
    const std::vector<std::string>& arguments, const std::string& root, const std::vector<std::string>& set = {});

/// Runs `shellCommand` with bash, `$TOVLA` naming the built program,
/// `$TOVLA_CHECK` the built checker and `TOVLA_ROOT` set to `root`, and
/// collects its standard output and status.
ProgramRun runShell(const std::string& shellCommand, const std::string& root);

/// The bytes a `ConsoleWriter` in redirected mode writes while `use` runs.
std::string writtenBy(const std::function<void(struct ConsoleWriter&)>& use);

/// The bytes a `ConsoleWriter` in screen mode, on a terminal as `traits`
/// describe it, writes while `use` runs and at its `finish`.
std::string writtenOnScreenBy(const std::function<void(struct ConsoleWriter&)>& use, struct ScreenTraits traits);

/// `text` with every "@ROOT@" replaced by `root`.
std::string withRoot(std::string text, const std::string& root);

/// The bytes of the file at `path`.
std::string readWholeFile(const std::string& path);

/// `bytes` with each well-formed report location after "all'indirizzo "
/// (four and four upper-case hexadecimal digits) masked as "SSSS:OOOO";
/// a location of any other form is left to show as a difference.
std::string maskedAddresses(std::string bytes);
