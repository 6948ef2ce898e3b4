// The session's loop, its waits and the run of its answers, driven through
// its calls and through a stand-in for tovla (tests/tovla_stand_in.cc): the
// built tovla-session on one end of a socket, as inetd hands it one, and
// this test on the other, behaving as the node.
#include "session/answer.h"
#include "session/connection.h"
#include "session/host_output.h"
#include "session/line_input.h"
#include "session/session.h"
#include "session/session_calls.h"
#include "session/session_options.h"
#include "session/session_words.h"

#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = SessionClock;

// No session here may take longer; one that does is killed and fails.
constexpr auto timeLimit = 10s;

const std::string standInDirectory = std::string(TOVLA_STAND_IN).substr(0, std::string(TOVLA_STAND_IN).rfind('/'));

std::string fileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string greeting()
{
    return greetingText() + std::string(promptText);
}

// The bytes of the other end as they came, each read with its time.
struct Arrival {
    Clock::time_point time;
    std::size_t size;
};

struct Transcript {
    std::string output;
    std::vector<Arrival> arrivals;
    Clock::time_point started;
    // When the session closed the connection.
    Clock::time_point closed;
    std::string log;
    // Whether the session ended within the time limit.
    bool ended = false;
};

// When the last byte of `arrivals` reaches a user behind a node that takes
// every byte at once and passes it on at `rate` bit/s.
Clock::time_point reachedAt(const std::vector<Arrival>& arrivals, unsigned rate)
{
    Clock::time_point free{};
    for (const Arrival& arrival : arrivals) {
        free = std::max(free, arrival.time) + std::chrono::nanoseconds(arrival.size * 10 * 1'000'000'000ULL / rate);
    }
    return free;
}

struct SessionRun {
    SessionRun(std::vector<std::string> options, std::string input, bool hangUp = true,
        std::vector<std::string> environment = {}, std::string settings = "/dev/null")
        : options(std::move(options))
        , input(std::move(input))
        , hangUp(hangUp)
        , environment(std::move(environment))
        , settings(std::move(settings))
    {
    }

    std::vector<std::string> options;
    std::string input;
    // Whether this end closes its writing half once the input is sent.
    bool hangUp;
    // NAME=value for the session's environment, before the stand-in's.
    std::vector<std::string> environment;
    std::string settings;
    // When not empty, the text whose coming ends the talk, as the close of
    // the connection otherwise does.
    std::string until;
};

// Runs the built tovla-session with `run`'s options on `sessionEnd`, talks
// to it on `testEnd`, and collects what it says and logs.
Transcript talk(const SessionRun& run, int sessionEnd, int testEnd)
{
    TemporaryRoot root;
    std::string log = root.path + "/session.log";
    std::vector<std::string> command = {TOVLA_SESSION_BINARY, "--settings", run.settings};
    command.insert(command.end(), run.options.begin(), run.options.end());
    std::vector<std::string> environment = run.environment;
    environment.push_back(std::string("TOVLA_PROGRAM=") + TOVLA_STAND_IN);
    environment.push_back("TOVLA_LOG=" + log);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sessionEnd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, sessionEnd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    Transcript transcript;
    transcript.started = Clock::now();
    pid_t child
        = startProcess(command, root.path, actions, {"TOVLA_FIND_LIMIT", "TOVLA_PROGRAM", "TOVLA_LOG"}, environment);
    posix_spawn_file_actions_destroy(&actions);
    close(sessionEnd);
    if (child < 0) {
        close(testEnd);
        return transcript;
    }

    std::size_t sent = 0;
    Clock::time_point limit = transcript.started + timeLimit;
    char buffer[65536];
    for (;;) {
        if (sent == run.input.size() && run.hangUp) {
            shutdown(testEnd, SHUT_WR);
            sent = run.input.size() + 1;
        }
        pollfd waited{testEnd, static_cast<short>(POLLIN | (sent < run.input.size() ? POLLOUT : 0)), 0};
        if (poll(&waited, 1, pollTimeout(limit, Clock::now())) == 0)
            break;
        if ((waited.revents & POLLOUT) && sent < run.input.size()) {
            ssize_t written = send(testEnd, run.input.data() + sent, run.input.size() - sent, MSG_NOSIGNAL);
            if (written > 0)
                sent += static_cast<std::size_t>(written);
        }
        if (waited.revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t got = recv(testEnd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                transcript.closed = Clock::now();
                transcript.ended = true;
                break;
            }
            transcript.output.append(buffer, static_cast<std::size_t>(got));
            transcript.arrivals.push_back({Clock::now(), static_cast<std::size_t>(got)});
            if (!run.until.empty() && transcript.output.ends_with(run.until)) {
                transcript.ended = true;
                break;
            }
        }
    }
    if (!transcript.ended)
        kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(testEnd);
    transcript.log = fileText(log);
    return transcript;
}

Transcript talk(const SessionRun& run)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return {};
    return talk(run, ends[1], ends[0]);
}

