// tovla-index's commands run in this process on real files, with one of the
// file calls made to fail: whatever fails, the old index stays as it was and
// no temporary file is left beside it.

#include "console/run_error.h"
#include "tests/test_support.h"
#include "tools/file_calls.h"
#include "tools/index_commands.h"
#include "tools/output_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace {

// Which call fails, after how many that succeed, and what the calls saw.
struct Faults {
    // -1 turns the failure off. Any other number lets that many calls succeed and makes each later
    // one fail.
    int writesBeforeFailure = -1;
    int readsBeforeFailure = -1;
    bool syncFails = false;
    bool renameFails = false;
    // The two counters move only while their limit is set, since the test before the `&&` stops
    // the increment otherwise.
    int writes = 0;
    int reads = 0;
    bool synced = false;
    // Copied from `synced` when the rename is made, so it records the order of the two calls and
    // not just that both happened.
    bool renamedAfterSync = false;
} faults;

ssize_t faultyWrite(int descriptor, const void* buffer, std::size_t size)
{
    // With a limit of 2, the first two writes see counts 0 and 1 and go through. The third sees 2
    // and fails, and so does every write after it, so trying again does not help.
    if (faults.writesBeforeFailure >= 0 && faults.writes++ >= faults.writesBeforeFailure) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(descriptor, buffer, size);
}

ssize_t faultyRead(int descriptor, void* buffer, std::size_t size)
{
    if (faults.readsBeforeFailure >= 0 && faults.reads++ >= faults.readsBeforeFailure) {
        errno = EIO;
        return -1;
    }
    // Small reads, so that a table of a few blocks takes many.
    return ::read(descriptor, buffer, std::min<std::size_t>(size, 4096));
}

int faultySync(int descriptor)
{
    if (faults.syncFails) {
        errno = EIO;
        return -1;
    }
    // Marks the call as made; what the real fsync returns goes to the caller.
    faults.synced = true;
    return ::fsync(descriptor);
}

int faultyRename(const char* from, const char* to)
{
    // The failure comes before the real rename, so the file already at `to` is not touched.
    if (faults.renameFails) {
        errno = EXDEV;
        return -1;
    }
    faults.renamedAfterSync = faults.synced;
    return ::rename(from, to);
}

FileCalls faultyCalls()
{
    // Starts from the real calls, so whatever is not replaced here still works on the disk.
    FileCalls calls = realFileCalls();
    calls.write = faultyWrite;
    calls.read = faultyRead;
    calls.sync = faultySync;
    calls.rename = faultyRename;
    return calls;
}

// A table whose index is several blocks of output long.
std::string bigTable()
{
    // The heading is 34 bytes and each row 41 to 44, about 219,000 bytes in all. At 4096 bytes a
    // read that is 54 reads, so a failure after 20 of them falls well inside the table.
    std::string table = "codice;titolo;pagina;numero;anno\r\n";
    for (int row = 0; row < 5000; ++row)
        table += "DIR;Yagi a 3 elementi numero " + std::to_string(row) + ";112;3;64\r\n";
    return table;
}

const std::string oldIndex = "DIR vecchio\r\n";

struct FaultCase {
    const char* name;
    // A whole `Faults`, so that a case starts with its own counters and flags as well as its own
    // failure.
    Faults faults;
    int errorNumber;
    std::string reason;
};

TEST(OutputFile, AFailingCallLeavesTheOldIndexAndNothingElse)
{
    TemporaryRoot root;
    root.writeFile("t.csv", bigTable());
    // The old index has to be there before the first case, because every case checks that it
    // survived.
    root.writeFile("FBB/BIN/TOVLA.DAT", oldIndex);
    std::string index = root.path + "/FBB/BIN/TOVLA.DAT";
    const FaultCase cases[] = {
        {"a write failing midway", Faults{.writesBeforeFailure = 2}, 25,
            "nella scrittura di " + index + ": No space left on device"},
        {"the sync failing", Faults{.syncFails = true}, 57, "nella scrittura di " + index + ": Input/output error"},
        {"the rename failing", Faults{.renameFails = true}, 57,
            "nel mettere al suo posto " + index + ": Invalid cross-device link"},
        {"the table's read failing midway", Faults{.readsBeforeFailure = 20}, 57,
            "nella lettura di " + root.path + "/t.csv: Input/output error"},
    };
    FileCalls calls = faultyCalls();
    for (const FaultCase& faultCase : cases) {
        // Replaces the counts and flags left by the case before. Without this a later case would
        // start with writes or reads already counted.
        faults = faultCase.faults;
        IndexRequest request;
        request.input = root.path + "/t.csv";
        request.output = index;
        try {
            buildIndex(request, calls);
            // Reached only when buildIndex returns. It records the failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << faultCase.name << ": no failure";
        } catch (const RunError& error) {
            EXPECT_EQ(faultCase.errorNumber, error.errorNumber) << faultCase.name;
            EXPECT_EQ(faultCase.reason, error.reason) << faultCase.name;
        }
        EXPECT_TRUE(sameBytes(oldIndex, readWholeFile(index))) << faultCase.name;
        // One entry is the index itself; a temporary file left in its directory would make it two.
        EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(root.path + "/FBB/BIN"),
                         std::filesystem::directory_iterator()))
            << faultCase.name;
    }

    // And with nothing failing, the index is on the disk before its name
    // points at it.
    faults = Faults{};
    IndexRequest request;
    request.input = root.path + "/t.csv";
    request.output = index;
    // The successful run comes last because it replaces the old index that the cases above compare
    // with.
    EXPECT_EQ(0, buildIndex(request, calls));
    EXPECT_TRUE(faults.renamedAfterSync);
    EXPECT_NE(oldIndex, readWholeFile(index));
}

TEST(OutputFile, AFailingWriteOfHeldOutputNamesWhereItIsHeld)
{
    TemporaryRoot root;
    root.writeFile("t.csv", bigTable());
    FileCalls calls = faultyCalls();
    // A limit of 0 makes the very first write fail.
    faults = Faults{.writesBeforeFailure = 0};
    IndexRequest request;
    // No output path is set in this request, so the expected reason names the holding directory
    // and not an index.
    request.input = root.path + "/t.csv";
    try {
        buildIndex(request, calls);
        ADD_FAILURE() << "no failure";
    } catch (const RunError& error) {
        EXPECT_EQ(25, error.errorNumber);
        EXPECT_EQ("nella scrittura di un file temporaneo in " + holdingDirectory() + ": No space left on device",
            error.reason);
    }
    // `faults` is shared by the whole test process, so the failure is switched off for whatever
    // runs next.
    faults = Faults{};
}

} // namespace
