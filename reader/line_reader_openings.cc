// The road from opening to opening of the code the reader is asked for, over
// the lines in between unseen, where the line rules allow it.

#include "reader/line_reader.h"

#include <bit>
#include <cstdint>
#include <cstring>

// The first word after `word` that holds an opening, or the word after the
// data.
std::size_t LineReader::nextOpeningWord(std::size_t word) const
{
    std::size_t group = (word + 1) / 64;
    std::uint64_t marks = markedWords[group] & ~std::uint64_t{0} << ((word + 1) % 64);
    while (marks == 0)
        marks = markedWords[++group];
    return 64 * group + static_cast<std::size_t>(std::countr_zero(marks));
}

// The stretch of the block that any line too long would cover whole, at
// whatever byte it began: 2 * 16384 - 1 bytes are one more than the longest
// line, and always cover an aligned 16384.
constexpr std::size_t longLineStretch = 16384;
static_assert(2 * longLineStretch - 1 <= maximumLineLength + 1);

// Whether no line that lies whole in the block after the position can be
// too long: so it is when each aligned stretch after the position holds a CR
// that ends a line whatever came before it, one that does not follow an LF.
// Only then can the lines that do not open with the code be passed over
// unseen.
bool LineReader::holdsOnlyShortLines() const
{
    const char* bytes = block.get();
    std::size_t after = (position + longLineStretch - 1) / longLineStretch * longLineStretch;
    for (std::size_t first = after; first + longLineStretch <= count; first += longLineStretch) {
        const char* end = bytes + first + longLineStretch;
        const char* at = bytes + first;
        while ((at = static_cast<const char*>(std::memchr(at, '\r', static_cast<std::size_t>(end - at))))
            && (at == bytes || at[-1] == '\n'))
            ++at;
        if (!at)
            return false;
    }
    return true;
}

// Whether the CR at `carriageReturn`, at or after the position (which
// begins a line), ends a line: it does unless it follows an LF of its own
// line. An LF right after a CR that ends a line belongs to that line end,
// so a run of CR LF pairs is followed back to where it starts; the runs
// before two places where the code opens never overlap, so the search costs
// no more than one pass over the block.
bool LineReader::endsLine(std::size_t carriageReturn) const
{
    const char* bytes = block.get();
    for (std::size_t at = carriageReturn;; at -= 2) {
        if (at == position || bytes[at - 1] != '\n')
            return true;
        if (at - 1 == position || bytes[at - 2] != '\r')
            return false;
    }
}

// Whether `start`, after the position, begins a line: right after a CR that
// ends a line, or after such a CR and its LF.
bool LineReader::opensLine(std::size_t start) const
{
    const char* bytes = block.get();
    if (bytes[start - 1] == '\r')
        return endsLine(start - 1);
    return bytes[start - 1] == '\n' && start - 1 > position && bytes[start - 2] == '\r' && endsLine(start - 2);
}

// Goes from opening to opening of `code`, in a block without NUL bytes in
// which no line is too long, and yields the first of them after the position
// that begins a line whole in the block, as the line-by-line road would.
// The lines in between open with another code and are never looked at.
// When none is left, what follows the last line surely whole in the block
// is left to be taken byte by byte.
bool LineReader::takeOpeningLines(std::string_view code, std::string_view& found)
{
    const char* bytes = block.get();
    std::size_t words = (count + 63) / 64;
    std::size_t word = openingWord;
    std::uint64_t bits = openingBits;
    for (;;) {
        if (bits == 0) {
            word = nextOpeningWord(word);
            if (word >= words) {
                openingWord = word;
                passToLastLine();
                search = Search::byteByByte;
                return false;
            }
            bits = openings[word];
        }
        std::size_t start = 64 * word + static_cast<std::size_t>(std::countr_zero(bits));
        bits &= bits - 1;
        if (start < position || bytes[start + 2] != code[2] || (start > position && !opensLine(start)))
            continue;
        // The code's letters are no line end, so the line ends at the first
        // CR after them that no LF stands right before.
        std::size_t end = start + code.size();
        for (;;) {
            const void* carriageReturn = std::memchr(bytes + end, '\r', count - end);
            end = carriageReturn ? static_cast<std::size_t>(static_cast<const char*>(carriageReturn) - bytes) : count;
            if (end == count || bytes[end - 1] != '\n')
                break;
            ++end;
        }
        if (end + 1 >= count) {
            // The line may go on in the next block.
            position = start;
            search = Search::byteByByte;
            return false;
        }
        openingWord = word;
        openingBits = bits;
        // No line on this road is too long.
        found = std::string_view(bytes + start, end - start);
        recordBytes += found.size();
        lastLineEndLone = bytes[end + 1] != '\n';
        position = end + 1 + !lastLineEndLone;
        return true;
    }
}

// Passes over the lines up to the last one that surely lies whole in the
// block: the last CR before the block's last byte that does not follow an
// LF ends it.
void LineReader::passToLastLine()
{
    const char* bytes = block.get();
    for (std::size_t end = count - 1; end > position;) {
        --end;
        if (bytes[end] == '\r' && (end == position || bytes[end - 1] != '\n')) {
            position = end + 1 + (bytes[end + 1] == '\n');
            return;
        }
    }
}
