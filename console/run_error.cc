#include "console/run_error.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

// How a failing system call becomes the number a board's users have always
// seen. The device failures come first and hold for every call, whatever
// the program was doing:
//
//   errno                      number  meaning
//   EIO                         57     input/output error on the device
//   ENXIO, ENODEV               68     the device is not there
//   ENOMEDIUM                   71     no disk in the drive
//   EMEDIUMTYPE                 72     a disk the drive cannot read
//   ETIMEDOUT                   24     the device did not answer in time
//
// Then each kind of call has its own rows:
//
//   opening the index           75     EACCES, EPERM, EISDIR: access refused
//                               70     ETXTBSY, EAGAIN: a lock or sharing conflict
//                               76     ENOTDIR: a directory of the path is missing
//                               53     everything else: ENOENT, EMFILE, ENFILE, ...
//   reading or closing it       70     ETXTBSY, EAGAIN
//                               75     everything else
//   writing standard output     25     EPIPE, ENOSPC, EDQUOT, EFBIG: write fault,
//                                      the output takes no more (closed pipe, full disk)
//                               68     EBADF: standard output is closed or read-only
//                               57     everything else
//
// The missing file and directory (53 and 76) are the only numbers that the
// trap tells on standard output, so no device failure may ever map to them.
int deviceErrorNumber(int systemError)
{
    switch (systemError) {
    case EIO:
        return 57;
    case ENXIO:
    case ENODEV:
        return 68;
    case ENOMEDIUM:
        return 71;
    case EMEDIUMTYPE:
        return 72;
    case ETIMEDOUT:
        return 24;
    default:
        return 0;
    }
}

int errorNumberFor(FailedCall call, int systemError)
{
    if (int device = deviceErrorNumber(systemError))
        return device;
    switch (call) {
    case FailedCall::OpenIndex:
        switch (systemError) {
        case EACCES:
        case EPERM:
        case EISDIR:
            return 75;
        case ETXTBSY:
        case EAGAIN:
            return 70;
        case ENOTDIR:
            return 76;
        default:
            return 53;
        }
    case FailedCall::ReadIndex:
    case FailedCall::CloseIndex:
        return systemError == EAGAIN || systemError == ETXTBSY ? 70 : 75;
    case FailedCall::WriteOutput:
        switch (systemError) {
        case EPIPE:
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return 25;
        case EBADF:
            return 68;
        default:
            return 57;
        }
    }
    return 57;
}

const char* doingWhat(FailedCall call)
{
    switch (call) {
    case FailedCall::OpenIndex:
        return "nell'apertura di ";
    case FailedCall::ReadIndex:
        return "nella lettura di ";
    case FailedCall::CloseIndex:
        return "nella chiusura di ";
    case FailedCall::WriteOutput:
        return "nella scrittura dello standard output";
    }
    return "";
}

} // namespace

RunError systemFailure(FailedCall call, int systemError, const std::string& path, std::uintptr_t address)
{
    std::string_view subject = call == FailedCall::WriteOutput ? std::string_view() : std::string_view(path);
    std::string_view message = std::strerror(systemError);
    std::string reason;
    reason.reserve(64 + subject.size() + message.size());
    reason.append(doingWhat(call)).append(subject).append(": ").append(message);
    return RunError{errorNumberFor(call, systemError), std::move(reason), address};
}
