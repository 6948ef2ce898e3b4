#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

/// The program that holds the other end of the connection, whose rules the
/// bytes sent must follow and whose bytes the session reads.
enum class Host {
    Bpq,
    Ax25,
    Telnet,
};

/// What the host does to the bytes it is sent, beside the line ends.
enum class ByteRule {
    /// Every byte reaches the user as it is.
    AsTheyAre,
    /// A LinBPQ node reads 0xFF as the start of a command of its own and
    /// loses what follows, and BS and DEL make it delete the byte before:
    /// each is a character in code page 437, in which the index is written
    /// (0xFF the no-break space, 0x08 and 0x7F small pictures), so each goes
    /// out as a blank, which keeps the listing's columns where they were.
    NodeBytesAsBlanks,
    /// A telnet client reads 0xFF as the start of a command: the data byte
    /// 0xFF is sent twice, as its escape.
    TelnetEscape,
};

/// How the host ends a line that goes to the user.
enum class LineEnd {
    /// CR LF, as tovla writes it.
    CarriageReturnLineFeed,
    /// CR alone, as a line ends on AX.25: the LF of a CR LF goes.
    CarriageReturn,
};

/// What the session takes out of the host's bytes before it cuts them into
/// lines.
enum class InputFilter {
    /// Nothing: every byte is the user's.
    None,
    /// The telnet commands of a bare client.
    Telnet,
};

/// One host: the name --host takes, its rules, and what the help and the
/// manual say of it.
struct HostRow {
    Host host;
    std::string_view name;
    ByteRule bytes;
    LineEnd lineEnd;
    InputFilter input;
    std::string_view description;
};

/// The hosts, in the order the help lists them, bpq first as the default; a
/// new host is one more row.
inline constexpr auto HostTable = std::to_array<HostRow>({
    {Host::Bpq, "bpq", ByteRule::NodeBytesAsBlanks, LineEnd::CarriageReturnLineFeed, InputFilter::None,
        "porta di applicazione di un nodo LinBPQ"},
    {Host::Ax25, "ax25", ByteRule::AsTheyAre, LineEnd::CarriageReturn, InputFilter::None,
        "collegamento AX.25 di ax25d"},
    {Host::Telnet, "telnet", ByteRule::TelnetEscape, LineEnd::CarriageReturnLineFeed, InputFilter::Telnet,
        "client telnet"},
});

/// The row of `host`.
const HostRow& rowOf(Host host);
/// The host that `name` names, if it names one.
std::optional<Host> hostNamed(std::string_view name);
/// The name of `host`, as --host takes it.
std::string_view nameOf(Host host);
/// The hosts' names in the table's order, each after the one before with
/// `separator`, the last with `lastSeparator`: ", " and " o " give "bpq,
/// ax25 o telnet", "|" and "|" give "bpq|ax25|telnet".
std::string hostNames(std::string_view separator, std::string_view lastSeparator);
