#include "session/session_words.h"
#include "tests/test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto timeLimit = 10s;

// A loopback port that was free a moment ago.
unsigned short freePort()
{
    int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in place{};
    place.sin_family = AF_INET;
    place.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof place;
    EXPECT_EQ(0, bind(probe, reinterpret_cast<sockaddr*>(&place), sizeof place));
    EXPECT_EQ(0, getsockname(probe, reinterpret_cast<sockaddr*>(&place), &size));
    close(probe);
    return ntohs(place.sin_port);
}

// A connection to the listener, made again until it listens or the time
// limit has passed.
int connectTo(unsigned short port)
{
    Clock::time_point limit = Clock::now() + timeLimit;
    while (Clock::now() < limit) {
        int connection = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in place{};
        place.sin_family = AF_INET;
        place.sin_port = htons(port);
        place.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(connection, reinterpret_cast<sockaddr*>(&place), sizeof place) == 0)
            return connection;
        close(connection);
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

// What comes on `connection` until `until` has come, it is closed, or the
// time limit has passed.
std::string readUntil(int connection, std::string_view until)
{
    std::string got;
    Clock::time_point limit = Clock::now() + timeLimit;
    char buffer[4096];
    while (until.empty() || !got.ends_with(until)) {
        pollfd waited{connection, POLLIN, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
        if (left <= 0 || poll(&waited, 1, static_cast<int>(left)) <= 0)
            break;
        ssize_t size = read(connection, buffer, sizeof buffer);
        if (size <= 0)
            break;
        got.append(buffer, static_cast<std::size_t>(size));
    }
    return got;
}

// Ends the listener however the test ends.
struct Ended {
    pid_t process;
    ~Ended()
    {
        if (process > 0) {
            kill(process, SIGKILL);
            waitpid(process, nullptr, 0);
        }
    }
};

// The listener with room for one session: the first connection is served,
// one more while it lasts is told so and closed, and once the first has
// ended the next is served again; each session logs its own lines.
TEST(Listener, ServesUpToItsBoundAndTellsTheOnePast)
{
    TemporaryRoot root;
    std::string log = root.path + "/session.log";
    unsigned short port = freePort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t listener = startProcess(
        {TOVLA_SESSION_BINARY, "--listen", "127.0.0.1:" + std::to_string(port), "--connections=1", "--rate", "10000000",
            "--linger", "0", "--settings", "/dev/null"},
        root.path, actions, {"TOVLA_FIND_LIMIT"}, {std::string("TOVLA_PROGRAM=") + TOVLA_STAND_IN, "TOVLA_LOG=" + log});
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_GT(listener, 0);
    Ended ended{listener};

    const std::string greeting = greetingText() + std::string(promptText);
    int first = connectTo(port);
    ASSERT_GE(first, 0) << "the listener did not listen within " << timeLimit.count() << " s";
    EXPECT_EQ(greeting, readUntil(first, greeting));
    int second = connectTo(port);
    EXPECT_EQ("tovla-session: troppi collegamenti, al massimo 1: riprovare tra poco\r\n", readUntil(second, ""));
    close(second);
    ASSERT_EQ(3, write(first, "B\r\n", 3));
    EXPECT_EQ(std::string(closingLine), readUntil(first, ""));
    close(first);
    // The ended session is looked for once a second.
    std::this_thread::sleep_for(1500ms);
    int third = connectTo(port);
    EXPECT_EQ(greeting, readUntil(third, greeting));
    close(third);

    kill(listener, SIGTERM);
    int status = 0;
    EXPECT_EQ(listener, waitpid(listener, &status, 0));
    ended.process = -1;
    std::ifstream file(log);
    std::stringstream lines;
    lines << file.rdbuf();
    EXPECT_NE(std::string::npos, lines.str().find("in ascolto su 127.0.0.1:" + std::to_string(port) + ", al massimo 1"))
        << lines.str();
    EXPECT_NE(std::string::npos, lines.str().find("troppi collegamenti: al massimo 1, uno rifiutato")) << lines.str();
    EXPECT_NE(std::string::npos, lines.str().find("fine: richiesta dell'utente")) << lines.str();
}

// A listener that cannot listen says why in the log and ends with 1: an
// address by name (the listener takes numbers only), and a port that
// another socket holds.
TEST(Listener, TellsWhyItCannotListen)
{
    unsigned short port = freePort();
    int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in place{};
    place.sin_family = AF_INET;
    place.sin_port = htons(port);
    place.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(holder, reinterpret_cast<sockaddr*>(&place), sizeof place));
    ASSERT_EQ(0, listen(holder, 1));
    const std::string taken = "127.0.0.1:" + std::to_string(port);
    const struct {
        std::string address;
        std::string line;
    } cases[] = {
        {"localhost:6300", "tovla-session: non posso ascoltare su localhost:6300: non è un indirizzo IPv4 o IPv6 in cifre\n"},
        {taken, "tovla-session: non posso ascoltare su " + taken + ": " + std::strerror(EADDRINUSE) + "\n"},
    };
    for (const auto& given : cases) {
        TemporaryRoot root;
        std::string log = root.path + "/session.log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        pid_t listener = startProcess({TOVLA_SESSION_BINARY, "--listen", given.address, "--settings", "/dev/null"},
            root.path, actions, {}, {"TOVLA_LOG=" + log});
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_GT(listener, 0);
        Ended ended{listener};
        int status = 0;
        pid_t waited = 0;
        Clock::time_point limit = Clock::now() + timeLimit;
        while ((waited = waitpid(listener, &status, WNOHANG)) == 0 && Clock::now() < limit)
            std::this_thread::sleep_for(20ms);
        ASSERT_EQ(listener, waited) << given.address << ": the listener did not end within " << timeLimit.count() << " s";
        ended.process = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << given.address << ": status " << status;
        std::ifstream file(log);
        std::stringstream lines;
        lines << file.rdbuf();
        // Each line of the log opens with its time and the caller.
        EXPECT_TRUE(lines.str().ends_with(given.line)) << lines.str();
    }
    close(holder);
}

} // namespace