double secondsOf(Clock::duration time)
{
    return std::chrono::duration<double>(time).count();
}

TEST(SessionCore, PollTimeoutTable)
{
    const Clock::time_point now = Clock::now();
    const std::pair<Clock::duration, int> cases[] = {
        {1500ms, 1500},
        {1s, 1000},
        {1ns, 1},
        {999us, 1},
        {0s, 0},
        {-1s, 0},
        {-48h, 0},
        {24h, 24 * 60 * 60 * 1000},
        {100 * 24h, 24 * 60 * 60 * 1000},
    };
    for (const auto& [left, milliseconds] : cases)
        EXPECT_EQ(milliseconds, pollTimeout(now + left, now)) << secondsOf(left) << " s from now";
}

TEST(SessionCore, LinkTimeQueuesEachWriteBehindTheOneBefore)
{
    EXPECT_EQ(std::chrono::duration_cast<Clock::duration>(641'666'666'666ns), sendingTime(77000, 1200));
    EXPECT_EQ(Clock::duration(1s), sendingTime(120, 1200));
    EXPECT_EQ(Clock::duration(0s), sendingTime(0, 1200));

    // Writes at the times given, on a link of 1200 bit/s, where 120 bytes
    // take a second; when the last has reached the user.
    struct QueueCase {
        std::vector<std::pair<Clock::duration, std::size_t>> writes;
        Clock::duration reached;
    };
    const QueueCase cases[] = {
        {{{0s, 120}}, 1s},
        {{{0s, 120}, {0s, 120}}, 2s},
        {{{0s, 120}, {500ms, 120}}, 2s},
        {{{0s, 120}, {5s, 120}}, 6s},
        {{{0s, 1200}, {3s, 12}, {4s, 12}}, 10200ms},
    };
    const Clock::time_point start = Clock::now();
    for (const QueueCase& queueCase : cases) {
        LinkTime link{1200, {}};
        for (const auto& [at, bytes] : queueCase.writes)
            link.handOver(bytes, start + at);
        EXPECT_EQ(start + queueCase.reached, link.allReached(start));
        EXPECT_EQ(start + 1h, link.allReached(start + 1h));
    }
}

// The calls of the session in this process, counting the waits and keeping
// every write to the connection.
int pollsMade = 0;
int (*realPoll)(SessionWait*, std::size_t, int) = nullptr;
int sessionEndOfConnection = -1;
std::vector<std::string> connectionWrites;
ssize_t (*realWrite)(int, const void*, std::size_t) = nullptr;

int countedPoll(SessionWait* waited, std::size_t count, int milliseconds)
{
    ++pollsMade;
    return realPoll(waited, count, milliseconds);
}

// A clock that jumps two hours on once the greeting has been written.
Clock::duration clockJump{};
Clock::time_point (*realNow)() = nullptr;

Clock::time_point jumpingNow()
{
    return realNow() + clockJump;
}

ssize_t writeThenJump(int descriptor, const void* bytes, std::size_t size)
{
    clockJump = 2h;
    return realWrite(descriptor, bytes, size);
}

// The wait for more of an answer, at most a short hold, lasts until the
// stand-in ends: on a busy machine it may take longer than the hold to.
int patientPoll(SessionWait* waited, std::size_t count, int milliseconds)
{
    return realPoll(waited, count, count == 2 && milliseconds > 0 && milliseconds < 1000 ? -1 : milliseconds);
}

ssize_t keptWrite(int descriptor, const void* bytes, std::size_t size)
{
    ssize_t written = realWrite(descriptor, bytes, size);
    if (descriptor == sessionEndOfConnection && written > 0)
        connectionWrites.emplace_back(static_cast<const char*>(bytes), static_cast<std::size_t>(written));
    return written;
}

// Runs the session in this process through `calls` on a socket pair, with
// the stand-in as tovla, sending `input` and hanging up; yields what came.
std::string serveHere(SessionOptions options, const SessionCalls& calls, const std::string& input, bool hangUp)
{
    TemporaryRoot root;
    setenv("TOVLA_PROGRAM", TOVLA_STAND_IN, 1);
    setenv("TOVLA_LOG", (root.path + "/session.log").c_str(), 1);
    options.settingsPath = "/dev/null";
    int ends[2];
    EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends));
    sessionEndOfConnection = ends[1];
    EXPECT_EQ(static_cast<ssize_t>(input.size()), write(ends[0], input.data(), input.size()));
    if (hangUp)
        shutdown(ends[0], SHUT_WR);
    std::string received;
    // Past the time limit this end hangs up, which a session still
    // waiting for the user takes as the end of the connection.
    std::thread node([&] {
        char buffer[4096];
        Clock::time_point limit = Clock::now() + timeLimit;
        pollfd waited{ends[0], POLLIN, 0};
        while (poll(&waited, 1, pollTimeout(limit, Clock::now())) > 0) {
            ssize_t got = read(ends[0], buffer, sizeof buffer);
            if (got <= 0)
                return;
            received.append(buffer, static_cast<std::size_t>(got));
        }
        ADD_FAILURE() << "the session did not end within " << secondsOf(timeLimit) << " s";
        shutdown(ends[0], SHUT_RDWR);
    });
    runSession(options, calls, ends[1], ends[1]);
    close(ends[1]);
    node.join();
    close(ends[0]);
    unsetenv("TOVLA_PROGRAM");
    unsetenv("TOVLA_LOG");
    return received;
}

