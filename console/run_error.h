#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The one failure of a run. It is thrown where a failure is found and caught
/// only by the trap in the entry, which reads its number and ends the run.
struct RunError {
    /// Every number a run can end with, named for what it means. The table
    /// in run_error.cc gives each its text in the fatal report and lists the
    /// system errors that lead to it.
    enum Number : int {
        /// A line of the index of 32,767 bytes or more.
        lineTooLong = 5,
        /// No memory for the output buffer or for the reader's buffers.
        outOfBufferMemory = 7,
        /// Memory ran out anywhere else, in some allocation of a string.
        outOfStringSpace = 14,
        deviceTimeout = 24,
        /// The output takes no more: a closed pipe, a full disk, a file limit.
        deviceFault = 25,
        /// The index cannot be opened, above all because it is not there.
        fileNotFound = 53,
        deviceInputOutput = 57,
        /// A line asked for after the end of the data; the listing never does.
        inputPastEnd = 62,
        deviceUnavailable = 68,
        /// The index is busy or locked.
        permissionDenied = 70,
        diskNotReady = 71,
        diskMediaError = 72,
        /// Access to the index refused, or no regular file, or a failing read.
        pathFileAccessError = 75,
        /// FBB or BIN is missing or no directory.
        pathNotFound = 76,
    };

    Number errorNumber{};
    /// Why, in words for the standard-error diagnostic, for example
    /// "nella lettura di /srv/FBB/BIN/TOVLA.DAT: Input/output error".
    std::string reason;
    /// Where the failing call returns to; only the fatal report shows it.
    std::uintptr_t address = 0;
};

/// The text the fatal report gives for `errorNumber`: "Errore non
/// visualizzabile" for a number without a text of its own.
std::string_view reportTextOf(int errorNumber);

/// Where the function that calls this returns to, the address a `RunError`
/// raised there carries.
[[gnu::always_inline]] inline std::uintptr_t callerAddress()
{
    return reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
}

/// What the program was doing when a system call failed; the table that
/// turns a system error into a number has rows for each. Only the sysop's
/// tools write a file of their own (`WriteFile`) and rename it over the old
/// one (`ReplaceFile`).
enum class FailedCall { FindDirectory, OpenIndex, ReadIndex, CloseIndex, WriteOutput, WriteFile, ReplaceFile };

/// The `RunError` for `systemError` (an errno value) from `call`; `path` names
/// the file or directory in the reason and is ignored for standard output.
RunError systemFailure(FailedCall call, int systemError, const std::string& path, std::uintptr_t address);
