// The road from one byte of the wanted letter to the next, over the lines in
// between unseen, where the line rules allow it: a search by words looks
// only at the lines that may hold its words.

#include "reader/line_reader.h"

#include <bit>
#include <cstdint>

// The first byte at or after `from` that stands for the wanted letter, or
// one past the data's last word when none does.
std::size_t LineReader::nextLetter(std::size_t from) const
{
    std::size_t words = (count + 63) / 64;
    if (from >= count)
        return 64 * words;
    std::size_t word = from / 64;
    std::uint64_t bits = letters[word] & ~std::uint64_t{0} << (from % 64);
    while (bits == 0)
        bits = letters[++word];
    return 64 * word + static_cast<std::size_t>(std::countr_zero(bits));
}

// Where the line that holds the byte at `place`, after the position (which
// begins a line), begins: after the last CR before it that ends a line, and
// that CR's LF; at the position when there is none. The CR bits are followed
// back a word at a time.
std::size_t LineReader::startOfLineAt(std::size_t place) const
{
    const char* bytes = block.get();
    for (std::size_t limit = place; limit > position;) {
        std::size_t word = (limit - 1) / 64;
        std::uint64_t bits = carriageReturns[word] & ~std::uint64_t{0} >> (63 - (limit - 1) % 64);
        while (bits == 0 && 64 * word > position)
            bits = carriageReturns[--word];
        if (bits == 0)
            break;
        std::size_t carriageReturn = 64 * word + 63 - static_cast<std::size_t>(std::countl_zero(bits));
        if (carriageReturn < position)
            break;
        if (endsLine(carriageReturn))
            return carriageReturn + 1 + (bytes[carriageReturn + 1] == '\n');
        limit = carriageReturn;
    }
    return position;
}

// The CR that ends the line holding the byte at `place`, the first after it
// that no LF stands right before (the line's own, as the line's start is at
// or before `place`); the data's end when none is left.
std::size_t LineReader::endOfLineAfter(std::size_t place) const
{
    const char* bytes = block.get();
    std::size_t from = place + 1;
    std::size_t word = from / 64;
    std::uint64_t bits = carriageReturns[word] & ~std::uint64_t{0} << (from % 64);
    for (;;) {
        while (bits == 0)
            bits = carriageReturns[++word];
        std::size_t end = 64 * word + static_cast<std::size_t>(std::countr_zero(bits));
        if (end >= count)
            return count;
        if (bytes[end - 1] != '\n')
            return end;
        bits &= bits - 1;
    }
}

// Goes from letter to letter, in a block without NUL bytes in which no line
// is too long, and yields the first line after the position that holds the
// letter from its byte `letterFrom` on, lies whole in the block with the byte
// after it, and opens with `code`, as the line-by-line road would. The lines
// in between lack the letter and are never looked at. When no letter is
// left, what follows the last line surely whole in the block is left to be
// taken byte by byte, as it is when a line may go on in the next block.
bool LineReader::takeLetterLines(std::string_view code, std::string_view& found)
{
    const char* bytes = block.get();
    for (;;) {
        std::size_t place = nextLetter(position + letterFrom);
        if (place >= count) {
            passToLastLine();
            search = Search::byteByByte;
            return false;
        }
        std::size_t start = startOfLineAt(place);
        std::size_t end = endOfLineAfter(place);
        if (end + 1 >= count) {
            position = start;
            search = Search::byteByByte;
            return false;
        }
        bool lone = bytes[end + 1] != '\n';
        std::size_t next = end + 1 + !lone;
        std::string_view line(bytes + start, end - start);
        position = start;
        bool holds = place >= start + letterFrom || holdsLetter(start, end);
        if (holds && (code.empty() || line.substr(0, code.size()) == code)) {
            found = line;
            recordBytes += line.size();
            lastLineEndLone = lone;
            position = next;
            return true;
        }
        position = next;
    }
}
