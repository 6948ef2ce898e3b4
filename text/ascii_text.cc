/*
 * Compares texts without regard to the case of ASCII letters and turns chosen bytes into a visible
 * hexadecimal form. visibleText makes a string large enough for the worst case, has
 * writeVisibleText fill it, and cuts it to the size that returns.
 */
#include "text/ascii_text.h"

bool sameIgnoringCase(std::string_view left, std::string_view right)
{
    if (left.size() != right.size())
        return false;
    for (std::size_t index = 0; index < left.size(); ++index) {
        if (upperAscii(left[index]) != upperAscii(right[index]))
            return false;
    }
    return true;
}

void writeHexDigits(unsigned char byte, char* to)
{
    constexpr std::string_view digits = "0123456789ABCDEF";
    // The high half comes first: 1B gives "1", then "B".
    to[0] = digits[byte >> 4];
    to[1] = digits[byte & 15];
}

std::string hexDigits(unsigned char byte)
{
    std::string digits(2, '0');
    writeHexDigits(byte, digits.data());
    return digits;
}

std::size_t writeVisibleText(std::string_view text, char* to, std::size_t room, ShownByValue shown)
{
    std::size_t size = 0;
    for (char byte : text) {
        auto value = static_cast<unsigned char>(byte);
        if (!shown(value)) {
            if (size == room)
                break;
            to[size++] = byte;
            continue;
        }
        // `size` does not pass `room`, so the subtraction cannot wrap. The text ends at the first
        // byte that does not fit, even if a later, shorter one would.
        if (room - size < longestVisibleByte)
            break;
        to[size] = '\\';
        to[size + 1] = 'x';
        writeHexDigits(value, to + size + 2);
        size += longestVisibleByte;
    }
    return size;
}

std::string visibleText(std::string_view text, ShownByValue shown)
{
    // Four bytes are reserved for each one: "a" and a line feed reserve 8 and use 5.
    std::string visible(longestVisibleByte * text.size(), '\0');
    visible.resize(writeVisibleText(text, visible.data(), visible.size(), shown));
    return visible;
}
