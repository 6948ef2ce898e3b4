#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

/// The system calls through which tovla-index reads its table and writes the
/// file it makes. The tools pass the operating system's own; a test passes a
/// table in which one call fails, to see that the old file stays and nothing
/// is left behind.
struct FileCalls {
    int (*openForReading)(const char* path);
    ssize_t (*read)(int descriptor, void* buffer, std::size_t size);
    int (*makeTemporary)(char* pattern);
    ssize_t (*write)(int descriptor, const void* buffer, std::size_t size);
    int (*sync)(int descriptor);
    int (*giveOwner)(int descriptor, uid_t owner, gid_t group);
    int (*setMode)(int descriptor, mode_t mode);
    int (*close)(int descriptor);
    int (*rename)(const char* from, const char* to);
    int (*remove)(const char* path);
    int (*status)(const char* path, struct stat* status);
    int (*linkStatus)(const char* path, struct stat* status);
    int (*descriptorStatus)(int descriptor, struct stat* status);
};

/// The operating system's own calls.
FileCalls realFileCalls();

/// Reads up to `size` bytes through `calls.read`, again after an
/// interruption; yields what `read` yields.
ssize_t readSome(const FileCalls& calls, int descriptor, char* to, std::size_t size);
