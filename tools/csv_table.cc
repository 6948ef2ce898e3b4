#include "tools/csv_table.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace {

// Large enough that a table is read in a few calls, small enough to stay in
// the processor's cache while it is parsed.
constexpr std::size_t tableBlockSize = 64 * 1024;

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

} // namespace

CsvReader::CsvReader(TableInput input, TableCharset charset)
    : input(input)
    , tableCharset(charset)
    , raw(tableBlockSize / mostUtf8PerByte)
    , block(tableBlockSize)
{
}

// 0 at the end of the table and when the read fails.
std::size_t CsvReader::readRaw(char* to, std::size_t size)
{
    ssize_t got;
    do {
        got = input.read(input.descriptor, to, size);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        readFailed = true;
        systemError = errno;
        return 0;
    }
    return static_cast<std::size_t>(got);
}

// The room a read may fill: a set not UTF-8 grows on its way into UTF-8.
std::size_t CsvReader::readRoom() const
{
    std::size_t room = block.size() - count;
    return tableCharset == TableCharset::utf8 ? room : room / mostUtf8PerByte;
}

// The byte-order mark is looked for in the first bytes, which a pipe may
// give one at a time.
void CsvReader::findCharset()
{
    while (rawCount < 2) {
        std::size_t got = readRaw(raw.data() + rawCount, raw.size() - rawCount);
        if (got == 0)
            break;
        rawCount += got;
    }
    std::size_t mark = utf16MarkOf(std::string_view(raw.data(), rawCount), tableCharset);
    std::copy(raw.begin() + static_cast<std::ptrdiff_t>(mark), raw.begin() + static_cast<std::ptrdiff_t>(rawCount),
        raw.begin());
    rawCount -= mark;
}

std::size_t CsvReader::readDecoded(char* to, std::size_t room)
{
    std::size_t limit = std::min(room, raw.size());
    for (;;) {
        bool canRead = !readFailed && limit > rawCount;
        std::size_t got = canRead ? readRaw(raw.data() + rawCount, limit - rawCount) : 0;
        rawCount += got;
        // The end of the table only when a read said so; bytes that do not
        // fit wait for the next call.
        bool last = (canRead && got == 0) || readFailed;
        std::size_t taking = std::min(rawCount, limit);
        std::size_t written = 0;
        std::size_t taken = decodeTable(
            tableCharset, std::string_view(raw.data(), taking), last && taking == rawCount, to, written);
        std::copy(raw.begin() + static_cast<std::ptrdiff_t>(taken), raw.begin() + static_cast<std::ptrdiff_t>(rawCount),
            raw.begin());
        rawCount -= taken;
        if (written > 0 || last || !canRead)
            return written;
    }
}

bool CsvReader::refill()
{
    if (ended)
        return false;
    // What is not yet parsed moves to the front, so that the first line can
    // be looked at whole when the separator is searched for.
    std::size_t kept = count - position;
    std::copy(block.begin() + static_cast<std::ptrdiff_t>(position), block.begin() + static_cast<std::ptrdiff_t>(count),
        block.begin());
    count = kept;
    position = 0;
    std::size_t got = 0;
    if (tableCharset != TableCharset::utf8) {
        got = readDecoded(block.data() + count, readRoom());
    } else if (rawCount > 0) {
        got = rawCount;
        std::memcpy(block.data() + count, raw.data(), rawCount);
        rawCount = 0;
    } else {
        got = readRaw(block.data() + count, readRoom());
    }
    count += got;
    if (got == 0) {
        ended = true;
        return false;
    }
    return true;
}

int CsvReader::peek()
{
    if (position == count && !refill())
        return -1;
    return static_cast<unsigned char>(block[position]);
}

int CsvReader::next()
{
    int byte = peek();
    if (byte >= 0)
        ++position;
    return byte;
}

// Most bytes of a table are only text: they are taken a stretch at a time,
// up to the next byte that may end the field or the row.
std::size_t CsvReader::plainRun(bool quoted) const
{
    std::size_t end = position;
    if (quoted) {
        while (end < count && block[end] != '"' && block[end] != '\r' && block[end] != '\n')
            ++end;
    } else {
        while (end < count && block[end] != separatorFound && block[end] != '"' && block[end] != '\r'
            && block[end] != '\n')
            ++end;
    }
    return end - position;
}

