#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Memory that ends where a kernel must stop: the page after it is mapped
// without access, so that a kernel that reads or writes one byte past the
// data it was given stops with a fault at once, in a release build as under
// a sanitizer, however harmless the bytes beyond would have been. The bytes
// just before the data are the test's to choose, so that one read before
// it changes the answer, and one write before it shows.

/// Pages of memory followed by one guard page, unmapped when it goes.
struct GuardedBytes {
    /// Room for at least `capacity` bytes before the guard.
    explicit GuardedBytes(std::size_t capacity);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    /// How many bytes before what `place` and `room` give are set.
    static constexpr std::size_t margin = 64;

    /// A copy of `bytes` whose last byte is the last one before the guard,
    /// with the `margin` bytes before it set to `before`.
    std::string_view place(std::string_view bytes, char before);
    /// Room for `count` bytes that end at the guard, filled with `fill`, as
    /// are the `margin` bytes before it.
    char* room(std::size_t count, char fill);
    /// Room for `count` words that end at the guard, each `fill`.
    std::uint64_t* words(std::size_t count, std::uint64_t fill);

    char* start;
    std::size_t size;
};