TEST(SessionCore, IdleWaitWakesOnlyAtItsDeadline)
{
    SessionCalls calls = realSessionCalls();
    realPoll = calls.poll;
    calls.poll = countedPoll;
    pollsMade = 0;
    SessionOptions options;
    options.idleTime = 300ms;
    options.lingerTime = 0s;
    options.rate = 10'000'000;
    std::string received = serveHere(options, calls, "", false);
    EXPECT_TRUE(sameBytes(greeting() + std::string(idleLine), received));
    // One wait for the user's line, one for the linger, and one to spare.
    EXPECT_LE(pollsMade, 3);
}

TEST(SessionCore, AnswerEndAndPromptGoInOneWrite)
{
    SessionCalls calls = realSessionCalls();
    realWrite = calls.write;
    calls.write = keptWrite;
    realPoll = calls.poll;
    calls.poll = patientPoll;
    connectionWrites.clear();
    SessionOptions options;
    options.rate = 10'000'000;
    std::string received = serveHere(options, calls, "x\r\nB\r\n", true);
    EXPECT_TRUE(sameBytes(greeting() + "[x]\r\n" + std::string(promptText) + std::string(closingLine), received));
    std::vector<std::string> expected = {greeting(), "[x]\r\n" + std::string(promptText), std::string(closingLine)};
    EXPECT_EQ(expected, connectionWrites);
}

TEST(SessionCore, SessionLimitFollowsTheClock)
{
    SessionCalls calls = realSessionCalls();
    realNow = calls.now;
    realWrite = calls.write;
    calls.now = jumpingNow;
    calls.write = writeThenJump;
    clockJump = {};
    SessionOptions options;
    options.lingerTime = 0s;
    Clock::time_point start = Clock::now();
    std::string received = serveHere(options, calls, "", false);
    EXPECT_TRUE(sameBytes(greeting() + std::string(sessionOverLine), received));
    EXPECT_LT(secondsOf(Clock::now() - start), 5);
}

