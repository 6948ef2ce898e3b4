#include "session/answer.h"

#include "session/host_output.h"
#include "session/session_log.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

extern char** environ;

namespace {

// What is read from tovla's standard output at a time, and the room its
// conversion needs.
constexpr std::size_t pieceSize = 16 * 1024;
// A line of tovla's standard error longer than this is logged cut.
constexpr std::size_t longestLoggedLine = 1024;

struct Pipe {
    int reading = -1;
    int writing = -1;
};

bool makePipe(Pipe& pipe)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    pipe = {ends[0], ends[1]};
    return true;
}

void closeDescriptor(int& descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

// The lines of tovla's standard error, each logged once whole; a line too
// long for the log keeps its start.
struct ErrorLines {
    const SessionLog& log;
    std::string line;

    void take(std::string_view bytes)
    {
        for (char byte : bytes) {
            if (byte == '\n') {
                flush();
            } else if (line.size() < longestLoggedLine) {
                line += byte;
            }
        }
    }
    void flush()
    {
        if (!line.empty())
            log.write(line);
        line.clear();
    }
};

pid_t startProgram(const std::string& program, std::string_view request, const Pipe& output, const Pipe& errors)
{
    // The request goes as one argument, so nothing in it is ever read by a
    // shell. tovla ends its command tail at a NUL anyway, which an argument
    // cannot hold.
    std::string argument(request.substr(0, request.find('\0')));
    char* const arguments[] = {const_cast<char*>("tovla"), argument.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output.writing, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors.writing, STDERR_FILENO);
    // The session ignores SIGPIPE for its own writes; tovla starts as any
    // program does.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    int failure = posix_spawn(&child, program.c_str(), &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failure != 0) {
        errno = failure;
        return -1;
    }
    return child;
}

void logEnd(const SessionLog& log, int status)
{
    if (!WIFSIGNALED(status))
        return;
    const char* name = sigabbrev_np(WTERMSIG(status));
    log.write(std::string("tovla: terminato dal segnale ") + (name ? name : std::to_string(WTERMSIG(status)).c_str()));
}

} // namespace

WriteEnd sendText(Connection& connection, HostOutput& output, std::string_view text)
{
    std::array<char, pieceSize * longestConvertedByte> converted;
    while (!text.empty()) {
        std::string_view piece = text.substr(0, pieceSize);
        text.remove_prefix(piece.size());
        WriteEnd end = connection.write({converted.data(), output.convert(piece, converted.data())});
        if (end != WriteEnd::Written)
            return end;
    }
    return WriteEnd::Written;
}

AnswerEnd answerRequest(const AnswerRoad& road, std::string_view request)
{
    Pipe output;
    Pipe errors;
    if (!makePipe(output) || !makePipe(errors)) {
        road.log.write(std::string("tovla-session: nessuna pipe per tovla: ") + std::strerror(errno));
        closeDescriptor(output.reading);
        closeDescriptor(output.writing);
        return AnswerEnd::Answered;
    }
    pid_t child = startProgram(road.program, request, output, errors);
    int startError = errno;
    closeDescriptor(output.writing);
    closeDescriptor(errors.writing);
    if (child < 0) {
        road.log.write("tovla-session: non posso avviare " + road.program + ": " + std::strerror(startError));
        closeDescriptor(output.reading);
        closeDescriptor(errors.reading);
        return AnswerEnd::Answered;
    }

    ErrorLines errorLines{road.log, {}};
    std::array<char, pieceSize> piece;
    AnswerEnd end = AnswerEnd::Answered;
    while (end == AnswerEnd::Answered && (output.reading >= 0 || errors.reading >= 0)) {
        std::array<pollfd, 2> waited{{{output.reading, POLLIN, 0}, {errors.reading, POLLIN, 0}}};
        int ready = ::poll(waited.data(), waited.size(), pollTimeout(road.sessionDeadline));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready == 0 && SessionClock::now() >= road.sessionDeadline) {
            end = AnswerEnd::SessionOver;
            break;
        }
        if (ready <= 0)
            continue;
        if (waited[1].revents != 0) {
            ssize_t got = ::read(errors.reading, piece.data(), piece.size());
            if (got > 0)
                errorLines.take({piece.data(), static_cast<std::size_t>(got)});
            else if (got == 0 || errno != EINTR)
                closeDescriptor(errors.reading);
        }
        if (waited[0].revents != 0) {
            ssize_t got = ::read(output.reading, piece.data(), piece.size());
            if (got > 0) {
                WriteEnd written = sendText(road.connection, road.output, {piece.data(), static_cast<std::size_t>(got)});
                if (written == WriteEnd::Closed)
                    end = AnswerEnd::Closed;
                else if (written == WriteEnd::TimedOut)
                    end = AnswerEnd::WriteTimedOut;
            } else if (got == 0 || errno != EINTR) {
                closeDescriptor(output.reading);
            }
        }
    }

    // An answer cut short leaves tovla with nobody to write to: it is ended
    // here rather than left to find that out.
    if (end != AnswerEnd::Answered)
        ::kill(child, SIGKILL);
    closeDescriptor(output.reading);
    closeDescriptor(errors.reading);
    errorLines.flush();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (end == AnswerEnd::Answered)
        logEnd(road.log, status);
    return end;
}
