/*
 * Makes control bytes visible as a backslash, an x and two hex digits; every other byte, those
 * from 80 on included, passes unchanged.
 */
#include "lister/ascii_text.h"

namespace {

bool isControl(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F;
}

} // namespace

void writeHexDigits(unsigned char byte, char* to)
{
    constexpr std::string_view digits = "0123456789ABCDEF";
    // For 1A the high half gives '1' and the low half, 10, gives 'A'; no NUL follows them.
    to[0] = digits[byte >> 4];
    to[1] = digits[byte & 15];
}

std::string hexDigits(unsigned char byte)
{
    std::string digits(2, '0');
    writeHexDigits(byte, digits.data());
    return digits;
}

std::size_t writeVisibleText(std::string_view text, char* to, std::size_t room)
{
    std::size_t size = 0;
    for (char byte : text) {
        auto value = static_cast<unsigned char>(byte);
        if (!isControl(value)) {
            if (size == room)
                break;
            to[size++] = byte;
            continue;
        }
        // An escape is written whole or not at all; `size` never passes `room`, so the subtraction
        // cannot wrap.
        if (room - size < longestVisibleByte)
            break;
        to[size] = '\\';
        to[size + 1] = 'x';
        writeHexDigits(value, to + size + 2);
        size += longestVisibleByte;
    }
    return size;
}

std::string visibleText(std::string_view text)
{
    // Room for every byte escaped, so the writer never stops early.
    std::string visible(longestVisibleByte * text.size(), '\0');
    visible.resize(writeVisibleText(text, visible.data(), visible.size()));
    return visible;
}
