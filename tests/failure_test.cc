// Every way a run can fail, each checked on the exact bytes of standard
// output and of the standard-error line. The end-to-end cases run the built
// program (and check its exit status); the others make one system call fail
// through the seam while the whole request runs in this process.

#include "console/console_writer.h"
#include "console/system_calls.h"
#include "lister/entry.h"
#include "tests/expected_output.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <set>
#include <sstream>
#include <vector>

namespace {

const std::string heading(expectedHeading);
const std::string trailer(expectedTrailer);
const std::string notFound(expectedNotFound);
const std::string threeRecords = "DIR a\r\nDIR b\r\nDIR c\r\n";
const std::string indexPath = "@ROOT@/FBB/BIN/TOVLA.DAT";

// A report's location is wherever the failing call happened to be; only its
// form is fixed, so the digits are masked before the bytes are compared, and
// a location of any other form shows as a difference.
std::string fatalReport(const std::string& message)
{
    return "\r\n" + message + " nel riga 0 del modulo TOVLA    all'indirizzo SSSS:OOOO\r\n";
}

// End to end.

struct ShellCase {
    const char* name;
    std::function<void(const TemporaryRoot&)> prepare;
    std::string command;
    std::string standardOutput;
    std::string standardError;
};

// CI runs as root, whom no file permission stops, so a file or directory
// kept from the board's user is tried by an unprivileged user, with a copy
// of the program it may run.
void copyProgramForAnotherUser(const TemporaryRoot& root)
{
    namespace fs = std::filesystem;
    const fs::perms readAndRun = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
        | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(root.path, readAndRun);
    fs::copy_file(TOVLA_BINARY, root.path + "/tovla");
    fs::permissions(root.path + "/tovla", readAndRun);
}

void unreadableIndex(const TemporaryRoot& root)
{
    root.writeFile("FBB/BIN/TOVLA.DAT", threeRecords);
    std::filesystem::permissions(root.path + "/FBB/BIN/TOVLA.DAT", std::filesystem::perms::none);
    copyProgramForAnotherUser(root);
}

// A directory that may be entered but not listed holds the index under a
// lower-case name: the program cannot find it, and says why it could not.
void unlistableDirectory(const TemporaryRoot& root)
{
    namespace fs = std::filesystem;
    root.writeFile("FBB/BIN/tovla.dat", threeRecords);
    fs::permissions(root.path + "/FBB/BIN", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
    copyProgramForAnotherUser(root);
}

const std::string asAnotherUser = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";

// An index that lists more than the 1 KiB that `ulimit -f 1` lets a file hold.
std::string manyRecords()
{
    std::string index;
    for (int record = 0; record < 100; ++record)
        index += "DIR articolo numero " + std::to_string(record) + "\r\n";
    return index;
}

const ShellCase shellCases[] = {
    {"FBB is a plain file", [](const TemporaryRoot& root) { root.writeFile("FBB", threeRecords); },
        "exec \"$TOVLA\" dir", notFound, "tovla: errore 76 nell'apertura di @ROOT@/FBB: Not a directory\n"},
    {"the index is unreadable", unreadableIndex, "exec " + asAnotherUser + "\"$TOVLA_ROOT/tovla\" dir", "",
        "tovla: errore 75 nell'apertura di " + indexPath + ": Permission denied\n"},
    {"a lower-case name in a directory that cannot be listed", unlistableDirectory,
        "exec " + asAnotherUser + "\"$TOVLA_ROOT/tovla\" dir", notFound,
        "tovla: errore 53 nell'apertura di " + indexPath
            + ": No such file or directory; @ROOT@/FBB/BIN non si può elencare: Permission denied\n"},
    {"a root longer than any path may be",
        [](const TemporaryRoot& root) { root.writeFile("FBB/BIN/TOVLA.DAT", threeRecords); },
        "TOVLA_ROOT=/$(printf '%5000s' '' | tr ' ' x) exec \"$TOVLA\" dir 2>&1 | sed 's/xx*/X/'",
        "tovla: errore 76 nell'apertura di /X/FBB: File name too long\n" + notFound, ""},
    {"standard output is /dev/full",
        [](const TemporaryRoot& root) { root.writeFile("FBB/BIN/TOVLA.DAT", threeRecords); },
        "exec \"$TOVLA\" dir >/dev/full", "",
        "tovla: errore 25 nella scrittura dello standard output: No space left on device\n"},
    {"standard output is closed", [](const TemporaryRoot& root) { root.writeFile("FBB/BIN/TOVLA.DAT", threeRecords); },
        "exec \"$TOVLA\" dir >&-", "", "tovla: errore 68 nella scrittura dello standard output: Bad file descriptor\n"},
    // The file grows to its limit: the write fails with EFBIG instead of the
    // signal that would end the run, and the file keeps what fitted.
    {"a file size limit on standard output",
        [](const TemporaryRoot& root) { root.writeFile("FBB/BIN/TOVLA.DAT", manyRecords()); },
        "(ulimit -f 1; exec \"$TOVLA\" dir >\"$TOVLA_ROOT/out\"); echo \"status $?\"; wc -c <\"$TOVLA_ROOT/out\"",
        "status 0\n1024\n", "tovla: errore 25 nella scrittura dello standard output: File too large\n"},
    // The missing-file line fails to write, and so does the fatal report that
    // follows it: the run still ends quietly with status 0.
    {"the missing-file line to a full disk", [](const TemporaryRoot& root) { root.makeDirectory("FBB/BIN"); },
        "exec \"$TOVLA\" dir >/dev/full", "",
        "tovla: errore 53 nell'apertura di " + indexPath
            + ": No such file or directory\n"
              "tovla: errore 25 nella scrittura dello standard output: No space left on device\n"},
};

TEST(Failures, EndToEnd)
{
    std::string skipped;
    for (const ShellCase& shellCase : shellCases) {
        if (!asAnotherUser.empty() && shellCase.command.find(asAnotherUser) != std::string::npos
            && !whyNotAnotherUser().empty()) {
            skipped += std::string(skipped.empty() ? "" : ", ") + shellCase.name;
            continue;
        }
        TemporaryRoot root;
        shellCase.prepare(root);
        ProgramRun run = runShell(shellCase.command, root.path);
        EXPECT_TRUE(sameBytes(withRoot(shellCase.standardOutput, root.path), run.standardOutput)) << shellCase.name;
        EXPECT_EQ(withRoot(shellCase.standardError, root.path), run.standardError) << shellCase.name;
        EXPECT_EQ(0, run.exitStatus) << shellCase.name;
    }
    if (!skipped.empty())
        GTEST_SKIP() << "not tried: " << skipped << "; " << whyNotAnotherUser();
}

void makeSocket(const std::string& path)
{
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(0, bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address));
    close(listener);
}

// The first block device the machine has, if it has one.
std::string someBlockDevice()
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ignored)) {
        if (entry.is_block_file(ignored))
            return entry.path();
    }
    return "";
}

