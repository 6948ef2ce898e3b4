#include "console/console_writer.h"

#include "console/run_error.h"
#include "console/system_calls.h"
#include "console/terminal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

namespace {

constexpr std::string_view lineEnd = "\r\n";

// What each byte becomes in redirected output, and where it leaves the
// column. Every byte from the first plain one up goes out as it stands, one
// column on; the copy kernels pass those over without a look.
enum class ColumnAfter { unchanged, next, nextTabStop, lineStart };

struct RedirectedByte {
    std::string_view output;
    ColumnAfter column;
};

constexpr auto everyByte = [] {
    std::array<char, 256> bytes{};
    for (std::size_t byte = 0; byte < bytes.size(); ++byte)
        bytes[byte] = static_cast<char>(byte);
    return bytes;
}();

constexpr auto redirectedBytes = [] {
    std::array<RedirectedByte, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte)
        table[byte] = {std::string_view(&everyByte[byte], 1), ColumnAfter::next};
    table[0x00] = {{}, ColumnAfter::unchanged};
    table[0x09].column = ColumnAfter::nextTabStop;
    // A lone CR or LF would mean different things to different readers of
    // the output; every one of them becomes CR LF.
    table[0x0A] = {lineEnd, ColumnAfter::lineStart};
    table[0x0D] = {lineEnd, ColumnAfter::lineStart};
    // They go out as they are and start the count anew.
    table[0x0B].column = ColumnAfter::lineStart;
    table[0x0C].column = ColumnAfter::lineStart;
    return table;
}();

constexpr bool plainFromFirstPlainByte()
{
    for (std::size_t byte = firstPlainByte; byte < redirectedBytes.size(); ++byte) {
        const RedirectedByte& entry = redirectedBytes[byte];
        if (entry.output.size() != 1 || entry.output[0] != everyByte[byte] || entry.column != ColumnAfter::next)
            return false;
    }
    return true;
}
static_assert(plainFromFirstPlainByte(), "a byte the copy kernels pass over must go out as it stands");

// The most bytes one byte of a text becomes; every buffer that takes a
// text's output has room for this many per byte.
constexpr std::size_t longestOutput = [] {
    std::size_t longest = 0;
    for (const RedirectedByte& entry : redirectedBytes)
        longest = std::max(longest, entry.output.size());
    return longest;
}();

int columnAfter(ColumnAfter rule, int column)
{
    switch (rule) {
    case ColumnAfter::unchanged:
        return column;
    case ColumnAfter::next:
        return column + 1;
    case ColumnAfter::nextTabStop:
        return (column / 8 + 1) * 8;
    case ColumnAfter::lineStart:
        return 0;
    }
    return column;
}

// Writes the redirected bytes of `text` to `to`, which has room for
// `longestOutput` times its size, from `column` on, and yields the end of what it wrote; the bytes
// between two low bytes are copied as they stand.
char* writeRedirected(std::string_view text, int& column, char* to)
{
    std::size_t index = 0;
    while (index < text.size()) {
        std::size_t plain = copyUpToLowByte(text.substr(index), to);
        to += plain;
        column += static_cast<int>(plain);
        index += plain;
        if (index == text.size())
            break;
        const RedirectedByte& low = redirectedBytes[static_cast<unsigned char>(text[index])];
        // At most a few bytes: a loop of stores, not a call to copy them.
        for (char byte : low.output)
            *to++ = byte;
        column = columnAfter(low.column, column);
        ++index;
    }
    return to;
}

} // namespace

OutputMode outputModeOf(int descriptor)
{
    return isConsole(descriptor) ? OutputMode::Screen : OutputMode::Redirected;
}

// Only a terminal is asked about its locale and size: redirected output
// starts without that work.
ConsoleWriter::ConsoleWriter(int outputDescriptor, OutputMode mode)
    : ConsoleWriter(
        outputDescriptor, mode, mode == OutputMode::Screen ? screenTraitsOf(outputDescriptor) : ScreenTraits{})
{
    // The cursor is hidden while the writer draws; a run stopped by a
    // signal must not leave the terminal without one.
    if (mode == OutputMode::Screen)
        restoreTerminalOnSignals(outputDescriptor);
}

ConsoleWriter::ConsoleWriter(int outputDescriptor, OutputMode mode, ScreenTraits traits)
    : mode(mode)
    , outputDescriptor(outputDescriptor)
    , buffer(allocateBuffer(outputBufferSize))
    , screen(traits)
{
}

