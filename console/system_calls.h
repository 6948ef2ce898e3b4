#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>

/// The system calls through which the program opens, reads and closes the
/// index file, reads the directories it looks the index up in, writes standard output and standard error, and takes memory
/// for its buffers. The program itself never changes this table; tests
/// replace entries to make a call fail or to serve bytes from memory, and put
/// the real calls back afterwards. A replaced `allocate` hands out memory of
/// `std::malloc` or nothing.
struct SystemCalls {
    int (*open)(const char* path, int flags);
    ssize_t (*read)(int descriptor, void* buffer, std::size_t size);
    ssize_t (*write)(int descriptor, const void* buffer, std::size_t size);
    int (*close)(int descriptor);
    void* (*allocate)(std::size_t size);
    dirent* (*readDirectory)(DIR* listing);
};

extern SystemCalls systemCalls;

/// The table as the program starts with it: the operating system's own calls.
SystemCalls realSystemCalls();

/// Gives memory that `systemCalls.allocate` handed out back to the system.
struct ReleaseMemory {
    void operator()(char* memory) const;
};

/// A buffer of the program's own, released when it goes out of scope.
using Buffer = std::unique_ptr<char[], ReleaseMemory>;

/// A buffer of `size` bytes, or an empty one when the system has no memory.
Buffer allocateBuffer(std::size_t size);

/// Writes the `size` bytes at `bytes` to `descriptor` through
/// `systemCalls.write`, going on after a short write, an interruption and an
/// output that would block; yields 0, or the system error of the write that
/// failed. A write that takes nothing and reports nothing ends it with 0:
/// asked again, such a device would be asked for ever, and the bytes it
/// refused are lost, as in any short write.
int writeAll(int descriptor, const char* bytes, std::size_t size);

/// Readies the process for a run, before anything else: a reader that goes
/// away, or a file grown to its size limit, fails the write instead of
/// ending the process; on Windows, moreover, a failing device answers the
/// call with an error instead of asking the user in a dialog box, and
/// standard input, output and error carry their bytes unchanged.
void prepareProcess();

/// The program's arguments in UTF-8, for the names of files: on a POSIX
/// system the ones given; on Windows the wide-char command line converted,
/// so that a name in any letters reaches the wide-char calls whole. They
/// last to the end of the run.
char** argumentsInUtf8(int& argumentCount, char** given);
