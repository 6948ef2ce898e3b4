#include "tests/expected_output.h"

ReferenceLines readOneByteAtATime(std::string_view bytes)
{
    std::string_view data = bytes.substr(0, bytes.find('\x1A'));
    ReferenceLines reading;
    std::size_t position = 0;
    while (position < data.size()) {
        std::string line;
        bool afterLineFeed = false;
        while (position < data.size()) {
            char byte = data[position++];
            if (byte == '\r' && !afterLineFeed) {
                if (position < data.size() && data[position] == '\n')
                    ++position;
                break;
            }
            afterLineFeed = byte == '\n';
            if (byte != '\0')
                line += byte;
            if (line.size() > 32766) {
                reading.tooLong = true;
                return reading;
            }
        }
        reading.lines.push_back(line);
    }
    return reading;
}

std::string referenceListing(std::string_view code, std::string_view bytes)
{
    ReferenceLines reading = readOneByteAtATime(bytes);
    std::string listing(expectedHeading);
    for (std::string_view line : reading.lines) {
        if (line.substr(0, 3) != code)
            continue;
        std::string_view text = line.size() > 4 ? line.substr(4) : std::string_view();
        // Three blanks leave 77 columns; a longer text starts on a line of its own.
        listing += text.size() > 77 ? "   \r\n" : "   ";
        for (char byte : text) {
            if (byte == '\r' || byte == '\n')
                listing += "\r\n";
            else
                listing += byte;
        }
        listing += "\r\n";
    }
    if (!reading.tooLong)
        listing += expectedTrailer;
    return listing;
}
