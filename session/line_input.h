#pragma once

#include "session/host_table.h"
#include "session/session_words.h"

#include <array>
#include <cstddef>
#include <string_view>

/// The user's lines, put together from the bytes of the connection as they
/// come, in constant memory. A line ends at CR, LF, CR LF or CR NUL, as the
/// nodes and the telnet clients send them; a line longer than
/// `longestRequest` bytes keeps its first `longestRequest` and loses the
/// rest up to its end.
struct LineInput {
    /// Takes one byte; yields true when it ended a line, which `line` and
    /// `wasCut` then tell until the next byte is taken.
    bool take(char byte);

    /// The line that the last byte taken ended, without its end.
    std::string_view line() const { return {kept.data(), size}; }
    /// Whether that line was longer than what `line` holds.
    bool wasCut() const { return cut; }

private:
    std::array<char, longestRequest> kept{};
    std::size_t size = 0;
    bool cut = false;
    bool ended = false;
    bool afterCarriageReturn = false;
};

/// The telnet commands of a client taken out of its bytes: IAC IAC is one
/// data byte 0xFF, the option offers (IAC WILL, WONT, DO, DONT and their
/// option) and the subnegotiations (IAC SB up to IAC SE) are dropped, as
/// is every other IAC with the byte after it. The state lives across
/// reads, so a command split between two of them is still taken out.
struct TelnetInput {
    /// Takes one byte from the client; yields true when it is data, which
    /// is then in `data`.
    bool take(unsigned char byte, char& data);

private:
    enum class State { Data, Command, Option, Subnegotiation, SubnegotiationCommand };
    State state = State::Data;
};

/// The user's bytes as a host sends them, with what the host's input
/// filter takes out of them taken out.
struct HostInput {
    explicit HostInput(const HostRow& row) : row(row) {}

    /// Takes one byte from the host; yields true when it is the user's,
    /// which is then in `data`.
    bool take(unsigned char byte, char& data);

    const HostRow& row;

private:
    TelnetInput telnet{};
};
