// Runs arbitrary command tails and index files through the whole request
// path in memory, with the file served and the output taken in pieces of
// any size and any of the calls made to fail, and checks every byte of what
// comes out against what the records' own bytes say it must be.
//
// An input is four bytes of settings, then the command tail, then the index:
//   0  the length of the command tail, whose NUL bytes separate arguments
//   1  the most bytes one read or one write takes (0: all it is asked for)
//   2  which calls fail: 1 open (no such file), 2 a read, 4 a write to
//      standard output, 8 the close, 16 an allocation
//   3  which read, write or allocation fails, counted from 1

#include "console/console_writer.h"
#include "console/system_calls.h"
#include "lister/entry.h"
#include "tests/expected_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int outputDescriptor = 0x7001;

enum FailingCall : unsigned { failOpen = 1, failRead = 2, failWrite = 4, failClose = 8, failAllocation = 16 };

struct Run {
    std::string_view index;
    int indexDescriptor = -1;
    std::size_t indexPosition = 0;
    std::size_t piece = 0;
    unsigned failing = 0;
    unsigned failingCall = 0;
    unsigned reads = 0;
    unsigned writes = 0;
    unsigned allocations = 0;
    std::string output;
};

Run run;
std::string root;

std::size_t piece(std::size_t size)
{
    return run.piece == 0 ? size : std::min(size, run.piece);
}

// The index is a regular file of its own, opened for real so that the
// program can ask the system what it is and how long it is; it is made as
// long as the input's index, whose bytes it serves, and holds none.
int fakeOpen(const char* path, int flags)
{
    if (run.failing & failOpen) {
        errno = ENOENT;
        return -1;
    }
    if (truncate(path, static_cast<off_t>(run.index.size())) != 0)
        std::abort();
    run.indexPosition = 0;
    run.indexDescriptor = ::open(path, flags);
    return run.indexDescriptor;
}

ssize_t fakeRead(int descriptor, void* buffer, std::size_t size)
{
    if (descriptor != run.indexDescriptor)
        std::abort();
    if ((run.failing & failRead) && ++run.reads == run.failingCall) {
        errno = EIO;
        return -1;
    }
    std::size_t taken = piece(std::min(size, run.index.size() - run.indexPosition));
    std::memcpy(buffer, run.index.data() + run.indexPosition, taken);
    run.indexPosition += taken;
    return static_cast<ssize_t>(taken);
}

ssize_t fakeWrite(int descriptor, const void* bytes, std::size_t size)
{
    if (descriptor == STDERR_FILENO)
        return static_cast<ssize_t>(size);
    if (descriptor != outputDescriptor)
        std::abort();
    if ((run.failing & failWrite) && ++run.writes == run.failingCall) {
        errno = EIO;
        return -1;
    }
    std::size_t taken = piece(size);
    run.output.append(static_cast<const char*>(bytes), taken);
    return static_cast<ssize_t>(taken);
}

int fakeClose(int descriptor)
{
    if (descriptor != run.indexDescriptor)
        std::abort();
    ::close(descriptor);
    run.indexDescriptor = -1;
    if (run.failing & failClose) {
        errno = EIO;
        return -1;
    }
    return 0;
}

void* fakeAllocate(std::size_t size)
{
    if ((run.failing & failAllocation) && ++run.allocations == run.failingCall)
        return nullptr;
    return std::malloc(size);
}

std::string_view expectedAnswer;

void show(const char* label, std::string_view bytes)
{
    std::fprintf(stderr, "%s (%zu bytes):", label, bytes.size());
    for (unsigned char byte : bytes)
        std::fprintf(stderr, byte >= 0x20 && byte < 0x7F && byte != '\\' ? "%c" : "\\x%02X", byte);
    std::fprintf(stderr, "\n");
}

void check(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "violated: %s\n", what);
    show("output", run.output);
    show("expected", expectedAnswer);
    std::abort();
}

// The request word as the rules of the command tail make it, worked out here
// on their own terms: the arguments joined by blanks, leading blanks
// skipped, the text cut at its first CR, a to z upper-cased, and of that
// what follows the last blank. None when the text is empty.
std::optional<std::string> requestWord(const std::vector<std::string>& arguments)
{
    std::string text;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        std::string joined = (index > 0 ? " " : "") + arguments[index];
        for (char byte : joined) {
            if (byte == '\r')
                goto cut;
            if (text.empty() && byte == ' ')
                continue;
            text += byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
        }
    }
cut:
    if (text.empty())
        return std::nullopt;
    std::string word;
    for (char byte : text) {
        if (byte == ' ')
            word.clear();
        else
            word += byte;
    }
    return word;
}

