#include "lister/line_reader.h"

#include "console/run_error.h"
#include "console/system_calls.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

constexpr char ctrlZ = 0x1A;

RunError lineTooLong(const std::string& path)
{
    return RunError{5, "nella lettura di " + path + ": riga di " + std::to_string(maximumLineLength + 1) + " byte o più",
        callerAddress()};
}

} // namespace

LineReader::LineReader(BeforeRead beforeRead, OpenFiles& files)
    : beforeRead(beforeRead)
    , files(files)
{
}

void LineReader::open(const std::string& path)
{
    openIndexFile(path, files);
    block = allocateBuffer(indexBlockSize);
    line = allocateBuffer(maximumLineLength);
    if (!block || !line)
        throw RunError{7, "nell'apertura di " + path + ": memoria esaurita", callerAddress()};
}

bool LineReader::refill()
{
    position = 0;
    count = 0;
    if (noMoreReads) {
        ended = true;
        return false;
    }
    if (beforeRead.action)
        beforeRead.action(beforeRead.context);
    ssize_t result;
    do {
        result = systemCalls.read(files.indexDescriptor, block.get(), indexBlockSize);
    } while (result < 0 && errno == EINTR);
    if (result < 0)
        throw systemFailure(FailedCall::ReadIndex, errno, files.indexPath, callerAddress());

    count = static_cast<std::size_t>(result);
    if (const void* end = std::memchr(block.get(), ctrlZ, count)) {
        // Whatever follows the first Ctrl-Z is not data, and is never read.
        count = static_cast<std::size_t>(static_cast<const char*>(end) - block.get());
        noMoreReads = true;
    }
    if (result == 0)
        noMoreReads = true;
    if (count == 0) {
        ended = true;
        return false;
    }
    blockHasNul = std::memchr(block.get(), 0, count) != nullptr;
    return true;
}

bool LineReader::atEnd()
{
    return position == count && (ended || !refill());
}

void LineReader::store(const char* bytes, std::size_t length)
{
    while (length > 0) {
        const void* nul = blockHasNul ? std::memchr(bytes, 0, length) : nullptr;
        std::size_t kept = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) : length;
        if (kept > maximumLineLength - lineLength)
            throw lineTooLong(files.indexPath);
        std::memcpy(line.get() + lineLength, bytes, kept);
        lineLength += kept;
        // A NUL byte is dropped, and the line goes on after it.
        std::size_t taken = nul ? kept + 1 : kept;
        bytes += taken;
        length -= taken;
    }
}

std::string_view LineReader::readLine()
{
    if (atEnd())
        throw RunError{62, "nella lettura di " + files.indexPath + ": lettura oltre la fine", callerAddress()};

    lineLength = 0;
    // Whether the last byte taken for this line was an LF: a CR right after
    // it is part of the line instead of its end.
    bool afterLineFeed = false;
    while (position < count || refill()) {
        const char* start = block.get() + position;
        std::size_t available = count - position;
        const void* found = std::memchr(start, '\r', available);
        std::size_t span = found ? static_cast<std::size_t>(static_cast<const char*>(found) - start) : available;

        if (span > 0) {
            afterLineFeed = start[span - 1] == '\n';
            // The common case, a whole line inside the block with nothing to
            // drop, is handed out where it stands, without a copy.
            if (found && lineLength == 0 && !blockHasNul && !afterLineFeed && position + span + 1 < count) {
                position += span + 1;
                if (block[position] == '\n')
                    ++position;
                if (span > maximumLineLength)
                    throw lineTooLong(files.indexPath);
                return std::string_view(start, span);
            }
            store(start, span);
        }
        position += span;
        if (!found)
            continue;

        ++position;
        if (afterLineFeed) {
            store("\r", 1);
            afterLineFeed = false;
            continue;
        }
        // The byte after a line-ending CR: an LF belongs to the line end,
        // anything else begins the next line.
        if ((position < count || refill()) && block[position] == '\n')
            ++position;
        break;
    }
    return std::string_view(line.get(), lineLength);
}

void LineReader::close()
{
    closeIndexFile(files);
}
