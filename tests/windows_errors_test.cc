// The Windows errors as the error table numbers them: each through the name
// the Windows units give it, then the row of its call.

#include "console/run_error.h"
#include "console/windows_calls.h"

#include <gtest/gtest.h>

#include <windows.h>
#undef ReplaceFile

namespace {

struct WindowsCase {
    DWORD windowsError;
    FailedCall call;
    int errorNumber;
};

const WindowsCase windowsCases[] = {
    // Another program holds the index without sharing it, or locks it.
    {ERROR_SHARING_VIOLATION, FailedCall::OpenIndex, 70},
    {ERROR_LOCK_VIOLATION, FailedCall::ReadIndex, 70},
    {ERROR_SHARING_VIOLATION, FailedCall::CloseIndex, 70},
    {ERROR_SHARING_VIOLATION, FailedCall::ReplaceFile, 70},
    {ERROR_ACCESS_DENIED, FailedCall::OpenIndex, 75},
    {ERROR_ACCESS_DENIED, FailedCall::ReadIndex, 75},
    {ERROR_FILE_NOT_FOUND, FailedCall::OpenIndex, 53},
    {ERROR_PATH_NOT_FOUND, FailedCall::OpenIndex, 76},
    {ERROR_FILE_NOT_FOUND, FailedCall::FindDirectory, 76},
    {ERROR_PATH_NOT_FOUND, FailedCall::FindDirectory, 76},
    {ERROR_INVALID_NAME, FailedCall::OpenIndex, 53},
    {ERROR_TOO_MANY_OPEN_FILES, FailedCall::OpenIndex, 53},
    // Any other failure to open: the index cannot be found.
    {ERROR_INVALID_PARAMETER, FailedCall::OpenIndex, 53},
    {ERROR_INVALID_PARAMETER, FailedCall::ReadIndex, 75},
    // The device failures, the same whatever the program was doing.
    {ERROR_NOT_READY, FailedCall::FindDirectory, 71},
    {ERROR_NOT_READY, FailedCall::OpenIndex, 71},
    {ERROR_NOT_READY, FailedCall::ReadIndex, 71},
    {ERROR_NOT_DOS_DISK, FailedCall::OpenIndex, 72},
    {ERROR_WRONG_DISK, FailedCall::ReadIndex, 72},
    {ERROR_BAD_UNIT, FailedCall::OpenIndex, 68},
    {ERROR_DEV_NOT_EXIST, FailedCall::ReadIndex, 68},
    {ERROR_CRC, FailedCall::ReadIndex, 57},
    {ERROR_SECTOR_NOT_FOUND, FailedCall::ReadIndex, 57},
    {ERROR_GEN_FAILURE, FailedCall::OpenIndex, 57},
    {ERROR_READ_FAULT, FailedCall::CloseIndex, 57},
    {ERROR_SEM_TIMEOUT, FailedCall::ReadIndex, 24},
    // Standard output and the files the tools write.
    {ERROR_BROKEN_PIPE, FailedCall::WriteOutput, 25},
    {ERROR_NO_DATA, FailedCall::WriteOutput, 25},
    {ERROR_DISK_FULL, FailedCall::WriteOutput, 25},
    {ERROR_HANDLE_DISK_FULL, FailedCall::WriteFile, 25},
    {ERROR_INVALID_HANDLE, FailedCall::WriteOutput, 68},
    {ERROR_WRITE_PROTECT, FailedCall::WriteFile, 75},
    {ERROR_ACCESS_DENIED, FailedCall::ReplaceFile, 75},
    {ERROR_PATH_NOT_FOUND, FailedCall::WriteFile, 76},
    {ERROR_WRITE_FAULT, FailedCall::WriteFile, 57},
};

TEST(WindowsErrors, EachGetsTheNumberOfItsRow)
{
    for (const WindowsCase& windowsCase : windowsCases) {
        RunError error = systemFailure(windowsCase.call, posixErrorOf(windowsCase.windowsError), "C:\\x", 0);
        EXPECT_EQ(windowsCase.errorNumber, error.errorNumber)
            << "Windows error " << windowsCase.windowsError << ", call " << static_cast<int>(windowsCase.call);
    }
}

} // namespace