TEST(SessionCore, HungProgramIsKilledAtTheSessionLimit)
{
    Transcript transcript = talk({{"--session", "0.5", "--linger", "0"}, "dorme\r\n", false});
    ASSERT_TRUE(transcript.ended) << "the session outlived its limit by " << secondsOf(timeLimit) << " s";
    EXPECT_TRUE(sameBytes(greeting() + std::string(sessionOverLine), transcript.output));
    EXPECT_LT(secondsOf(transcript.closed - transcript.started), 3);
    EXPECT_NE(std::string::npos, transcript.log.find(" fine: tempo della sessione scaduto durante la risposta\n"));
}

TEST(SessionCore, SessionLimitEndsASteadyAnswer)
{
    Transcript transcript = talk({{"--session", "0.5", "--linger", "0"}, "fiume\r\n", false});
    ASSERT_TRUE(transcript.ended);
    EXPECT_TRUE(transcript.output.ends_with(sessionOverLine)) << transcript.output.substr(0, 200);
    EXPECT_LT(secondsOf(transcript.closed - transcript.started), 2);
}

TEST(SessionCore, ProgramKilledBySignalIsLogged)
{
    Transcript transcript = talk({{"--rate", "10000000"}, "segnale\r\nB\r\n"});
    ASSERT_TRUE(transcript.ended);
    EXPECT_TRUE(sameBytes(greeting() + std::string(promptText) + std::string(closingLine), transcript.output));
    EXPECT_NE(std::string::npos, transcript.log.find(" tovla: terminato dal segnale KILL\n")) << transcript.log;
}

TEST(SessionCore, LongErrorLineIsLoggedCutAt1024Bytes)
{
    Transcript transcript = talk({{"--rate", "10000000"}, "errore\r\nB\r\n"});
    ASSERT_TRUE(transcript.ended);
    EXPECT_TRUE(
        sameBytes(greeting() + "ok\r\n" + std::string(promptText) + std::string(closingLine), transcript.output));
    EXPECT_NE(std::string::npos, transcript.log.find(" " + std::string(1024, 'e') + "\n")) << transcript.log;
}

TEST(SessionCore, ProgramReadsNothingOfTheConnection)
{
    Transcript transcript = talk({{"--rate", "10000000"}, "ingresso\r\nB\r\n"});
    ASSERT_TRUE(transcript.ended);
    EXPECT_TRUE(sameBytes(
        greeting() + "ingresso /dev/null\r\n" + std::string(promptText) + std::string(closingLine), transcript.output));
}

// What reaches tovla of a line under each host's input filter, and what
// of its answer reaches the user under the host's output rules: the
// stand-in answers with its argument in brackets.
struct HostCase {
    std::string host;
    std::string input;
    std::string answer;
};

const HostCase hostCases[] = {
    {"bpq", "\xFF\xFFvus\r\n", "[  vus]\r\n"},
    {"bpq", "\xFFvus\r\n", "[ vus]\r\n"},
    {"ax25", "\xFFvus\r", "[\xFFvus]\r"},
    {"ax25", "\xFF\xFB\x01vus\r", "[\xFF\xFB\x01vus]\r"},
    {"telnet", "\xFF\xFFvus\r\n", "[\xFF\xFFvus]\r\n"},
    {"telnet", "\xFF\xFB\x01vus\r\n", "[vus]\r\n"},
};