// A FIFO without a writer would hold the open for ever, and /dev/zero would
// be read for ever: each run is bounded by `timeout`, so that a regression
// fails here with status 124 instead of holding the tests.
TEST(Failures, OnlyARegularFileIsRead)
{
    struct KindCase {
        const char* kind;
        std::function<void(const std::string& indexPath)> make;
    };
    std::string blockDevice = someBlockDevice();
    std::vector<KindCase> kindCases = {
        {"una directory", [](const std::string& path) { std::filesystem::create_directory(path); }},
        {"una FIFO", [](const std::string& path) { ASSERT_EQ(0, mkfifo(path.c_str(), 0644)); }},
        {"un dispositivo a caratteri",
            [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
        {"un socket", makeSocket},
    };
    if (!blockDevice.empty()) {
        kindCases.push_back({"un dispositivo a blocchi",
            [&](const std::string& path) { std::filesystem::create_symlink(blockDevice, path); }});
    }
    for (const KindCase& kindCase : kindCases) {
        TemporaryRoot root;
        root.makeDirectory("FBB/BIN");
        kindCase.make(root.path + "/FBB/BIN/TOVLA.DAT");
        ProgramRun run = runShell("exec timeout 10 \"$TOVLA\" dir", root.path);
        EXPECT_TRUE(sameBytes("", run.standardOutput)) << kindCase.kind;
        EXPECT_EQ(withRoot("tovla: errore 75 nell'apertura di " + indexPath + ": non è un file regolare ma "
                      + kindCase.kind + "\n",
                      root.path),
            run.standardError);
        EXPECT_EQ(0, run.exitStatus) << kindCase.kind;
    }
}

// A long argument list under a memory limit, at limits from far too little
// to enough: wherever memory runs out, the run tells it on standard error
// and ends with 0, and at some limit that is in joining the arguments. At
// the lowest limits the program cannot even be loaded: the kernel ends the
// exec by SIGSEGV, or the exec fails and prlimit says so with status 126,
// or, for a program linked dynamically, the loader cannot map a library and
// ends the run with 127. Those runs come before any other and are left out.
// Sanitizers cannot run under such a limit.
TEST(Failures, MemoryRunningOutForTheArguments)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "not under AddressSanitizer";
#endif
    TemporaryRoot root;
    std::string command = "big=$(printf '%120000s' '' | tr ' ' x); arguments=(); "
                          "for i in $(seq 15); do arguments+=(\"$big\"); done; "
                          "for limit in $(seq 1000 250 12000); do "
                          "said=$(prlimit --as=$((limit * 1000)) \"$TOVLA\" \"${arguments[@]}\" dir 2>&1 >/dev/null); "
                          "echo \"$? ${said//$'\\n'/|}\"; done";
    ProgramRun run = runShell(command, root.path);
    EXPECT_EQ(0, run.exitStatus);

    const std::set<std::string> told = {"tovla: errore 14 senza memoria", "tovla: errore 7 all'avvio: memoria esaurita",
        withRoot("tovla: errore 76 nell'apertura di @ROOT@/FBB: No such file or directory", root.path)};
    bool loaded = false;
    bool joining = false;
    std::istringstream output(run.standardOutput);
    for (std::string line; std::getline(output, line);) {
        std::size_t blank = line.find(' ');
        std::string status = line.substr(0, blank);
        std::string said = line.substr(blank + 1);
        bool notLoaded = status == "126" || (status == "139" && said.empty())
            || (status == "127" && said.find("error while loading shared libraries") != std::string::npos);
        if (!loaded && notLoaded)
            continue;
        loaded = true;
        EXPECT_EQ("0", status) << line;
        EXPECT_EQ(1u, told.count(said)) << line;
        joining = joining || said == "tovla: errore 14 senza memoria";
    }
    EXPECT_TRUE(loaded) << run.standardOutput;
    EXPECT_TRUE(joining) << run.standardOutput;
}

// Through the seam. The replaced calls are plain functions, so what they
// count and what they catch lives here.

struct SeamState {
    int reads = 0;
    int writes = 0;
    int closes = 0;
    int allocations = 0;
    std::string standardError;
    ssize_t (*writeOutput)(int, const void*, std::size_t) = ::write;
};

SeamState seam;

ssize_t failWith(int systemError)
{
    errno = systemError;
    return -1;
}

// Standard error is caught whatever a case does to standard output.
ssize_t routeWrite(int descriptor, const void* bytes, std::size_t size)
{
    if (descriptor != STDERR_FILENO)
        return seam.writeOutput(descriptor, bytes, size);
    seam.standardError.append(static_cast<const char*>(bytes), size);
    return static_cast<ssize_t>(size);
}

// Reads of at most seven bytes, one record of `threeRecords` each.
ssize_t readRecord(int descriptor, void* buffer, std::size_t size)
{
    return ::read(descriptor, buffer, std::min<std::size_t>(size, 7));
}

struct SeamCase {
    const char* name;
    std::string index; // no index file at all when empty
    void (*replace)();
    std::string standardOutput;
    std::string standardError;
};

const SeamCase seamCases[] = {
    {"a read failing after some records were printed", threeRecords,
        [] {
            systemCalls.read = [](int descriptor, void* buffer, std::size_t size) {
                return ++seam.reads == 3 ? failWith(EIO) : readRecord(descriptor, buffer, size);
            };
        },
        heading + "   a\r\n   b\r\n", "tovla: errore 57 nella lettura di " + indexPath + ": Input/output error\n"},
    // Every read finds what was printed before it already written: a read
    // made with bytes still held back fails, and the run would say so.
    {"what was printed reaches the output before each read", threeRecords,
        [] {
            seam.writeOutput = [](int descriptor, const void* bytes, std::size_t size) {
                ++seam.writes;
                return ::write(descriptor, bytes, size);
            };
            systemCalls.read = [](int descriptor, void* buffer, std::size_t size) {
                return ++seam.reads > seam.writes ? failWith(EIO) : readRecord(descriptor, buffer, size);
            };
        },
        heading + "   a\r\n   b\r\n   c\r\n" + trailer, ""},
    // Someone cuts the index in the middle of the second record after the
    // first read, which took that record's first bytes: the next read finds
    // the end early, and the listing may not end as if nothing happened.
    {"the index cut shorter between two reads", threeRecords,
        [] {
            systemCalls.read = [](int descriptor, void* buffer, std::size_t size) {
                if (++seam.reads == 2 && truncate(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), 9) != 0)
                    return failWith(errno);
                return ::read(descriptor, buffer, std::min<std::size_t>(size, 11));
            };
        },
        heading + "   a\r\n",
        "tovla: errore 75 nella lettura di " + indexPath + ": il file si è accorciato durante la lettura\n"},
    {"a read refused", threeRecords,
        [] { systemCalls.read = [](int, void*, std::size_t) { return failWith(EINVAL); }; }, heading,
        "tovla: errore 75 nella lettura di " + indexPath + ": Invalid argument\n"},
    // The output stops between the three blanks of a record and its text:
    // what was written stays, and no line end is added for it.
    {"a write failing in the middle of a record line", threeRecords,
        [] {
            systemCalls.read = readRecord;
            seam.writeOutput = [](int descriptor, const void* bytes, std::size_t size) {
                ++seam.writes;
                if (seam.writes == 2)
                    return ::write(descriptor, bytes, 3);
                return seam.writes == 3 ? failWith(EIO) : ::write(descriptor, bytes, size);
            };
        },
        heading + "   ", "tovla: errore 57 nella scrittura dello standard output: Input/output error\n"},
    {"a write that takes nothing loses its bytes, and the run goes on", "DIR a\r\n",
        [] {
            seam.writeOutput = [](int descriptor, const void* bytes, std::size_t size) {
                return ++seam.writes == 2 ? 0 : ::write(descriptor, bytes, size);
            };
        },
        heading + trailer, ""},
    // No free file descriptor, or a name the system cannot take: the index
    // cannot be opened, which the board's users see as a missing file.
    {"no free file descriptor", threeRecords,
        [] { systemCalls.open = [](const char*, int) { return static_cast<int>(failWith(EMFILE)); }; }, notFound,
        "tovla: errore 53 nell'apertura di " + indexPath + ": Too many open files\n"},
    {"a name too long for the system", threeRecords,
        [] { systemCalls.open = [](const char*, int) { return static_cast<int>(failWith(ENAMETOOLONG)); }; },
        notFound, "tovla: errore 53 nell'apertura di " + indexPath + ": File name too long\n"},
    {"the missing-file line failing to write", "",
        [] {
            seam.writeOutput = [](int descriptor, const void* bytes, std::size_t size) {
                return ++seam.writes == 1 ? failWith(EIO) : ::write(descriptor, bytes, size);
            };
        },
        fatalReport("Errore di I/O su periferica"),
        "tovla: errore 53 nell'apertura di " + indexPath
            + ": No such file or directory\n"
              "tovla: errore 57 nella scrittura dello standard output: Input/output error\n"},
    {"a close failing at the end of the run", threeRecords,
        [] {
            systemCalls.read = [](int, void*, std::size_t) { return failWith(EIO); };
            systemCalls.close = [](int descriptor) {
                ::close(descriptor);
                return static_cast<int>(failWith(EBADF));
            };
        },
        heading + fatalReport("Errore di accesso al percorso di ricerca del file"),
        "tovla: errore 57 nella lettura di " + indexPath
            + ": Input/output error\n"
              "tovla: errore 75 nella chiusura di "
            + indexPath + ": Bad file descriptor\n"},
    {"a close failing at the end of the listing is trapped", threeRecords,
        [] {
            systemCalls.close = [](int descriptor) {
                ::close(descriptor);
                return static_cast<int>(failWith(EIO));
            };
        },
        heading + "   a\r\n   b\r\n   c\r\n",
        "tovla: errore 57 nella chiusura di " + indexPath + ": Input/output error\n"},
    {"a disk taken out of the drive", threeRecords,
        [] { systemCalls.open = [](const char*, int) { return static_cast<int>(failWith(ENOMEDIUM)); }; }, "",
        "tovla: errore 71 nell'apertura di " + indexPath + ": No medium found\n"},
    {"no memory for the output buffer at start-up", threeRecords,
        [] { systemCalls.allocate = [](std::size_t) -> void* { return nullptr; }; }, fatalReport("Memoria esaurita"),
        "tovla: errore 7 all'avvio: memoria esaurita\n"},
    {"no memory for the reader", threeRecords,
        [] {
            systemCalls.allocate
                = [](std::size_t size) { return ++seam.allocations == 2 ? nullptr : std::malloc(size); };
        },
        "", "tovla: errore 7 nell'apertura di " + indexPath + ": memoria esaurita\n"},
    {"memory running out while reading", threeRecords,
        [] {
            systemCalls.read = [](int descriptor, void* buffer, std::size_t size) {
                if (++seam.reads == 2)
                    throw std::bad_alloc();
                return readRecord(descriptor, buffer, size);
            };
        },
        heading + "   a\r\n", "tovla: errore 14 senza memoria\n"},
    {"memory running out while the run ends", threeRecords,
        [] {
            systemCalls.read = [](int, void*, std::size_t) { return failWith(EIO); };
            systemCalls.close = [](int descriptor) -> int {
                ::close(descriptor);
                throw std::bad_alloc();
            };
        },
        heading + fatalReport("Errore non visualizzabile"),
        "tovla: errore 57 nella lettura di " + indexPath
            + ": Input/output error\n"
              "tovla: errore 14 senza memoria\n"},
};