void CsvReader::findSeparator()
{
    findCharset();
    // Room for one character more, in any set.
    while (readRoom() >= 2 * mostUtf8PerByte && refill()) {
    }
    if (std::string_view(block.data(), count).starts_with(byteOrderMark))
        position = byteOrderMark.size();
    std::array<std::size_t, csvSeparators.size()> seen{};
    bool quoted = false;
    for (std::size_t index = position; index < count; ++index) {
        char byte = block[index];
        if (byte == '"')
            quoted = !quoted;
        else if (!quoted && (byte == '\n' || byte == '\r'))
            break;
        else if (!quoted && csvSeparators.find(byte) != std::string_view::npos)
            ++seen[csvSeparators.find(byte)];
    }
    std::size_t most = 0;
    for (std::size_t index = 1; index < seen.size(); ++index)
        most = seen[index] > seen[most] ? index : most;
    separatorFound = csvSeparators[most];
}

bool CsvReader::readRow(CsvRow& row)
{
    std::size_t fields = readFields(row);
    row.fields.resize(fields);
    return fields > 0;
}

std::size_t CsvReader::readFields(CsvRow& row)
{
    if (!started) {
        started = true;
        findSeparator();
    }
    row.fault = CsvFault::none;
    row.line = line;
    if (peek() < 0)
        return 0;
    // The strings of the row before are used again, and keep their memory.
    std::size_t fields = 0;
    std::size_t held = 0;
    auto tooLong = [&] {
        if (row.fault == CsvFault::none) {
            row.fault = CsvFault::rowTooLong;
            row.faultField = fields - 1;
        }
    };
    auto nextField = [&] {
        if (fields == mostTableFields) {
            tooLong();
            return &row.fields[fields - 1];
        }
        if (fields == row.fields.size())
            row.fields.emplace_back();
        std::string* next = &row.fields[fields++];
        next->clear();
        return next;
    };
    std::string* field = nextField();
    auto keep = [&](const char* bytes, std::size_t size) {
        std::size_t room = longestTableRow - held;
        if (size > room) {
            tooLong();
            size = room;
        }
        field->append(bytes, size);
        held += size;
    };
    bool fieldStart = true;
    for (;;) {
        if (std::size_t run = plainRun(false)) {
            keep(block.data() + position, run);
            position += run;
            fieldStart = false;
        }
        int byte = next();
        if (byte < 0)
            return fields;
        bool opensField = fieldStart;
        fieldStart = false;
        if (byte == separatorFound) {
            field = nextField();
            fieldStart = true;
        } else if (byte == '\n' || byte == '\r') {
            if (byte == '\r' && peek() == '\n')
                next();
            ++line;
            return fields;
        } else if (byte == '"' && opensField) {
            // A quoted field: up to the quote that is not doubled.
            for (;;) {
                if (std::size_t run = plainRun(true)) {
                    keep(block.data() + position, run);
                    position += run;
                }
                int quotedByte = next();
                if (quotedByte < 0) {
                    // What is wrong first is that the quote was never closed.
                    row.fault = CsvFault::unclosedQuote;
                    row.faultField = fields - 1;
                    return fields;
                }
                if (quotedByte == '"') {
                    if (peek() != '"')
                        break;
                    next();
                }
                if (quotedByte == '\n' || (quotedByte == '\r' && peek() != '\n'))
                    ++line;
                char kept = static_cast<char>(quotedByte);
                keep(&kept, 1);
            }
            int after = peek();
            if (after >= 0 && after != separatorFound && after != '\n' && after != '\r'
                && row.fault == CsvFault::none) {
                row.fault = CsvFault::textAfterQuote;
                row.faultField = fields - 1;
            }
        } else {
            char kept = static_cast<char>(byte);
            keep(&kept, 1);
        }
    }
}

void appendCsvField(std::string& row, std::string_view field, char separator)
{
    bool quoted = field.find_first_of(std::string{separator, '"', '\r', '\n'}) != std::string_view::npos;
    if (!quoted) {
        row += field;
        return;
    }
    row += '"';
    for (char byte : field) {
        if (byte == '"')
            row += '"';
        row += byte;
    }
    row += '"';
}
