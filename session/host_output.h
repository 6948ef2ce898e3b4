#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

/// The program that holds the other end of the connection, whose rules the
/// bytes sent must follow.
enum class Host {
    /// A LinBPQ node's application port: the node acts on 0xFF, BS and DEL.
    Bpq,
    /// ax25d: an AX.25 connection, whose lines end with CR alone.
    Ax25,
    /// A bare telnet client, for which 0xFF opens a command.
    Telnet,
};

/// The host that `name` (bpq, ax25 or telnet) names, if it names one.
std::optional<Host> hostNamed(std::string_view name);
/// The name of `host`, as --host takes it.
std::string_view nameOf(Host host);

/// The most bytes that `HostOutput::convert` makes of one byte.
inline constexpr std::size_t longestConvertedByte = 2;

/// The bytes that tovla and the session write, turned into those that the
/// host passes on to the user unchanged. Every byte not named here goes out
/// as it is.
struct HostOutput {
    explicit HostOutput(Host host) : host(host) {}

    /// Writes what `bytes` become to `to`, which has room for
    /// `longestConvertedByte` bytes for each of them; yields the bytes
    /// written. A CR LF split between two calls is still seen as one.
    std::size_t convert(std::string_view bytes, char* to);

    const Host host;

private:
    bool afterCarriageReturn = false;
};
