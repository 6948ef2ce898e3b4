/*
 * Builds the texts a run's output is compared with. The usage screen is put together from the
 * topic list, which is read from disk on first use and then kept. A listing is built separately:
 * the index bytes are first split into lines, then the lines whose first three bytes equal the
 * code are laid out between heading and trailer. The splitter's `tooLong` flag decides whether the
 * trailer follows.
 */
#include "tests/expected_output.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

const std::vector<ExpectedTopic>& expectedTopics()
{
    static const std::vector<ExpectedTopic> topics = [] {
        const char* path = TOVLA_SOURCE_DIR "/tests/expected_topics.txt";
        std::ifstream file(path);
        std::vector<ExpectedTopic> read;
        for (std::string line; std::getline(file, line);) {
            if (line.empty() || line[0] == '#')
                continue;
            read.push_back({line.substr(0, 3), line.size() > 4 ? line.substr(4) : std::string()});
        }
        // A file that cannot be opened yields no lines, so this one check covers it as well as a
        // file of comments only.
        if (read.empty()) {
            std::fprintf(stderr, "no topics in %s\n", path);
            std::abort();
        }
        return read;
    }();
    return topics;
}

const std::string& expectedUsage()
{
    static const std::string usage = [] {
        std::string screen = "\r\nELENCO ARTICOLI ANTENNE ZELMORA 1963-1993 (452 ARTICOLI). DIGITARE:\r\n\r\n";
        for (const ExpectedTopic& topic : expectedTopics())
            screen += "Tovla " + topic.code + "  => " + topic.description + "\r\n";
        return screen + "\r\nTovla v.1  IW0QZZ @IR0QZZ.ITA.EU\r\n";
    }();
    return usage;
}

ReferenceLines readOneByteAtATime(std::string_view bytes)
{
    // Without a 0x1A byte, `find` gives `npos` and the whole input is kept.
    std::string_view data = bytes.substr(0, bytes.find('\x1A'));
    ReferenceLines reading;
    std::size_t position = 0;
    while (position < data.size()) {
        std::string line;
        bool afterLineFeed = false;
        bool loneCarriageReturn = false;
        while (position < data.size()) {
            char byte = data[position++];
            // A CR right after an LF is data: "a\n\rb\r\n" is the single line "a\n\rb".
            if (byte == '\r' && !afterLineFeed) {
                // A CR as the last byte counts as lone.
                loneCarriageReturn = !(position < data.size() && data[position] == '\n');
                if (!loneCarriageReturn)
                    ++position;
                break;
            }
            afterLineFeed = byte == '\n';
            if (byte != '\0')
                line += byte;
            // Dropped NULs do not count towards the length, and the overlong line itself is not
            // stored.
            if (line.size() > 32766) {
                reading.tooLong = true;
                return reading;
            }
        }
        reading.lines.push_back(line);
        reading.loneCarriageReturns.push_back(loneCarriageReturn);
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
        // Each CR or LF kept inside a record becomes a full line end, so "\n\r" prints two.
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
