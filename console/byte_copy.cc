#include "console/byte_copy.h"

#include <algorithm>
#include <bit>

// The build says whether the SSE2 road is there.
#if TOVLA_SSE2
#include <emmintrin.h>
#endif

bool byteCopyUsesVectors()
{
#if TOVLA_SSE2
    return true;
#else
    return false;
#endif
}

std::size_t copyUpToLowByteOneByOne(std::string_view text, char* to)
{
    std::size_t index = 0;
    for (; index < text.size() && static_cast<unsigned char>(text[index]) >= firstPlainByte; ++index)
        to[index] = text[index];
    return index;
}

// Sixteen bytes are looked at and stored in one instruction each where the
// processor has SSE2; the last sixteen overlap the ones before rather than
// going byte by byte, in the text and in the copy, where the bytes they
// store again are the same. A byte is low when taking the first plain byte
// as its floor changes it.
std::size_t copyUpToLowByte(std::string_view text, char* to)
{
#if TOVLA_SSE2
    const char* bytes = text.data();
    std::size_t size = text.size();
    if (size >= 16) {
        const __m128i floor = _mm_set1_epi8(static_cast<char>(firstPlainByte));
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
    return smallest >= firstPlainByte;
}

// The copy and the look for low bytes in one pass, sixteen bytes a turn
// where the processor has SSE2: the smallest byte of the text is known at
// the end. The last sixteen overlap the ones before, in the text and in the
// copy.
bool copyPlain(std::string_view text, char* to)
{
#if TOVLA_SSE2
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
        const __m128i floor = _mm_set1_epi8(static_cast<char>(firstPlainByte));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(smallest, floor), smallest)) == 0xFFFF;
    }
#endif
    return copyPlainOneByOne(text, to);
}
