#pragma once

#include <sys/types.h>

#include <cstddef>

/// The system calls through which the program opens, reads and closes the
/// index file and writes standard output. The program itself never changes
/// this table; tests replace entries to make a call fail or to serve bytes
/// from memory, and put the real calls back afterwards.
struct SystemCalls {
    int (*open)(const char* path, int flags);
    ssize_t (*read)(int descriptor, void* buffer, std::size_t size);
    ssize_t (*write)(int descriptor, const void* buffer, std::size_t size);
    int (*close)(int descriptor);
};

extern SystemCalls systemCalls;

/// The table as the program starts with it: the operating system's own calls.
SystemCalls realSystemCalls();