// Puts the real calls back however a case ends.
struct SeamReplaced {
    SeamReplaced()
    {
        seam = SeamState{};
        systemCalls.write = routeWrite;
    }
    ~SeamReplaced() { systemCalls = realSystemCalls(); }
};

struct InProcessRun {
    std::string standardOutput;
    std::string standardError;
};

InProcessRun runInProcess(const SeamCase& seamCase, const std::string& root)
{
    int output = memfd_create("standard-output", MFD_CLOEXEC);
    {
        SeamReplaced replaced;
        seamCase.replace();
        ConsoleWriter writer(output, OutputMode::Redirected);
        const char* arguments[] = {"dir"};
        runTovla(arguments, root, writer);
    }
    InProcessRun run;
    run.standardError = seam.standardError;
    char chunk[4096];
    lseek(output, 0, SEEK_SET);
    for (ssize_t count; (count = ::read(output, chunk, sizeof chunk)) > 0;)
        run.standardOutput.append(chunk, static_cast<std::size_t>(count));
    ::close(output);
    return run;
}

TEST(Failures, ThroughTheSeam)
{
    for (const SeamCase& seamCase : seamCases) {
        TemporaryRoot root;
        if (seamCase.index.empty())
            root.makeDirectory("FBB/BIN");
        else
            root.writeFile("FBB/BIN/TOVLA.DAT", seamCase.index);
        InProcessRun run = runInProcess(seamCase, root.path);
        EXPECT_TRUE(sameBytes(seamCase.standardOutput, maskedAddresses(run.standardOutput))) << seamCase.name;
        EXPECT_EQ(withRoot(seamCase.standardError, root.path), run.standardError) << seamCase.name;
    }
}