TEST(SessionCore, EachHostFiltersItsOwnInput)
{
    for (const HostCase& hostCase : hostCases) {
        bool crAlone = hostCase.host == "ax25";
        std::string quit = crAlone ? "B\r" : "B\r\n";
        Transcript transcript = talk({{"--host", hostCase.host, "--rate", "10000000"}, hostCase.input + quit});
        ASSERT_TRUE(transcript.ended) << hostCase.host;
        std::string greetingOfHost = greeting();
        std::string closing(closingLine);
        if (crAlone) {
            for (std::string* text : {&greetingOfHost, &closing}) {
                for (std::size_t at; (at = text->find("\r\n")) != std::string::npos;)
                    text->erase(at + 1, 1);
            }
        }
        EXPECT_TRUE(sameBytes(greetingOfHost + hostCase.answer + std::string(promptText) + closing, transcript.output))
            << hostCase.host << ": " << hostCase.input;
    }
}

TEST(SessionCore, TcpConnectionSendsAtOnce)
{
    int listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(0, bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, listen(listening, 1));
    ASSERT_EQ(0, getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size));
    int node = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(0, connect(node, reinterpret_cast<sockaddr*>(&address), sizeof address));
    int session = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    close(listening);
    ASSERT_GE(session, 0);
    // The session's end stays open here too, to be asked afterwards.
    int kept = dup(session);
    SessionRun run({"--rate", "10000000"}, "x\r\nB\r\n");
    run.until = closingLine;
    Transcript transcript = talk(run, session, node);
    ASSERT_TRUE(transcript.ended);
    EXPECT_TRUE(
        sameBytes(greeting() + "[x]\r\n" + std::string(promptText) + std::string(closingLine), transcript.output));
    int noDelay = 0;
    socklen_t length = sizeof noDelay;
    EXPECT_EQ(0, getsockopt(kept, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length));
    EXPECT_EQ(1, noDelay);
    close(kept);
}

// The node measured: it takes the whole answer at once, passes it on at
// the link's rate, and drops what it still holds when the program's side
// closes. At 800,000 bit/s, 77 KB take about 0.8 s, as 642 s at 1200.
constexpr unsigned scaledRate = 800'000;

TEST(SessionCore, LongAnswerTypedAheadReachesTheUserWhole)
{
    Transcript transcript = talk({{"--rate", std::to_string(scaledRate), "--linger", "0.3"}, "lungo\r\nB\r\n", false});
    ASSERT_TRUE(transcript.ended);
    EXPECT_EQ(greeting().size() + 77000 + promptText.size() + closingLine.size(), transcript.output.size());
    EXPECT_TRUE(transcript.output.ends_with(closingLine));
    EXPECT_LE(reachedAt(transcript.arrivals, scaledRate), transcript.closed)
        << "the session closed " << secondsOf(reachedAt(transcript.arrivals, scaledRate) - transcript.closed)
        << " s before the node had passed everything on";
}

TEST(SessionCore, IdleTimeStartsWhenTheAnswerHasArrived)
{
    Transcript transcript
        = talk({{"--rate", std::to_string(scaledRate), "--idle", "0.3", "--linger", "0"}, "lungo\r\n", false});
    ASSERT_TRUE(transcript.ended);
    ASSERT_TRUE(transcript.output.ends_with(idleLine));
    // The arrivals up to the end of the answer and its prompt.
    std::vector<Arrival> answer;
    std::size_t received = 0;
    std::size_t answerSize = transcript.output.size() - idleLine.size();
    Clock::time_point idleLineCame{};
    for (const Arrival& arrival : transcript.arrivals) {
        if (received < answerSize)
            answer.push_back({arrival.time, std::min(arrival.size, answerSize - received)});
        received += arrival.size;
        if (received > answerSize && idleLineCame == Clock::time_point{})
            idleLineCame = arrival.time;
    }
    // A late read here makes the answer seem to arrive later than it did:
    // a tenth of a second is given to that, where the idle time started at
    // the answer's handing over brings the line most of a second early.
    EXPECT_GE(idleLineCame + 100ms, reachedAt(answer, scaledRate) + 300ms)
        << "the idle line came " << secondsOf(reachedAt(answer, scaledRate) + 300ms - idleLineCame)
        << " s early, while the answer was still on its way";
}

