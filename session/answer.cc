#include "session/answer.h"

#include "session/host_output.h"
#include "session/session_log.h"

#include <signal.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// What is read from tovla's standard output at a time, and the room its
// conversion needs.
constexpr std::size_t pieceSize = 16 * 1024;
// A line of tovla's standard error longer than this is logged cut.
constexpr std::size_t longestLoggedLine = 1024;
// How long bytes read are held back for more: tovla ends its answer with
// its last write and exits at once, and an end held this long goes out in
// one write with the prompt that follows it, where the prompt alone would
// be a small write of its own.
constexpr auto holdTime = std::chrono::milliseconds(10);

struct Pipe {
    int reading = -1;
    int writing = -1;
};

struct Descriptors {
    const SessionCalls& calls;
    Pipe output;
    Pipe errors;

    ~Descriptors()
    {
        close(output.reading);
        close(output.writing);
        close(errors.reading);
        close(errors.writing);
    }
    bool open()
    {
        int ends[2];
        if (calls.makePipe(ends) != 0)
            return false;
        output = {ends[0], ends[1]};
        if (calls.makePipe(ends) != 0)
            return false;
        errors = {ends[0], ends[1]};
        return true;
    }
    void close(int& descriptor)
    {
        if (descriptor >= 0)
            calls.close(descriptor);
        descriptor = -1;
    }
};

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

// The bytes converted for the host and not yet written, held for the ones
// that may follow.
struct HeldBytes {
    Connection& connection;
    HostOutput& output;
    std::string bytes;
    std::size_t size = 0;

    void take(std::string_view piece) { size += output.convert(piece, bytes.data() + size); }
    WriteEnd write()
    {
        WriteEnd end = connection.write({bytes.data(), size});
        size = 0;
        return end;
    }
};

void logEnd(const SessionLog& log, const SessionCalls& calls, int status)
{
    if (std::string how = calls.abnormalEnd(status); !how.empty())
        log.write("tovla: " + how);
}

AnswerEnd endOf(WriteEnd written)
{
    switch (written) {
    case WriteEnd::Written:
        break;
    case WriteEnd::Closed:
        return AnswerEnd::Closed;
    case WriteEnd::TimedOut:
        return AnswerEnd::WriteTimedOut;
    }
    return AnswerEnd::Answered;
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

AnswerEnd answerRequest(const AnswerRoad& road, const AnswerRun& run)
{
    const SessionCalls& calls = road.calls;
    Descriptors descriptors{calls, {}, {}};
    if (!descriptors.open()) {
        road.log.write(std::string("tovla-session: nessuna pipe per tovla: ") + std::strerror(errno));
        return AnswerEnd::NotAvailable;
    }
    std::vector<std::string> arguments = run.arguments;
    std::vector<char*> argumentList;
    for (std::string& argument : arguments)
        argumentList.push_back(argument.data());
    argumentList.push_back(nullptr);
    pid_t child = -1;
    int startError = calls.spawn(
        &child, run.program.c_str(), argumentList.data(), descriptors.output.writing, descriptors.errors.writing);
    descriptors.close(descriptors.output.writing);
    descriptors.close(descriptors.errors.writing);
    if (startError != 0) {
        road.log.write("tovla-session: non posso avviare " + run.program + ": " + std::strerror(startError));
        return AnswerEnd::NotAvailable;
    }

    int& output = descriptors.output.reading;
    int& errors = descriptors.errors.reading;
    ErrorLines errorLines{road.log, {}};
    HeldBytes held{
        road.connection, road.output, std::string((pieceSize + road.after.size()) * longestConvertedByte, '\0')};
    std::array<char, pieceSize> piece;
    AnswerEnd end = AnswerEnd::Answered;
    while (end == AnswerEnd::Answered && (output >= 0 || errors >= 0)) {
        // A steady answer never lets the wait below time out, so the
        // session's deadline is looked at on every round.
        SessionClock::time_point now = calls.now();
        if (now >= road.sessionDeadline) {
            end = AnswerEnd::SessionOver;
            break;
        }
        SessionClock::time_point until = road.sessionDeadline;
        if (held.size > 0 && now + holdTime < until)
            until = now + holdTime;
        std::array<SessionWait, 2> waited{{{output, waitReadable, 0}, {errors, waitReadable, 0}}};
        int ready = calls.poll(waited.data(), waited.size(), pollTimeout(until, now));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready == 0 && held.size > 0)
            end = endOf(held.write());
        if (ready <= 0)
            continue;
        if (waited[1].revents != 0) {
            ssize_t got = calls.read(errors, piece.data(), piece.size());
            if (got > 0)
                errorLines.take({piece.data(), static_cast<std::size_t>(got)});
            else if (got == 0 || errno != EINTR)
                descriptors.close(errors);
        }
        if (waited[0].revents != 0) {
            ssize_t got = calls.read(output, piece.data(), piece.size());
            if (got > 0) {
                if (held.size > 0)
                    end = endOf(held.write());
                held.take({piece.data(), static_cast<std::size_t>(got)});
            } else if (got == 0 || errno != EINTR) {
                descriptors.close(output);
            }
        }
    }
    if (end == AnswerEnd::Answered) {
        held.take(road.after);
        end = endOf(held.write());
    }

    // An answer cut short leaves tovla with nobody to write to: it is ended
    // here rather than left to find that out.
    if (end != AnswerEnd::Answered)
        calls.kill(child, SIGKILL);
    descriptors.close(output);
    descriptors.close(errors);
    errorLines.flush();
    int status = 0;
    calls.wait(child, &status);
    if (end == AnswerEnd::Answered)
        logEnd(road.log, calls, status);
    return end;
}
