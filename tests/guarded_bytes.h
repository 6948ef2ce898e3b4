#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Memory that ends where a kernel must stop: the page after it is mapped
// without access, so that a kernel that reads or writes one byte past the
// data it was given stops with a fault at once, in a release build as under
// a sanitizer, however harmless the bytes beyond would have been.

/// Pages of memory followed by one guard page, unmapped when it goes.
struct GuardedBytes {
    /// Room for at least `capacity` bytes before the guard.
    explicit GuardedBytes(std::size_t capacity);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    /// A copy of `bytes` whose last byte is the last one before the guard.
    std::string_view place(std::string_view bytes);
    /// Room for `count` bytes that end at the guard, filled with `fill`.
    char* room(std::size_t count, char fill);
    /// Room for `count` words that end at the guard, each `fill`.
    std::uint64_t* words(std::size_t count, std::uint64_t fill);

    char* start;
    std::size_t size;
};