std::string expectedOutput(const std::vector<std::string>& arguments, std::string_view index)
{
    std::optional<std::string> word = requestWord(arguments);
    for (const ExpectedTopic& topic : expectedTopics()) {
        if (!word || *word != topic.code)
            continue;
        if (run.failing & failOpen)
            return std::string(expectedNotFound);
        return referenceListing(topic.code, index);
    }
    return expectedUsage();
}

// Whether `bytes` is the whole or the beginning of a fatal report (or of
// the start-up report): a failing output may cut the report itself short.
bool beginsAReport(std::string_view bytes)
{
    for (std::string_view message : {"Memoria esaurita", "Errore di I/O su periferica", "Errore non visualizzabile",
             "Errore di accesso al percorso di ricerca del file"}) {
        std::string form = "\r\n";
        form.append(message).append(" nel riga 0 del modulo TOVLA    all'indirizzo ????:????\r\n");
        if (bytes.size() > form.size())
            continue;
        bool matches = true;
        for (std::size_t index = 0; matches && index < bytes.size(); ++index) {
            char byte = bytes[index];
            bool hexDigit = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F');
            matches = form[index] == '?' ? hexDigit : form[index] == byte;
        }
        if (matches)
            return true;
    }
    return false;
}

// The part of `output` before the report that ends it, if that part is
// where the answer belongs; the whole output when it is all answer.
std::optional<std::string_view> answerBeforeAReport(std::string_view output, std::string_view expected)
{
    if (expected.starts_with(output))
        return output;
    for (std::size_t start = output.size(); start-- > 0;) {
        if (output[start] == '\r' && beginsAReport(output.substr(start))
            && expected.starts_with(output.substr(0, start)))
            return output.substr(0, start);
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tovla-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    root = pattern;
    std::filesystem::create_directories(root + "/FBB/BIN");
    if (FILE* index = std::fopen((root + "/FBB/BIN/TOVLA.DAT").c_str(), "wb"))
        std::fclose(index);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    });
    systemCalls = SystemCalls{fakeOpen, fakeRead, fakeWrite, fakeClose, fakeAllocate, ::readdir};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto setting
        = [&](std::size_t index) { return index < input.size() ? static_cast<unsigned char>(input[index]) : 0u; };
    std::string_view rest = input.substr(std::min<std::size_t>(4, input.size()));
    std::string_view commandTail = rest.substr(0, std::min<std::size_t>(setting(0), rest.size()));

    run = Run{};
    run.index = rest.substr(commandTail.size());
    run.piece = setting(1);
    run.failing = setting(2) & 0x1F;
    run.failingCall = setting(3);

    // An argument cannot hold a NUL byte; there the next one begins.
    std::vector<std::string> arguments;
    for (std::size_t start = 0; start <= commandTail.size() && !commandTail.empty();) {
        std::size_t end = std::min(commandTail.find('\0', start), commandTail.size());
        arguments.emplace_back(commandTail.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const char*> argumentPointers;
    for (const std::string& argument : arguments)
        argumentPointers.push_back(argument.c_str());

    {
        ConsoleWriter writer(outputDescriptor, OutputMode::Redirected);
        runTovla(argumentPointers, root, writer);
    }
    if (run.indexDescriptor >= 0)
        std::abort(); // the run ended with the index still open

    std::string expected = expectedOutput(arguments, run.index);
    expectedAnswer = expected;
    std::string_view output = run.output;
    check(output.find('\0') == std::string_view::npos, "no NUL in the output");

    // Without a failure the output is exactly what the request asks for. A
    // failure may stop it anywhere, but what did come out is where it
    // belongs, followed at most by one report of the failure.
    std::string_view answer = output;
    bool failed = (run.failing & ~unsigned{failOpen}) != 0;
    if (!failed) {
        check(answer == expected, "the output is exactly the answer");
    } else {
        std::optional<std::string_view> cut = answerBeforeAReport(output, expected);
        check(cut.has_value(), "a failure only cuts the answer short, and adds at most its report");
        answer = *cut;
    }

    // A failing device may take the CR of a line end and refuse its LF;
    // nothing else leaves a CR or an LF on its own.
    for (std::size_t index = 0; index < answer.size(); ++index) {
        if (answer[index] == '\r')
            check((index + 1 < answer.size() && answer[index + 1] == '\n') || (failed && index + 1 == answer.size()),
                "a CR only as part of CR LF");
        if (answer[index] == '\n')
            check(index > 0 && answer[index - 1] == '\r', "an LF only as part of CR LF");
    }
    return 0;
}