void ConsoleWriter::writeText(std::string_view text)
{
    // A text is never cut: when it does not fit in the rest of a line that
    // already holds something, it starts on a line of its own.
    if (column != 0 && static_cast<long>(text.size()) > lineWidth - column)
        endLine();
    writeBytes(text);
}

void ConsoleWriter::writeSpaces(int n)
{
    static constexpr auto blanks = [] {
        std::array<char, lineWidth> line{};
        line.fill(' ');
        return line;
    }();
    if (n <= 0)
        return;
    writeBytes(std::string_view(blanks.data(), static_cast<std::size_t>(n % lineWidth)));
}

void ConsoleWriter::endLine()
{
    if (mode == OutputMode::Screen)
        return writeScreenBytes("\r");
    append(lineEnd.data(), lineEnd.size());
    column = 0;
}

void ConsoleWriter::writeLine(std::string_view indent, std::string_view text)
{
    // Nearly every record of a listing takes the first road: the bytes go
    // into the buffer in one copy when none of them is low, and otherwise
    // are written there at once as the other road would write them; either
    // way the row fits on the empty line, with the room for its longest
    // output.
    if (mode == OutputMode::Redirected && column == 0 && indent.size() + text.size() <= lineWidth
        && indent.size() + longestOutput * text.size() + lineEnd.size() <= outputBufferSize - pending) {
        char* row = buffer.get() + pending;
        if (copyPlain(indent, row)) {
            char* end = row + indent.size() + text.size();
            if (!copyPlain(text, row + indent.size())) {
                int textColumn = static_cast<int>(indent.size());
                end = writeRedirected(text, textColumn, row + indent.size());
            }
            end = std::copy(lineEnd.begin(), lineEnd.end(), end);
            pending = static_cast<std::size_t>(end - buffer.get());
            return;
        }
    }
    writeText(indent);
    writeText(text);
    endLine();
}

void ConsoleWriter::writeBytes(std::string_view text)
{
    if (mode == OutputMode::Screen)
        return writeScreenBytes(text);
    // A redirected text whose longest output fits in the buffer is written
    // there at once; a longer one a slice at a time into a staging area, and
    // from there into the buffer, which takes the bytes as it would take them
    // one by one.
    if (longestOutput * text.size() <= outputBufferSize - pending) {
        char* end = writeRedirected(text, column, buffer.get() + pending);
        pending = static_cast<std::size_t>(end - buffer.get());
        return;
    }
    constexpr std::size_t slice = 1024;
    char staged[longestOutput * slice];
    for (std::size_t first = 0; first < text.size(); first += slice) {
        char* end = writeRedirected(text.substr(first, slice), column, staged);
        append(staged, static_cast<std::size_t>(end - staged));
    }
}

void ConsoleWriter::writeScreenBytes(std::string_view text)
{
    // From its first output on the writer holds the cursor hidden; a stop
    // signal that shows it must know to hide it again.
    if (!screen.started && !text.empty())
        holdCursorHidden(true);
    ScreenBytes rendered;
    for (char byte : text) {
        rendered.size = 0;
        renderScreenByte(screen, lineWidth, column, static_cast<unsigned char>(byte), rendered);
        append(rendered.bytes, rendered.size);
        if (byte == '\r' || byte == '\n')
            flush();
    }
}

void ConsoleWriter::append(const char* bytes, std::size_t count)
{
    // An empty text may come without any bytes to point to.
    if (count == 0)
        return;
    if (count <= outputBufferSize - pending) {
        std::memcpy(buffer.get() + pending, bytes, count);
        pending += count;
        return;
    }
    while (count > 0) {
        if (pending == outputBufferSize)
            flush();
        std::size_t room = outputBufferSize - pending;
        std::size_t taken = count < room ? count : room;
        std::memcpy(buffer.get() + pending, bytes, taken);
        pending += taken;
        bytes += taken;
        count -= taken;
    }
}

void ConsoleWriter::flush()
{
    int systemError = writeAll(outputDescriptor, buffer.get(), pending);
    pending = 0;
    if (systemError != 0)
        throw systemFailure(FailedCall::WriteOutput, systemError, std::string(), callerAddress());
}

void ConsoleWriter::finish()
{
    if (mode != OutputMode::Screen || !screen.started)
        return;
    holdCursorHidden(false);
    try {
        append(screenEnding.data(), screenEnding.size());
        flush();
    } catch (const RunError&) {
        // The terminal takes nothing any more; there is no one left to tell.
    }
}
