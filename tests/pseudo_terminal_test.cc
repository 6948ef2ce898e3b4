// The built program on a bare pseudo-terminal, the way a program that runs it
// and passes its bytes on sees it: the terminal draws only for a `TERM` that
// names one, and every other run gets the bytes a file gets, exactly. The
// terminal is raw, so what the program writes is what the test reads.

#include "tests/expected_output.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

struct TerminalRun {
    std::string output;
    int exitStatus = -1; // -1 when the process did not exit normally
    bool timedOut = false;
};

// Runs `program` with `arguments` on a new pseudo-terminal as its standard
// output, and as its standard input too when `terminalInput` holds (else
// /dev/null), and reads everything it writes there. A run that has not ended
// ten seconds after its last byte is killed, so a program waiting for a key
// fails the test instead of hanging it.
TerminalRun runOnPseudoTerminal(const std::string& program, const std::vector<std::string>& arguments,
    const std::string& root, std::optional<std::string> terminalName, bool terminalInput)
{
    TerminalRun run;
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return run;
    fcntl(master, F_SETFD, FD_CLOEXEC);
    int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) {
        close(master);
        return run;
    }
    // Raw: no CR added before an LF on the way out, no echo, no line editing.
    termios settings;
    tcgetattr(terminal, &settings);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
    tcsetattr(terminal, TCSANOW, &settings);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (terminalInput)
        posix_spawn_file_actions_adddup2(&actions, terminal, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, terminal, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> command{program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<std::string> set;
    if (terminalName)
        set.push_back("TERM=" + *terminalName);
    pid_t child = startProcess(command, root, actions, {"TERM"}, set);
    posix_spawn_file_actions_destroy(&actions);
    // Once the child has gone too, reading the other side ends.
    close(terminal);
    if (child < 0) {
        close(master);
        return run;
    }

    char chunk[4096];
    for (;;) {
        pollfd waitFor{master, POLLIN, 0};
        int ready = poll(&waitFor, 1, 10 * 1000);
        if (ready == 0) {
            run.timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        if (ready < 0)
            continue;
        ssize_t count = read(master, chunk, sizeof chunk);
        if (count <= 0)
            break;
        run.output.append(chunk, static_cast<std::size_t>(count));
    }
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Records that a drawn screen and a file tell apart: code page 437 letters
// and 0xFF, a tab, ESC sequences, BEL, a form feed, a lone LF and a text too
// long to follow the three blanks.
const std::string index = "VUS Collineare per i 144 MHz: \x85 \x8A \x82 \x97 \xFF\r\n"
                          "DIR non di questo argomento\r\n"
                          "VUS Yagi\t12 elementi\x0C pagina\r\n"
                          "VUS Titolo\x1B]2;PRESO\x07 \x1B[31mROSSO\x1B[0m\r\n"
                          "VUS prima\nseconda\r\n"
                          "VUS "
    + std::string(100, '7') + "\r\n";

struct TerminalCase {
    const char* name;
    std::optional<std::string> terminalName;
    std::vector<std::string> arguments;
    std::string expected;
};

const TerminalCase redirectedCases[] = {
    {"TERM unset, a listing", std::nullopt, {"vus"}, referenceListing("VUS", index)},
    {"TERM empty, a listing", "", {"Vus"}, referenceListing("VUS", index)},
    {"TERM dumb, a listing", "dumb", {"VUS"}, referenceListing("VUS", index)},
    {"TERM unset, the usage screen", std::nullopt, {}, expectedUsage()},
    {"TERM dumb, the usage screen", "dumb", {"xyz"}, expectedUsage()},
};

TEST(PseudoTerminal, WithoutATerminalNameTheBytesAreAFilesBytes)
{
    for (const TerminalCase& terminalCase : redirectedCases) {
        TemporaryRoot root;
        root.writeFile("FBB/BIN/TOVLA.DAT", index);
        TerminalRun run = runOnPseudoTerminal(TOVLA_BINARY, terminalCase.arguments, root.path,
            terminalCase.terminalName, /*terminalInput=*/true);
        EXPECT_FALSE(run.timedOut) << terminalCase.name;
        EXPECT_TRUE(sameBytes(terminalCase.expected, run.output)) << terminalCase.name;
        EXPECT_EQ(0, run.exitStatus) << terminalCase.name;
    }
}

TEST(PseudoTerminal, ANamedTerminalIsDrawnOn)
{
    for (const char* terminalName : {"xterm", "vt100"}) {
        TemporaryRoot root;
        root.writeFile("FBB/BIN/TOVLA.DAT", index);
        TerminalRun run = runOnPseudoTerminal(TOVLA_BINARY, {"vus"}, root.path, terminalName, false);
        EXPECT_FALSE(run.timedOut) << terminalName;
        EXPECT_EQ(0, run.exitStatus) << terminalName;
        // The screen hides the cursor while it draws and shows it at the end;
        // no record's ESC reaches the terminal.
        EXPECT_TRUE(run.output.starts_with("\x1b[?25l")) << terminalName;
        EXPECT_TRUE(run.output.ends_with("\x1b[?25h")) << terminalName;
        EXPECT_EQ(std::string::npos, run.output.find("\x1b[31m")) << terminalName;
        EXPECT_EQ(std::string::npos, run.output.find("\x1b]2;")) << terminalName;
    }
}

// A fatal report on a terminal with no name: the report in a file's bytes,
// and no question that nobody would answer, although standard input is the
// terminal too.
TEST(PseudoTerminal, WithoutATerminalNameNoKeyIsAwaited)
{
    const std::string fatalIndex = "VUS a\r\nVUS " + std::string(32763, 'x') + "\r\n";
    const std::string expected = std::string(expectedHeading) + "   a\r\n"
        + "\r\nErrore di accesso al percorso di ricerca del file nel riga 0 del modulo TOVLA    "
          "all'indirizzo SSSS:OOOO\r\n";
    for (std::optional<std::string> terminalName : {std::optional<std::string>(), std::optional<std::string>(""),
             std::optional<std::string>("dumb")}) {
        std::string name = terminalName ? "TERM=" + *terminalName : "TERM unset";
        TemporaryRoot root;
        root.writeFile("FBB/BIN/TOVLA.DAT", fatalIndex);
        TerminalRun run = runOnPseudoTerminal(TOVLA_FAILING_CLOSE_BINARY, {"vus"}, root.path, terminalName, true);
        EXPECT_FALSE(run.timedOut) << name;
        EXPECT_TRUE(sameBytes(expected, maskedAddresses(run.output))) << name;
        EXPECT_EQ(0, run.exitStatus) << name;
    }
}

} // namespace
