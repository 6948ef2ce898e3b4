#include "console/console_writer.h"

#include "console/run_error.h"
#include "console/system_calls.h"
#include "console/terminal.h"

#include <poll.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr std::string_view lineEnd = "\r\n";

// What a byte below 0E becomes in redirected output, and the column after
// it on a line that stood at `column`.
struct LowByteOutput {
    std::string_view bytes;
    int column;
};

LowByteOutput redirectedLowByte(const char& byte, int column)
{
    switch (byte) {
    case 0x00:
        return {{}, column};
    case 0x09:
        return {std::string_view(&byte, 1), (column / 8 + 1) * 8};
    case 0x0A:
    case 0x0D:
        // A lone CR or LF would mean different things to different readers
        // of the output; every one of them becomes CR LF.
        return {lineEnd, 0};
    case 0x0B:
    case 0x0C:
        // They go out as they are and start the count anew.
        return {std::string_view(&byte, 1), 0};
    default:
        return {std::string_view(&byte, 1), column + 1};
    }
}

// Writes the redirected bytes of `text` to `to`, which has room for twice
// its size, from `column` on, and yields the end of what it wrote; the bytes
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
        LowByteOutput output = redirectedLowByte(text[index], column);
        to = std::copy(output.bytes.begin(), output.bytes.end(), to);
        column = output.column;
        ++index;
    }
    return to;
}

} // namespace

std::size_t copyUpToLowByteOneByOne(std::string_view text, char* to)
{
    std::size_t index = 0;
    for (; index < text.size() && static_cast<unsigned char>(text[index]) >= 0x0E; ++index)
        to[index] = text[index];
    return index;
}

// Every special byte is below 0E, so the bytes between two of them are
// copied as they stand. Sixteen bytes are looked at and stored in one
// instruction each where the processor has SSE2; the last sixteen overlap
// the ones before rather than going byte by byte, in the text and in the
// copy, where the bytes they store again are the same.
std::size_t copyUpToLowByte(std::string_view text, char* to)
{
#if defined(__SSE2__)
    const char* bytes = text.data();
    std::size_t size = text.size();
    if (size >= 16) {
        // A byte is below 0E when taking 0E as its floor changes it.
        const __m128i floor = _mm_set1_epi8(0x0E);
        auto copyLowBits = [&](std::size_t offset) {
            __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + offset));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + offset), sixteen);
            return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(sixteen, floor), sixteen)))
                & 0xFFFF;
        };
        std::size_t offset = 0;
        for (; offset + 16 < size; offset += 16) {
            if (unsigned bits = copyLowBits(offset))
                return offset + static_cast<std::size_t>(std::countr_zero(bits));
        }
        // The last load starts before `offset`; its first bytes were seen.
        std::size_t last = size - 16;
        unsigned bits = copyLowBits(last) >> (offset - last);
        return bits ? offset + static_cast<std::size_t>(std::countr_zero(bits)) : size;
    }
#endif
    return copyUpToLowByteOneByOne(text, to);
}

bool copyPlainOneByOne(std::string_view text, char* to)
{
    unsigned char smallest = 0xFF;
    for (char byte : text) {
        *to++ = byte;
        smallest = std::min(smallest, static_cast<unsigned char>(byte));
    }
    return smallest >= 0x0E;
}

// The copy and the look for low bytes in one pass, sixteen bytes a turn
// where the processor has SSE2: the smallest byte of the text is known at
// the end, and it is low when taking 0E as its floor changes it. The last
// sixteen overlap the ones before, in the text and in the copy.
bool copyPlain(std::string_view text, char* to)
{
#if defined(__SSE2__)
    const char* bytes = text.data();
    std::size_t size = text.size();
    if (size >= 16) {
        auto copySixteen = [&](std::size_t offset) {
            __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + offset));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + offset), sixteen);
            return sixteen;
        };
        __m128i smallest = copySixteen(size - 16);
        for (std::size_t offset = 0; offset + 16 < size; offset += 16)
            smallest = _mm_min_epu8(smallest, copySixteen(offset));
        const __m128i floor = _mm_set1_epi8(0x0E);
        return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(smallest, floor), smallest)) == 0xFFFF;
    }
#endif
    return copyPlainOneByOne(text, to);
}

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
        && indent.size() + 2 * text.size() + lineEnd.size() <= outputBufferSize - pending) {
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
    if (2 * text.size() <= outputBufferSize - pending) {
        char* end = writeRedirected(text, column, buffer.get() + pending);
        pending = static_cast<std::size_t>(end - buffer.get());
        return;
    }
    constexpr std::size_t slice = 1024;
    char staged[2 * slice];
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
    std::size_t written = 0;
    while (written < pending) {
        ssize_t result = systemCalls.write(outputDescriptor, buffer.get() + written, pending - written);
        // A device that takes nothing and reports nothing would be asked
        // forever; like any short write, the bytes it refused are lost.
        if (result == 0)
            break;
        if (result > 0) {
            // The system may take part of what it is given; the rest follows.
            written += static_cast<std::size_t>(result);
            continue;
        }
        int systemError = errno;
        if (systemError == EINTR)
            continue;
        if (systemError == EAGAIN || systemError == EWOULDBLOCK) {
            // Someone handed us a non-blocking output: wait until it takes more.
            pollfd waitFor{outputDescriptor, POLLOUT, 0};
            if (poll(&waitFor, 1, -1) >= 0 || errno == EINTR)
                continue;
            systemError = errno;
        }
        pending = 0;
        throw systemFailure(FailedCall::WriteOutput, systemError, std::string(), callerAddress());
    }
    pending = 0;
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
