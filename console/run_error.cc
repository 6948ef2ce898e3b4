#include "console/run_error.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

// The numbers a board's users have always seen for these failures:
//   53  the index file cannot be opened (missing, no free descriptor, ...)
//   75  access to the index refused, or reading or closing it failed
//   70  the same, when the system reports a lock or sharing conflict
//   25  write fault: standard output takes no more (closed pipe, disk full)
//   57  an input/output error on the output device
//   68  standard output is no usable device (closed or not open for writing)
int errorNumberFor(FailedCall call, int systemError)
{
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
        case EIO:
            return 57;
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
