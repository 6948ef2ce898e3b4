// The numbers a run ends with, written out here by hand: every system error
// the program knows by name, for every kind of call, and the report text of
// every number. A row dropped from the program's table, or a number changed
// in it, shows as a difference.

#include "console/run_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>

namespace {

struct NumberCase {
    FailedCall call;
    int systemError;
    int errorNumber;
};

// Crossed with the device failures below, this gives 7 times 6, or 42 checks. A kind of call added
// to `FailedCall` must be added here too, or its device failures go unchecked.
constexpr FailedCall everyCall[] = {FailedCall::FindDirectory, FailedCall::OpenIndex, FailedCall::ReadIndex,
    FailedCall::CloseIndex, FailedCall::WriteOutput, FailedCall::WriteFile, FailedCall::ReplaceFile};

// The device failures hold whatever the program was doing.
constexpr std::pair<int, int> deviceFailures[] = {
    {EIO, 57},
    {ENXIO, 68},
    {ENODEV, 68},
    {ENOMEDIUM, 71},
    {EMEDIUMTYPE, 72},
    {ETIMEDOUT, 24},
};

// Here the number depends on the call as well as on the error. ENOENT gives 76 when finding the
// directory or writing a file but 53 when opening the index, and EBADF gives 75 on a read, 68 on
// standard output and 57 on a file. The device failures have no rows of their own because they are
// checked for every call.
const NumberCase numberCases[] = {
    {FailedCall::FindDirectory, ENOENT, 76},
    {FailedCall::FindDirectory, ENOTDIR, 76},
    {FailedCall::FindDirectory, ENAMETOOLONG, 76},
    {FailedCall::FindDirectory, ELOOP, 76},
    {FailedCall::FindDirectory, EAGAIN, 76},

    {FailedCall::OpenIndex, EACCES, 75},
    {FailedCall::OpenIndex, EPERM, 75},
    {FailedCall::OpenIndex, EISDIR, 75},
    {FailedCall::OpenIndex, ETXTBSY, 70},
    {FailedCall::OpenIndex, EAGAIN, 70},
    {FailedCall::OpenIndex, ENOTDIR, 76},
    {FailedCall::OpenIndex, ENOENT, 53},
    {FailedCall::OpenIndex, EMFILE, 53},
    {FailedCall::OpenIndex, ENFILE, 53},
    {FailedCall::OpenIndex, ENAMETOOLONG, 53},
    {FailedCall::OpenIndex, ELOOP, 53},
    {FailedCall::OpenIndex, EPIPE, 53},

    {FailedCall::ReadIndex, ETXTBSY, 70},
    {FailedCall::ReadIndex, EAGAIN, 70},
    {FailedCall::ReadIndex, EINVAL, 75},
    {FailedCall::ReadIndex, EACCES, 75},
    {FailedCall::ReadIndex, EBADF, 75},
    {FailedCall::CloseIndex, ETXTBSY, 70},
    {FailedCall::CloseIndex, EAGAIN, 70},
    {FailedCall::CloseIndex, ENOSPC, 75},
    {FailedCall::CloseIndex, EBADF, 75},

    {FailedCall::WriteOutput, EPIPE, 25},
    {FailedCall::WriteOutput, ENOSPC, 25},
    {FailedCall::WriteOutput, EDQUOT, 25},
    {FailedCall::WriteOutput, EFBIG, 25},
    {FailedCall::WriteOutput, EBADF, 68},
    {FailedCall::WriteOutput, EINVAL, 57},
    {FailedCall::WriteOutput, EAGAIN, 57},
    {FailedCall::WriteOutput, EACCES, 57},

    {FailedCall::WriteFile, ENOSPC, 25},
    {FailedCall::WriteFile, EFBIG, 25},
    {FailedCall::WriteFile, EACCES, 75},
    {FailedCall::WriteFile, EROFS, 75},
    {FailedCall::WriteFile, ENOENT, 76},
    {FailedCall::WriteFile, EBADF, 57},
    {FailedCall::ReplaceFile, EXDEV, 57},
    {FailedCall::ReplaceFile, EPERM, 75},
    {FailedCall::ReplaceFile, ETXTBSY, 70},
};

int numberFor(FailedCall call, int systemError)
{
    // The path and the last argument are fixed, because only the number is looked at here; the
    // reason has its own test.
    return systemFailure(call, systemError, "/x", 0).errorNumber;
}

TEST(RunError, EverySystemErrorGetsItsNumber)
{
    // An error in deviceFailures must win over the rules of each call: EIO is 57 even for
    // OpenIndex, where other errors give 53, 70, 75 or 76.
    for (FailedCall call : everyCall) {
        for (auto [systemError, errorNumber] : deviceFailures) {
            EXPECT_EQ(errorNumber, numberFor(call, systemError))
                << "call " << static_cast<int>(call) << ", errno " << systemError;
        }
    }
    for (const NumberCase& numberCase : numberCases) {
        // The message prints the call as its integer value, which has to be looked up in
        // `FailedCall` when a row fails.
        EXPECT_EQ(numberCase.errorNumber, numberFor(numberCase.call, numberCase.systemError))
            << "call " << static_cast<int>(numberCase.call) << ", errno " << numberCase.systemError;
    }
}

TEST(RunError, ReasonNamesTheCallThePathAndTheSystemsWords)
{
    // The part after the colon is the system's own wording for the error, so these expectations
    // depend on the C library and on its messages being in English. Finding the directory and
    // opening the index share the same Italian phrase; only the path tells them apart.
    EXPECT_EQ("nell'apertura di /srv/FBB: No such file or directory",
        systemFailure(FailedCall::FindDirectory, ENOENT, "/srv/FBB", 0).reason);
    EXPECT_EQ("nell'apertura di /srv/T: Too many open files",
        systemFailure(FailedCall::OpenIndex, EMFILE, "/srv/T", 0).reason);
    EXPECT_EQ("nella lettura di /srv/T: Input/output error",
        systemFailure(FailedCall::ReadIndex, EIO, "/srv/T", 0).reason);
    EXPECT_EQ("nella chiusura di /srv/T: Bad file descriptor",
        systemFailure(FailedCall::CloseIndex, EBADF, "/srv/T", 0).reason);
    // The path is passed here as well, but the reason must name standard output instead of it.
    EXPECT_EQ("nella scrittura dello standard output: Broken pipe",
        systemFailure(FailedCall::WriteOutput, EPIPE, "/srv/T", 0).reason);
    EXPECT_EQ("nella scrittura di /srv/T: No space left on device",
        systemFailure(FailedCall::WriteFile, ENOSPC, "/srv/T", 0).reason);
    // The path named is the one being replaced, as the caller gave it.
    EXPECT_EQ("nel mettere al suo posto /srv/T: Invalid cross-device link",
        systemFailure(FailedCall::ReplaceFile, EXDEV, "/srv/T", 0).reason);
}

TEST(RunError, EveryNumberHasItsReportText)
{
    // Having a number does not mean having a text: 53 and 76 do come out of systemFailure in the
    // table above, yet they get the same fallback text as 0.
    const std::pair<int, std::string> reportTexts[] = {
        {24, "Timeout di periferica"},
        {25, "Difetto di periferica"},
        {57, "Errore di I/O su periferica"},
        {68, "Periferica non disponibile"},
        {70, "Permesso negato"},
        {71, "Disco non pronto"},
        {72, "Errore di supporto del disco"},
        {75, "Errore di accesso al percorso di ricerca del file"},
        // Numbers that never reach the report, and one nothing raises.
        {5, "Errore non visualizzabile"},
        {7, "Errore non visualizzabile"},
        {14, "Errore non visualizzabile"},
        {27, "Errore non visualizzabile"},
        {53, "Errore non visualizzabile"},
        {62, "Errore non visualizzabile"},
        {76, "Errore non visualizzabile"},
        {0, "Errore non visualizzabile"},
    };
    for (const auto& [errorNumber, text] : reportTexts)
        EXPECT_EQ(text, reportTextOf(errorNumber)) << "number " << errorNumber;
}

} // namespace