// The board's root holds `fbb`, not `FBB`, and its listing fails: at once,
// or after every entry, the match among them. Either way the name may be in
// the part that was never read, so the run tells the failure with the name
// it could not find, and never lists through a spelling it half looked for.
TEST(Failures, AListingThatFails)
{
    const std::string told = "tovla: errore 76 nell'apertura di @ROOT@/FBB: No such file or directory; @ROOT@ non si "
                             "può elencare: Input/output error\n";
    const SeamCase listingCases[] = {
        {"a listing failing at its first entry", "",
            [] {
                systemCalls.readDirectory = [](DIR*) -> dirent* {
                    errno = EIO;
                    return nullptr;
                };
            },
            notFound, told},
        {"a listing failing after its last entry", "",
            [] {
                systemCalls.readDirectory = [](DIR* listing) {
                    dirent* entry = ::readdir(listing);
                    if (entry == nullptr)
                        errno = EIO;
                    return entry;
                };
            },
            notFound, told},
    };
    for (const SeamCase& listingCase : listingCases) {
        TemporaryRoot root;
        root.writeFile("fbb/BIN/TOVLA.DAT", threeRecords);
        InProcessRun run = runInProcess(listingCase, root.path);
        EXPECT_TRUE(sameBytes(listingCase.standardOutput, run.standardOutput)) << listingCase.name;
        EXPECT_EQ(withRoot(listingCase.standardError, root.path), run.standardError) << listingCase.name;
    }
}

} // namespace