TEST(SessionCore, TooManyRequestsEndTheSession)
{
    Transcript transcript
        = talk({{"--requests", "3", "--rate", "10000000", "--linger", "0"}, "a\r\nx\r\nc\r\nd\r\ne\r\n", false});
    ASSERT_TRUE(transcript.ended);
    std::string prompt(promptText);
    EXPECT_TRUE(sameBytes(
        greeting() + "[a]\r\n" + prompt + "[x]\r\n" + prompt + "[c]\r\n" + prompt + std::string(tooManyRequestsLine),
        transcript.output));
    std::string line = " fine: più di 3 richieste in un minuto";
    EXPECT_NE(std::string::npos, transcript.log.find(line)) << transcript.log;
    EXPECT_EQ(transcript.log.find(line), transcript.log.rfind(line));
    EXPECT_EQ(std::string::npos, transcript.log.find("\"d\""));
}

TEST(SessionCore, MissingProgramIsToldOnce)
{
    TemporaryRoot root;
    root.writeFile("tovla", "#!/bin/sh\necho no\n");
    for (const std::string& program : {root.path + "/nowhere/tovla", root.path + "/tovla"}) {
        Transcript transcript
            = talk({{"--rate", "10000000", "--linger", "0"}, "vus\r\ndir\r\n", false, {"TOVLA_PROGRAM=" + program}});
        ASSERT_TRUE(transcript.ended) << program;
        EXPECT_TRUE(sameBytes(greeting() + std::string(notAvailableLine), transcript.output)) << program;
        EXPECT_NE(std::string::npos, transcript.log.find(" fine: servizio non disponibile\n")) << transcript.log;
    }
}

TEST(SessionCore, FirstLineThatIsNoCallsignIsARequest)
{
    struct CallCase {
        std::string input;
        std::string answers;
        std::string logged;
    };
    const CallCase cases[] = {
        {"IK0USR\r\nvus\r\nB\r\n", "[vus]\r\n", " IK0USR nominativo dalla prima riga\n"},
        {"vus\r\nB\r\n", "[vus]\r\n", " - nessun nominativo nella prima riga: è la prima richiesta\n"},
        {"\r\nB\r\n", "[]\r\n", " - nessun nominativo nella prima riga: è la prima richiesta\n"},
    };
    for (const CallCase& callCase : cases) {
        Transcript transcript = talk({{"--call-line", "--rate", "10000000"}, callCase.input});
        ASSERT_TRUE(transcript.ended);
        EXPECT_TRUE(sameBytes(
            greeting() + callCase.answers + std::string(promptText) + std::string(closingLine), transcript.output));
        EXPECT_NE(std::string::npos, transcript.log.find(callCase.logged)) << transcript.log;
    }
}

TEST(SessionCore, SearchRunsTovlaFindWithTheWords)
{
    TemporaryRoot root;
    root.writeFile("settings", "TOVLA_FIND_LIMIT=7\n");
    struct SearchCase {
        std::string line;
        std::string answer;
        std::vector<std::string> environment;
    };
    const SearchCase cases[] = {
        {"cerca delta loop", "cerca [delta] [loop] limite 7\r\n", {}},
        {"  CERCA\t5/8  Yagi ", "cerca [5/8] [Yagi] limite 7\r\n", {}},
        {"Cerca", "cerca limite 7\r\n", {}},
        {"cerca $(id) ;", "cerca [$(id)] [;] limite 7\r\n", {}},
        {"cerca x", "cerca [x] limite 3\r\n", {"TOVLA_FIND_LIMIT=3"}},
        {"cercare x", "[cercare x]\r\n", {}},
    };
    for (const SearchCase& searchCase : cases) {
        Transcript transcript = talk({{"--rate", "10000000"}, searchCase.line + "\r\nB\r\n", true,
            searchCase.environment, root.path + "/settings"});
        ASSERT_TRUE(transcript.ended);
        EXPECT_TRUE(sameBytes(
            greeting() + searchCase.answer + std::string(promptText) + std::string(closingLine), transcript.output))
            << searchCase.line;
    }
    Transcript transcript = talk({{"--rate", "10000000"}, "cerca delta\r\nB\r\n"});
    EXPECT_NE(std::string::npos, transcript.log.find(" - ricerca \"cerca delta\"\n")) << transcript.log;
    EXPECT_NE(std::string::npos, greeting().find("CERCA"));
}

