#pragma once

#include <cstdint>
#include <string>

/// The one failure of a run. It is thrown where a failure is found and caught
/// only by the trap in the entry, which reads its number and ends the run.
struct RunError {
    int errorNumber = 0;
    /// Why, in words for the standard-error diagnostic, for example
    /// "nella lettura di /srv/FBB/BIN/TOVLA.DAT: Input/output error".
    std::string reason;
    /// Where the failing call returns to; only the fatal report shows it.
    std::uintptr_t address = 0;
};

/// Where the function that calls this returns to, the address a `RunError`
/// raised there carries.
[[gnu::always_inline]] inline std::uintptr_t callerAddress()
{
    return reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
}

/// What the program was doing when a system call failed; each kind of call
/// has its own row in the table that turns a system error into a number.
enum class FailedCall { OpenIndex, ReadIndex, CloseIndex, WriteOutput };

/// The `RunError` for `systemError` (an errno value) from `call`; `path` names
/// the file in the reason and is ignored for standard output.
RunError systemFailure(FailedCall call, int systemError, const std::string& path, std::uintptr_t address);
