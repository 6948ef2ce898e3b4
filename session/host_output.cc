#include "session/host_output.h"

#include <string_view>

namespace {

struct HostName {
    Host host;
    std::string_view name;
};

constexpr HostName hostNames[] = {{Host::Bpq, "bpq"}, {Host::Ax25, "ax25"}, {Host::Telnet, "telnet"}};

// The node reads 0xFF as the start of a command of its own and loses what
// follows; BS and DEL make it delete the byte before. Each is a character
// in code page 437, in which the index is written (0xFF is the no-break
// space, 0x08 and 0x7F small pictures), so each goes out as a blank, which
// keeps the columns of the listing where they were.
bool nodeActsOn(unsigned char byte)
{
    return byte == 0xFF || byte == 0x08 || byte == 0x7F;
}

} // namespace

std::optional<Host> hostNamed(std::string_view name)
{
    for (const HostName& entry : hostNames) {
        if (entry.name == name)
            return entry.host;
    }
    return std::nullopt;
}

std::string_view nameOf(Host host)
{
    for (const HostName& entry : hostNames) {
        if (entry.host == host)
            return entry.name;
    }
    return "?";
}

std::size_t HostOutput::convert(std::string_view bytes, char* to)
{
    char* out = to;
    for (char byte : bytes) {
        unsigned char value = static_cast<unsigned char>(byte);
        switch (host) {
        case Host::Bpq:
            *out++ = nodeActsOn(value) ? ' ' : byte;
            break;
        case Host::Ax25:
            // On AX.25 a line ends with CR alone: the LF of a CR LF goes.
            if (!(byte == '\n' && afterCarriageReturn))
                *out++ = byte;
            afterCarriageReturn = byte == '\r';
            break;
        case Host::Telnet:
            // Telnet's data byte 0xFF is sent twice, as its escape.
            *out++ = byte;
            if (value == 0xFF)
                *out++ = byte;
            break;
        }
    }
    return static_cast<std::size_t>(out - to);
}
