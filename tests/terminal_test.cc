// The built program on a real terminal: tmux runs it in a window of 80 by 25
// and the test reads the screen back, cell by cell, with its attributes.

#include "tests/expected_output.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

std::string shellQuoted(const std::string& text)
{
    std::string result = "'";
    for (char byte : text)
        result += byte == '\'' ? std::string("'\\''") : std::string(1, byte);
    return result + "'";
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// Polls `condition` until it holds or ten seconds have passed.
bool eventually(const std::function<bool()>& condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool haveTmux()
{
    return runShell("command -v tmux", "").exitStatus == 0;
}

// One tmux server of its own, on a socket no other test uses, with one
// window that runs a script; the server goes when the test ends.
struct Terminal {
    Terminal(const TemporaryRoot& root, const std::string& command, const std::string& locale)
        : root(root)
    {
        static std::atomic<int> counter = 0;
        socket = "tovla-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        std::string script = "export LC_ALL=" + locale + " TOVLA_ROOT=" + shellQuoted(root.path) + "\n";
        script += "printf '\\033]2;prima\\007'\n";
        // The interrupt key is for the program; the script goes on to report.
        script += "trap : INT\n";
        script += "stty -a > before\n";
        script += command + " 2> standard-error\n";
        script += "status=$?\n";
        script += "stty -a > after\n";
        script += "echo $status > status\n";
        // Insert mode is set after the run as a marker: once tmux shows it,
        // it has taken in every byte the program wrote before it.
        script += "printf '\\033[4h'\n";
        script += "exec sleep 600\n";
        root.writeFile("run.sh", script);
        tmux("new-session -d -x 80 -y 25 -s tovla -c " + shellQuoted(root.path) + " 'bash run.sh'");
        socketPath = format("#{socket_path}");
    }

    ~Terminal()
    {
        tmux("kill-server");
        // The server leaves its socket behind.
        if (!socketPath.empty())
            unlink(socketPath.c_str());
    }

    std::string tmux(const std::string& arguments) const
    {
        return runShell("unset TMUX; exec tmux -L " + socket + " -f /dev/null " + arguments, root.path).standardOutput;
    }

    std::string format(const std::string& text) const
    {
        std::string value = tmux("display-message -p -t tovla " + shellQuoted(text));
        if (!value.empty() && value.back() == '\n')
            value.pop_back();
        return value;
    }

    std::vector<std::string> screen() const { return linesOf(tmux("capture-pane -p -t tovla")); }

    bool shows(const std::string& text) const
    {
        return tmux("capture-pane -p -t tovla").find(text) != std::string::npos;
    }

    bool finished() const { return format("#{insert_flag}") == "1"; }

    std::string file(const std::string& name) const { return readWholeFile(root.path + "/" + name); }

    const TemporaryRoot& root;
    std::string socket;
    std::string socketPath;
};

#define REQUIRE_TMUX()                                                                                                 \
    do {                                                                                                               \
        if (!haveTmux()) {                                                                                             \
            if (std::getenv("CI"))                                                                                     \
                FAIL() << "tmux is missing; .ci/run installs it";                                                      \
            GTEST_SKIP() << "tmux is not installed";                                                                   \
        }                                                                                                              \
        if (!haveLocale(utf8Locale))                                                                                   \
            GTEST_SKIP() << "this system has no locale " << utf8Locale << ", in which tmux and the tests draw";         \
    } while (false)

const std::string headingRow = "   *  A R T I C O L O                                   Pagina Numero   Anno";
const std::string ruleRow = "   --------------------------------------------------     ----     --     --";
const std::string trailerRow = "   Tovla v.1 IW0QZZ @IR0QZZ.ITA.EU  Pse segnalare errori nelle liste. 73 TNX";

std::string digits(std::size_t count)
{
    std::string text;
    for (std::size_t index = 0; index < count; ++index)
        text += static_cast<char>('0' + index % 10);
    return text;
}

const std::string listingIndex = "VUS Collineare per i 144 MHz: \x85 \x8A \x82 \x97\r\n"
                                 "DIR non di questo argomento\r\n"
                                 "VUS "
    + digits(77)
    + "\r\n"
      "VUS "
    + digits(100)
    + "\r\n"
      "VUS Titolo\x1B]2;PRESO\x07 \x1B[31mROSSO\x1B[0m \x1B[?25l fine\r\n";

TEST(Terminal, ListingAsTheScreenShowsIt)
{
    REQUIRE_TMUX();
    TemporaryRoot root;
    root.writeFile("FBB/BIN/TOVLA.DAT", listingIndex);
    Terminal terminal(root, shellQuoted(TOVLA_BINARY) + " vus", utf8Locale);
    ASSERT_TRUE(eventually([&] { return terminal.finished(); }));

    const std::vector<std::string> expected = {
        "",
        headingRow,
        ruleRow,
        "   Collineare per i 144 MHz: à è é ù",
        "   " + digits(77),
        "",
        digits(100).substr(0, 80),
        digits(100).substr(80),
        "   Titolo←]2;PRESO ←[31mROSSO←[0m ←[?25l fine",
        "",
        trailerRow,
        "",
    };
    std::vector<std::string> screen = terminal.screen();
    ASSERT_EQ(25u, screen.size());
    for (std::size_t row = 0; row < expected.size(); ++row)
        EXPECT_EQ(expected[row], screen[row]) << "row " << row;
    EXPECT_EQ("0\n", terminal.file("status"));

    // A record cannot reach the terminal's state: the title, the colours and
    // the cursor are as they were.
    EXPECT_EQ("prima", terminal.format("#{pane_title}"));
    EXPECT_EQ(std::string::npos, terminal.tmux("capture-pane -p -e -t tovla").find('\x1B'));
    EXPECT_EQ("1", terminal.format("#{cursor_flag}"));
    EXPECT_EQ("0,11", terminal.format("#{cursor_x},#{cursor_y}"));
}

TEST(Terminal, WithoutUtf8TheUpperHalfIsQuestionMarks)
{
    REQUIRE_TMUX();
    TemporaryRoot root;
    root.writeFile("FBB/BIN/TOVLA.DAT", listingIndex);
    Terminal terminal(root, shellQuoted(TOVLA_BINARY) + " vus", "C");
    ASSERT_TRUE(eventually([&] { return terminal.finished(); }));

    std::vector<std::string> screen = terminal.screen();
    ASSERT_LE(11u, screen.size());
    EXPECT_EQ("   Collineare per i 144 MHz: ? ? ? ?", screen[3]);
    EXPECT_EQ("   Titolo?]2;PRESO ?[31mROSSO?[0m ?[?25l fine", screen[8]);
    EXPECT_EQ(trailerRow, screen[10]);
    EXPECT_EQ("1", terminal.format("#{cursor_flag}"));
}

TEST(Terminal, UsageScreenAndMissingIndex)
{
    REQUIRE_TMUX();
    TemporaryRoot root;
    Terminal terminal(root, shellQuoted(TOVLA_BINARY) + "; " + shellQuoted(TOVLA_BINARY) + " dir", utf8Locale);
    ASSERT_TRUE(eventually([&] { return terminal.finished(); }));

    std::vector<std::string> screen = terminal.screen();
    // The screen shows the usage screen's lines, then the missing-file line.
    std::vector<std::string> expected;
    const std::string& usage = expectedUsage();
    for (std::size_t start = 0, end; (end = usage.find("\r\n", start)) != std::string::npos; start = end + 2)
        expected.push_back(usage.substr(start, end - start));
    expected.push_back("Non trovo \\FBB\\BIN\\Tovla.DAT");
    expected.push_back("");
    ASSERT_LE(expected.size(), screen.size());
    for (std::size_t row = 0; row < expected.size(); ++row)
        EXPECT_EQ(expected[row], screen[row]) << "row " << row;
    EXPECT_EQ("1", terminal.format("#{cursor_flag}"));
}

// An index whose second line is too long ends the listing with the index
// still open; the test build's failing close then gives the fatal report.
const std::string fatalIndex = "VUS a\r\nVUS " + std::string(32763, 'x') + "\r\n";

// The program waits at the key prompt with the cursor hidden: the one place
// where a run waits for a reason of its own. Its process id is in the file
// "pid".
struct KeyPrompt {
    explicit KeyPrompt(const TemporaryRoot& root)
        : KeyPrompt(root, "bash -c 'echo $$ > pid; exec \"$0\" vus' " + shellQuoted(TOVLA_FAILING_CLOSE_BINARY))
    {
    }

    KeyPrompt(const TemporaryRoot& root, const std::string& command)
        : terminal(root, command, utf8Locale)
    {
    }

    pid_t program() const { return static_cast<pid_t>(std::stoi(terminal.file("pid"))); }

    // The prompt is on the screen and the program reads the keyboard key by key.
    bool waiting() const
    {
        if (!eventually([&] { return terminal.shows("Premere un tasto per tornare al sistema"); }))
            return false;
        std::string tty = terminal.format("#{pane_tty}");
        return eventually([&] {
            return runShell("stty -a -F " + shellQuoted(tty), "").standardOutput.find("-icanon") != std::string::npos;
        });
    }

    Terminal terminal;
};

TEST(Terminal, KeyPromptAfterAFatalReport)
{
    REQUIRE_TMUX();
    TemporaryRoot root;
    root.writeFile("FBB/BIN/TOVLA.DAT", fatalIndex);
    KeyPrompt prompt(root);
    ASSERT_TRUE(prompt.waiting());
    EXPECT_FALSE(prompt.terminal.finished());
    prompt.terminal.tmux("send-keys -t tovla x");
    ASSERT_TRUE(eventually([&] { return prompt.terminal.finished(); }));

    std::vector<std::string> screen = prompt.terminal.screen();
    ASSERT_LE(10u, screen.size());
    EXPECT_EQ("   a", screen[3]);
    EXPECT_EQ("", screen[4]);
    // The report goes out past the writer; the terminal wraps it.
    EXPECT_EQ("Errore di accesso al percorso di ricerca del file nel riga 0 del modulo TOVLA", screen[5]);
    EXPECT_EQ(" all'indirizzo SSSS:OOOO", maskedAddresses(screen[6]));
    EXPECT_EQ("", screen[7]);
    // The key is not echoed.
    EXPECT_EQ("Premere un tasto per tornare al sistema", screen[8]);
    EXPECT_EQ("", screen[9]);
    EXPECT_EQ("0\n", prompt.terminal.file("status"));
    EXPECT_EQ(prompt.terminal.file("before"), prompt.terminal.file("after"));
    EXPECT_EQ("1", prompt.terminal.format("#{cursor_flag}"));
}

TEST(Terminal, InterruptedKeyPromptPutsTheTerminalBack)
{
    REQUIRE_TMUX();
    TemporaryRoot root;
    root.writeFile("FBB/BIN/TOVLA.DAT", fatalIndex);
    KeyPrompt prompt(root);
    ASSERT_TRUE(prompt.waiting());
    prompt.terminal.tmux("send-keys -t tovla C-c");
    ASSERT_TRUE(eventually([&] { return prompt.terminal.finished(); }));

    // The interrupt ends the program by its own signal, as for any other program.
    EXPECT_EQ("130\n", prompt.terminal.file("status"));
    EXPECT_EQ(prompt.terminal.file("before"), prompt.terminal.file("after"));
    EXPECT_EQ("1", prompt.terminal.format("#{cursor_flag}"));
}

// Every signal whose default action ends the process shows the cursor again
// and puts the terminal's settings back, then ends the program by itself.
TEST(Terminal, SignalsThatEndTheRunShowTheCursorAgain)
{
    REQUIRE_TMUX();
    for (int signalNumber :
        {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGRTMIN + 1}) {
        TemporaryRoot root;
        root.writeFile("FBB/BIN/TOVLA.DAT", fatalIndex);
        KeyPrompt prompt(root);
        ASSERT_TRUE(prompt.waiting()) << "signal " << signalNumber;
        EXPECT_EQ("0", prompt.terminal.format("#{cursor_flag}")) << "signal " << signalNumber;
        ASSERT_EQ(0, kill(prompt.program(), signalNumber));
        ASSERT_TRUE(eventually([&] { return prompt.terminal.finished(); })) << "signal " << signalNumber;

        EXPECT_EQ(std::to_string(128 + signalNumber) + "\n", prompt.terminal.file("status"));
        EXPECT_EQ("1", prompt.terminal.format("#{cursor_flag}")) << "signal " << signalNumber;
        EXPECT_EQ(prompt.terminal.file("before"), prompt.terminal.file("after")) << "signal " << signalNumber;
    }
}

bool stopped(pid_t process)
{
    std::string status = readWholeFile("/proc/" + std::to_string(process) + "/stat");
    std::size_t end = status.rfind(')');
    return end != std::string::npos && end + 2 < status.size() && status[end + 2] == 'T';
}

// A stop shows the cursor while the shell has the terminal; the run goes on
// with it hidden once the shell continues it in the foreground. The shell
// here has job control, as a user's has: without it the program's process
// group would be orphaned, and the system would not stop it at all. The
// terminal's shell starts with SIGTTIN and SIGTTOU ignored, which the
// program would keep; `env` gives them their default action back. The shell
// takes the terminal for its jobs through its standard error.
TEST(Terminal, StoppedRunShowsTheCursorUntilItGoesOn)
{
    REQUIRE_TMUX();
    for (int signalNumber : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        TemporaryRoot root;
        root.writeFile("FBB/BIN/TOVLA.DAT", fatalIndex);
        KeyPrompt prompt(root,
            "bash -c 'exec 3>&2 2>/dev/tty; set -m; env --default-signal=TTIN,TTOU \"$0\" vus 2>&3 & "
            "echo $! > pid; fg; until [ -e go ]; do sleep 0.05; done; fg' "
                + shellQuoted(TOVLA_FAILING_CLOSE_BINARY));
        ASSERT_TRUE(prompt.waiting()) << "signal " << signalNumber;
        EXPECT_EQ("0", prompt.terminal.format("#{cursor_flag}")) << "signal " << signalNumber;
        pid_t program = prompt.program();
        // The user's stop is Ctrl-Z; the other two come from the system.
        if (signalNumber == SIGTSTP)
            prompt.terminal.tmux("send-keys -t tovla C-z");
        else
            ASSERT_EQ(0, kill(program, signalNumber));
        EXPECT_TRUE(eventually([&] { return stopped(program); })) << "signal " << signalNumber;
        EXPECT_EQ("1", prompt.terminal.format("#{cursor_flag}")) << "signal " << signalNumber;

        root.writeFile("go", "");
        EXPECT_TRUE(eventually([&] { return !stopped(program); })) << "signal " << signalNumber;
        EXPECT_TRUE(eventually([&] { return prompt.terminal.format("#{cursor_flag}") == "0"; }))
            << "signal " << signalNumber;
        // The key is taken at once and not echoed, as before the stop.
        prompt.terminal.tmux("send-keys -t tovla x");
        ASSERT_TRUE(eventually([&] { return prompt.terminal.finished(); })) << "signal " << signalNumber;
        EXPECT_EQ("0\n", prompt.terminal.file("status")) << "signal " << signalNumber;
        EXPECT_EQ("1", prompt.terminal.format("#{cursor_flag}")) << "signal " << signalNumber;
        EXPECT_FALSE(prompt.terminal.shows("x")) << "signal " << signalNumber;
        EXPECT_EQ(prompt.terminal.file("before"), prompt.terminal.file("after")) << "signal " << signalNumber;
    }
}

TEST(Terminal, NoKeyPromptWhenEitherStreamIsRedirected)
{
    REQUIRE_TMUX();
    TemporaryRoot root;
    root.writeFile("FBB/BIN/TOVLA.DAT", fatalIndex);
    std::string program = shellQuoted(TOVLA_FAILING_CLOSE_BINARY);
    Terminal terminal(root, program + " vus < /dev/null; " + program + " vus > redirected", utf8Locale);
    ASSERT_TRUE(eventually([&] { return terminal.finished(); }));

    EXPECT_FALSE(terminal.shows("Premere"));
    EXPECT_TRUE(terminal.shows("Errore di accesso al percorso"));
    std::string redirected = terminal.file("redirected");
    EXPECT_NE(std::string::npos, redirected.find("\r\nErrore di accesso al percorso"));
    EXPECT_EQ(std::string::npos, redirected.find("Premere"));
    EXPECT_EQ("0\n", terminal.file("status"));
}

} // namespace