TEST(SessionCore, SearchWithoutTovlaFindGoesOn)
{
    TemporaryRoot root;
    Transcript transcript
        = talk({{"--rate", "10000000"}, "cerca delta\r\nx\r\nB\r\n", true, {"TOVLA_PROGRAM=" + root.path + "/tovla"}});
    ASSERT_TRUE(transcript.ended);
    // Neither program is there: the search is told apart, the request
    // ends the session.
    EXPECT_TRUE(sameBytes(
        greeting() + std::string(searchNotAvailableLine) + std::string(promptText) + std::string(notAvailableLine),
        transcript.output));
}

// A host that is not one of ours, in a row of its own: it blanks what a
// node acts on, ends lines with CR alone and takes telnet commands out of
// what it sends, which no row of the table does together.
constexpr HostRow testHost{
    static_cast<Host>(3), "prova", ByteRule::NodeBytesAsBlanks, LineEnd::CarriageReturn, InputFilter::Telnet, "prova"};

TEST(SessionCore, AFourthHostIsOneRow)
{
    HostOutput output(testHost);
    std::string in = "a\xFF\x08"
                     "b\r\nc\r\n";
    std::string converted(in.size() * longestConvertedByte, '\0');
    converted.resize(output.convert(in, converted.data()));
    EXPECT_TRUE(sameBytes("a  b\rc\r", converted));

    HostInput input(testHost);
    std::string taken;
    for (char byte : std::string("d\xFF\xFB\x01i\xFF\xFFr")) {
        char data = 0;
        if (input.take(static_cast<unsigned char>(byte), data))
            taken += data;
    }
    EXPECT_TRUE(sameBytes("di\xFFr", taken));
}

TEST(SessionCore, HostNamesComeFromTheTable)
{
    EXPECT_EQ("bpq, ax25 o telnet", hostNames(", ", " o "));
    EXPECT_EQ("bpq|ax25|telnet", hostNames("|", "|"));
    for (const HostRow& row : HostTable) {
        EXPECT_EQ(row.host, hostNamed(row.name));
        EXPECT_EQ(row.name, nameOf(row.host));
    }
    EXPECT_FALSE(hostNamed("BPQ"));
}

// The help and the manual page list the hosts as the table has them, so
// that a new row without its words in either fails here.
TEST(SessionCore, HelpAndManualListEveryHost)
{
    EXPECT_NE(std::string::npos, sessionUsageText().find(hostNames("|", "|"))) << sessionUsageText();
    std::string manual = fileText(std::string(TOVLA_SOURCE_DIR) + "/doc/tovla-session.1");
    EXPECT_NE(std::string::npos, manual.find(hostNames(" | ", " | ")));
    EXPECT_NE(std::string::npos, manual.find(hostNames("|", "|")));
    for (const HostRow& row : HostTable)
        EXPECT_NE(std::string::npos, manual.find("\n.B " + std::string(row.name) + "\n")) << row.name;
}

// The manual quotes each line the session says to the user as the session
// says it, so that a line changed in one place only fails here.
TEST(SessionCore, ManualQuotesEveryLineToTheUser)
{
    std::string manual = fileText(std::string(TOVLA_SOURCE_DIR) + "/doc/tovla-session.1");
    std::string cutLine = cutLineWarning();
    for (std::string_view said : {closingLine, idleLine, sessionOverLine, notAvailableLine, searchNotAvailableLine,
             tooManyRequestsLine, std::string_view(cutLine)}) {
        std::size_t start = said.find_first_not_of("\r\n");
        std::string line(said.substr(start, said.find_last_not_of("\r\n") + 1 - start));
        EXPECT_NE(std::string::npos, manual.find('"' + line + '"')) << line;
    }
    EXPECT_NE(std::string::npos, manual.find('"' + std::string(promptText) + '"'));
    EXPECT_NE(std::string::npos, manual.find("\n.BR " + std::string(searchWord) + " ,\n"));
}

} // namespace
