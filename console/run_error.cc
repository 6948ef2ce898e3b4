#include "console/run_error.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// The numbers with a text of their own in the fatal report, the texts a
// board's users have always seen. Only these can reach the report: it tells
// a failure of the run's end, which is a device failure or a failing close.
// The numbers of the index's own rules (5, 53, 62, 76) and of memory (7, 14)
// have none. The old system also knew "Carta esaurita", 27, for a printer
// out of paper; no failure of this program is one, so it is not here.
struct ReportText {
    RunError::Number number;
    std::string_view text;
};

constexpr ReportText reportTexts[] = {
    {RunError::deviceTimeout, "Timeout di periferica"},
    {RunError::deviceFault, "Difetto di periferica"},
    {RunError::deviceInputOutput, "Errore di I/O su periferica"},
    {RunError::deviceUnavailable, "Periferica non disponibile"},
    {RunError::permissionDenied, "Permesso negato"},
    {RunError::diskNotReady, "Disco non pronto"},
    {RunError::diskMediaError, "Errore di supporto del disco"},
    {RunError::pathFileAccessError, "Errore di accesso al percorso di ricerca del file"},
};

// How a failing system call becomes a number. The first row that names the
// call and the system error applies; a row without system errors takes
// every one, and each call ends with such a row. The device failures come
// first and hold whatever the program was doing. The missing file and
// directory (53 and 76) are told apart from every other failure on standard
// output, so no device failure may ever lead to them.
enum Calls : unsigned {
    findingDirectory = 1u << static_cast<int>(FailedCall::FindDirectory),
    opening = 1u << static_cast<int>(FailedCall::OpenIndex),
    reading = 1u << static_cast<int>(FailedCall::ReadIndex),
    closing = 1u << static_cast<int>(FailedCall::CloseIndex),
    writingOutput = 1u << static_cast<int>(FailedCall::WriteOutput),
    writingFile = 1u << static_cast<int>(FailedCall::WriteFile) | 1u << static_cast<int>(FailedCall::ReplaceFile),
    writing = writingOutput | writingFile,
    anyCall = findingDirectory | opening | reading | closing | writing,
};

struct SystemErrorRow {
    unsigned calls;
    int systemErrors[4]; // 0 ends the list; an empty list takes every error
    RunError::Number number;
};

constexpr SystemErrorRow systemErrorRows[] = {
    {anyCall, {EIO}, RunError::deviceInputOutput},
    {anyCall, {ENXIO, ENODEV}, RunError::deviceUnavailable},
    {anyCall, {ENOMEDIUM}, RunError::diskNotReady},
    {anyCall, {EMEDIUMTYPE}, RunError::diskMediaError},
    {anyCall, {ETIMEDOUT}, RunError::deviceTimeout},

    // FBB or BIN cannot be looked at: whatever the reason, it is missing.
    {findingDirectory, {}, RunError::pathNotFound},

    {opening, {EACCES, EPERM, EISDIR}, RunError::pathFileAccessError},
    {opening | reading | closing, {ETXTBSY, EAGAIN}, RunError::permissionDenied},
    {opening, {ENOTDIR}, RunError::pathNotFound},
    // Above all ENOENT; also EMFILE, ENFILE, ENAMETOOLONG, ELOOP and the rest.
    {opening, {}, RunError::fileNotFound},
    {reading | closing, {}, RunError::pathFileAccessError},

    // The output takes no more: a closed pipe, a full disk, a file grown to
    // its limit.
    {writing, {EPIPE, ENOSPC, EDQUOT, EFBIG}, RunError::deviceFault},
    // Standard output is closed or open for reading only.
    {writingOutput, {EBADF}, RunError::deviceUnavailable},
    // A file the tools write where they may not, or in a folder that is not
    // there.
    {writingFile, {EACCES, EPERM, EROFS, EISDIR}, RunError::pathFileAccessError},
    {writingFile, {ENOENT, ENOTDIR}, RunError::pathNotFound},
    // A file that another program holds open, or runs, cannot be replaced:
    // the sharing conflict of a read.
    {writingFile, {ETXTBSY}, RunError::permissionDenied},
    {writing, {}, RunError::deviceInputOutput},
};

bool takes(const SystemErrorRow& row, FailedCall call, int systemError)
{
    if ((row.calls & (1u << static_cast<int>(call))) == 0)
        return false;
    if (row.systemErrors[0] == 0)
        return true;
    for (int listed : row.systemErrors) {
        if (listed == systemError)
            return true;
    }
    return false;
}

RunError::Number errorNumberFor(FailedCall call, int systemError)
{
    for (const SystemErrorRow& row : systemErrorRows) {
        if (takes(row, call, systemError))
            return row.number;
    }
    return RunError::deviceInputOutput; // not reached: every call has a last row
}

const char* doingWhat(FailedCall call)
{
    switch (call) {
    case FailedCall::FindDirectory:
    case FailedCall::OpenIndex:
        return "nell'apertura di ";
    case FailedCall::ReadIndex:
        return "nella lettura di ";
    case FailedCall::CloseIndex:
        return "nella chiusura di ";
    case FailedCall::WriteOutput:
        return "nella scrittura dello standard output";
    case FailedCall::WriteFile:
        return "nella scrittura di ";
    case FailedCall::ReplaceFile:
        return "nel mettere al suo posto ";
    }
    return "";
}

} // namespace

std::string_view reportTextOf(int errorNumber)
{
    for (const ReportText& row : reportTexts) {
        if (row.number == errorNumber)
            return row.text;
    }
    return "Errore non visualizzabile";
}

RunError systemFailure(FailedCall call, int systemError, const std::string& path, std::uintptr_t address)
{
    std::string_view subject = call == FailedCall::WriteOutput ? std::string_view() : std::string_view(path);
    std::string_view message = std::strerror(systemError);
    std::string reason;
    reason.reserve(64 + subject.size() + message.size());
    reason.append(doingWhat(call)).append(subject).append(": ").append(message);
    return RunError{errorNumberFor(call, systemError), std::move(reason), address};
}
