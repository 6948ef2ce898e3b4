#include "session/line_input.h"

namespace {

// The telnet bytes that matter here, as RFC 854 numbers them.
constexpr unsigned char interpretAsCommand = 0xFF;
constexpr unsigned char subnegotiationEnd = 0xF0;
constexpr unsigned char subnegotiationBegin = 0xFA;
constexpr unsigned char firstOptionVerb = 0xFB; // WILL; WONT, DO and DONT follow

} // namespace

bool LineInput::take(char byte)
{
    if (ended) {
        size = 0;
        cut = false;
        ended = false;
    }
    // A CR ends the line at once, so that a node or a client sending a bare
    // CR is answered without waiting; the LF or NUL that may follow it
    // belongs to the same end.
    if (afterCarriageReturn) {
        afterCarriageReturn = false;
        if (byte == '\n' || byte == '\0')
            return false;
    }
    if (byte == '\r' || byte == '\n') {
        afterCarriageReturn = byte == '\r';
        ended = true;
        return true;
    }
    if (size < kept.size())
        kept[size++] = byte;
    else
        cut = true;
    return false;
}

bool TelnetInput::take(unsigned char byte, char& data)
{
    switch (state) {
    case State::Data:
        if (byte == interpretAsCommand) {
            state = State::Command;
            return false;
        }
        data = static_cast<char>(byte);
        return true;
    case State::Command:
        if (byte == interpretAsCommand) {
            state = State::Data;
            data = static_cast<char>(byte);
            return true;
        }
        if (byte == subnegotiationBegin)
            state = State::Subnegotiation;
        else if (byte >= firstOptionVerb)
            state = State::Option;
        else
            state = State::Data;
        return false;
    case State::Option:
        state = State::Data;
        return false;
    case State::Subnegotiation:
        if (byte == interpretAsCommand)
            state = State::SubnegotiationCommand;
        return false;
    case State::SubnegotiationCommand:
        state = byte == subnegotiationEnd ? State::Data : State::Subnegotiation;
        return false;
    }
    return false;
}

bool HostInput::take(unsigned char byte, char& data)
{
    switch (row.input) {
    case InputFilter::None:
        break;
    case InputFilter::Telnet:
        return telnet.take(byte, data);
    }
    data = static_cast<char>(byte);
    return true;
}
