#include "tools/csv_table.h"

#include <algorithm>
#include <array>

namespace {

// Large enough that a table is read in a few calls, small enough to stay in
// the processor's cache while it is parsed.
constexpr std::size_t tableBlockSize = 64 * 1024;

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

} // namespace

CsvReader::CsvReader(std::FILE* input)
    : input(input)
    , block(tableBlockSize)
{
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
    std::size_t got = std::fread(block.data() + count, 1, block.size() - count, input);
    count += got;
    if (got == 0) {
        ended = true;
        readFailed = std::ferror(input) != 0;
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
    while (count < block.size() && refill()) {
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
    auto nextField = [&] {
        if (fields == row.fields.size())
            row.fields.emplace_back();
        std::string* next = &row.fields[fields++];
        next->clear();
        return next;
    };
    std::string* field = nextField();
    bool fieldStart = true;
    for (;;) {
        if (std::size_t run = plainRun(false)) {
            field->append(block.data() + position, run);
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
                    field->append(block.data() + position, run);
                    position += run;
                }
                int quotedByte = next();
                if (quotedByte < 0) {
                    row.fault = CsvFault::unclosedQuote;
                    return fields;
                }
                if (quotedByte == '"') {
                    if (peek() != '"')
                        break;
                    next();
                }
                if (quotedByte == '\n' || (quotedByte == '\r' && peek() != '\n'))
                    ++line;
                *field += static_cast<char>(quotedByte);
            }
            int after = peek();
            if (after >= 0 && after != separatorFound && after != '\n' && after != '\r'
                && row.fault == CsvFault::none)
                row.fault = CsvFault::textAfterQuote;
        } else {
            *field += static_cast<char>(byte);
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
