#include "kernels/letter_scan.h"

// The build says whether the SSE2 road is there.
#if TOVLA_SSE2
#include <emmintrin.h>
#endif

namespace {

constexpr unsigned char caseBit = 0x20;
constexpr unsigned char upperHalfBit = 0x80;

#if TOVLA_SSE2
// The look at sixteen bytes for a letter, with the letter's vectors made
// once for all the looks of one call.
struct SixteenBytes {
    explicit SixteenBytes(FirstLetter letter)
        : caseBits(_mm_set1_epi8(static_cast<char>(caseBit)))
        , small(_mm_set1_epi8(static_cast<char>(letter.smallLetter)))
        , upperHalf(_mm_set1_epi8(static_cast<char>(letter.upperHalf ? upperHalfBit : 0)))
    {
    }

    // The marks of the sixteen bytes from `at`, as bits from bit 0.
    std::uint64_t marks(const char* at) const { return marksOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))); }

    std::uint64_t marksOf(__m128i chunk) const
    {
        __m128i found
            = _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(chunk, caseBits), small), _mm_and_si128(chunk, upperHalf));
        return std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(found))};
    }

    __m128i caseBits;
    __m128i small;
    __m128i upperHalf;
};
#endif

} // namespace

bool letterScanUsesVectors()
{
#if TOVLA_SSE2
    return true;
#else
    return false;
#endif
}

namespace {

bool standsFor(char value, FirstLetter letter)
{
    auto byte = static_cast<unsigned char>(value);
    return (byte | caseBit) == letter.smallLetter || (letter.upperHalf && byte >= upperHalfBit);
}

// The pairs that begin among the `letterScanWidth` bytes from `from`.
std::uint64_t markPairsOneByOne(std::string_view bytes, std::size_t from, LetterPair pair)
{
    std::uint64_t marks = 0;
    for (std::size_t index = 0; from + index + 1 < bytes.size() && index < letterScanWidth; ++index) {
        if (standsFor(bytes[from + index], pair.first) && standsFor(bytes[from + index + 1], pair.second))
            marks |= std::uint64_t{1} << index;
    }
    return marks;
}

} // namespace

std::uint64_t markFirstLettersOneByOne(std::string_view text, std::size_t from, FirstLetter letter)
{
    std::uint64_t marks = 0;
    for (std::size_t index = 0; from + index < text.size() && index < letterScanWidth; ++index) {
        if (standsFor(text[from + index], letter))
            marks |= std::uint64_t{1} << index;
    }
    return marks;
}

// Sixteen bytes at a time; the place of a byte does not change whether it
// is marked, so the sixteen that end with the bytes looked at close the
// look, over some already looked at or before `from`, instead of the bytes
// past the last sixteen one by one.
std::uint64_t markFirstLetters(std::string_view text, std::size_t from, FirstLetter letter)
{
#if TOVLA_SSE2
    if (text.size() >= 16 && from < text.size()) {
        const std::size_t end = text.size() - from > letterScanWidth ? from + letterScanWidth : text.size();
        const SixteenBytes look(letter);
        auto marked = [&](std::size_t at) { return look.marks(text.data() + at); };
        std::uint64_t marks = 0;
        std::size_t at = from;
        for (; at + 16 <= end; at += 16)
            marks |= marked(at) << (at - from);
        if (at < end) {
            std::size_t last = end - 16;
            marks |= last >= from ? marked(last) << (last - from) : marked(last) >> (from - last);
        }
        return marks;
    }
#endif
    return markFirstLettersOneByOne(text, from, letter);
}

void markLetterWordsOneByOne(std::string_view bytes, FirstLetter letter, std::uint64_t* words)
{
    for (std::size_t from = 0; from < bytes.size(); from += letterScanWidth)
        *words++ = markFirstLettersOneByOne(bytes, from, letter);
}

// A whole run of 64 bytes at a time, in four loads; the last run, if
// short, and every run on the portable road as `markFirstLetters` takes
// it.
void markLetterWords(std::string_view bytes, FirstLetter letter, std::uint64_t* words)
{
    std::size_t from = 0;
#if TOVLA_SSE2
    static_assert(letterScanWidth == 64);
    const SixteenBytes look(letter);
    auto marked = [&](std::size_t at) { return look.marks(bytes.data() + at); };
    for (; from + letterScanWidth <= bytes.size(); from += letterScanWidth)
        *words++ = marked(from) | marked(from + 16) << 16 | marked(from + 32) << 32 | marked(from + 48) << 48;
#endif
    for (; from < bytes.size(); from += letterScanWidth)
        *words++ = markFirstLetters(bytes, from, letter);
}

void markLetterPairWordsOneByOne(std::string_view bytes, LetterPair pair, std::uint64_t* words)
{
    for (std::size_t from = 0; from < bytes.size(); from += letterScanWidth)
        *words++ = markPairsOneByOne(bytes, from, pair);
}

// A whole run at a time, each load looked at for both letters: the word of
// a run is known once the next run, whose first byte may end a pair, is
// looked at, or once the first byte after the last whole run is; what
// follows the last whole run goes one byte at a time, as does every run on
// the portable road.
void markLetterPairWords(std::string_view bytes, LetterPair pair, std::uint64_t* words)
{
    std::size_t from = 0;
#if TOVLA_SSE2
    static_assert(letterScanWidth == 64);
    const SixteenBytes first(pair.first);
    const SixteenBytes second(pair.second);
    std::uint64_t firstMarks = 0;
    std::uint64_t secondMarks = 0;
    for (; from + letterScanWidth <= bytes.size(); from += letterScanWidth) {
        std::uint64_t firstOfRun = 0;
        std::uint64_t secondOfRun = 0;
        for (std::size_t at = 0; at < letterScanWidth; at += 16) {
            __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + from + at));
            firstOfRun |= first.marksOf(chunk) << at;
            secondOfRun |= second.marksOf(chunk) << at;
        }
        if (from > 0)
            *words++ = firstMarks & (secondMarks >> 1 | secondOfRun << 63);
        firstMarks = firstOfRun;
        secondMarks = secondOfRun;
    }
    if (from > 0) {
        std::uint64_t after = from < bytes.size() && standsFor(bytes[from], pair.second) ? 1 : 0;
        *words++ = firstMarks & (secondMarks >> 1 | after << 63);
    }
#endif
    for (; from < bytes.size(); from += letterScanWidth)
        *words++ = markPairsOneByOne(bytes, from, pair);
}
