#pragma once

#include "session/host_table.h"

#include <cstddef>
#include <string_view>

/// The most bytes that `HostOutput::convert` makes of one byte.
inline constexpr std::size_t longestConvertedByte = 2;

/// The bytes that tovla and the session write, turned by a host's rules
/// into those that the host passes on to the user unchanged. Every byte
/// its rules do not name goes out as it is.
struct HostOutput {
    explicit HostOutput(const HostRow& row) : row(row) {}

    /// Writes what `bytes` become to `to`, which has room for
    /// `longestConvertedByte` bytes for each of them; yields the bytes
    /// written. A CR LF split between two calls is still seen as one.
    std::size_t convert(std::string_view bytes, char* to);

    const HostRow& row;

private:
    bool afterCarriageReturn = false;
};
