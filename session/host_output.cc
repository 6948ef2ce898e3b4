/*
 * Finds the HostTable row for a host or a name, and rewrites outgoing bytes by the row a
 * HostOutput holds, the line-end rule first and the byte rule after it.
 */
#include "session/host_output.h"

#include <string>
#include <string_view>

namespace {

bool nodeActsOn(unsigned char byte)
{
    return byte == 0xFF || byte == 0x08 || byte == 0x7F;
}

} // namespace

const HostRow& rowOf(Host host)
{
    for (const HostRow& row : HostTable) {
        if (row.host == host)
            return row;
    }
    // A value without a row gets the first one, so the reference returned is valid whatever comes
    // in.
    return HostTable.front();
}

std::optional<Host> hostNamed(std::string_view name)
{
    for (const HostRow& row : HostTable) {
        if (row.name == name)
            return row.host;
    }
    return std::nullopt;
}

std::string_view nameOf(Host host)
{
    return rowOf(host).name;
}

std::string hostNames(std::string_view separator, std::string_view lastSeparator)
{
    std::string names;
    for (const HostRow& row : HostTable) {
        // The last row is told by its address in the table; the first name gets no separator.
        if (!names.empty())
            names += &row == &HostTable.back() ? lastSeparator : separator;
        names += row.name;
    }
    return names;
}

std::size_t HostOutput::convert(std::string_view bytes, char* to)
{
    char* out = to;
    for (char byte : bytes) {
        // Reads the flag before the next line overwrites it: under CarriageReturn "a\r\nb" becomes
        // "a\rb", while an LF without a CR before it stays.
        bool lineFeedOfLineEnd = byte == '\n' && afterCarriageReturn;
        afterCarriageReturn = byte == '\r';
        if (lineFeedOfLineEnd && row.lineEnd == LineEnd::CarriageReturn)
            continue;
        // Where char is signed, 0xFF would be -1 and match no comparison with 0xFF.
        unsigned char value = static_cast<unsigned char>(byte);
        switch (row.bytes) {
        case ByteRule::AsTheyAre:
            *out++ = byte;
            break;
        case ByteRule::NodeBytesAsBlanks:
            *out++ = nodeActsOn(value) ? ' ' : byte;
            break;
        case ByteRule::TelnetEscape:
            *out++ = byte;
            if (value == 0xFF)
                *out++ = byte;
            break;
        }
    }
    return static_cast<std::size_t>(out - to);
}
