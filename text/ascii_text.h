#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// `byte` upper-cased when it is one of the letters a to z; every other byte
/// as it is, since nothing in the program knows a character set.
constexpr char upperAscii(char byte)
{
    return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

/// Whether `byte` is a control byte: 00 to 1F, and 7F.
constexpr bool isControlByte(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F;
}

/// Whether `left` and `right` hold the same bytes, letters a to z taken
/// without regard to case.
bool sameIgnoringCase(std::string_view left, std::string_view right);

/// Writes the two upper-case hexadecimal digits of `byte` to `to`.
void writeHexDigits(unsigned char byte, char* to);
/// The two upper-case hexadecimal digits of `byte`, as the messages show it.
std::string hexDigits(unsigned char byte);

/// The most bytes `writeVisibleText` makes of one byte.
inline constexpr std::size_t longestVisibleByte = 4;

/// Which bytes a text made visible shows by their value.
using ShownByValue = bool (*)(unsigned char byte);

/// Writes `text` to `to`, which has room for `room` bytes, with each byte
/// that `shown` names (the control bytes 00 to 1F and 7F unless told) as a
/// backslash, an x and its two hexadecimal digits, so that outside text in
/// a line of standard error stays on that line and shows what it holds;
/// yields the bytes written. What does not fit is left out, a byte's whole
/// form or none of it.
std::size_t writeVisibleText(std::string_view text, char* to, std::size_t room, ShownByValue shown = isControlByte);
/// The same, as a string.
std::string visibleText(std::string_view text, ShownByValue shown = isControlByte);
