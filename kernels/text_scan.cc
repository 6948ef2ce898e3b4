#include "kernels/text_scan.h"

#include <array>

// The build says whether the SSE2 road is there.
#if TOVLA_SSE2
#include <emmintrin.h>
#endif

namespace {

// The bytes the checker looks at in a record's text; it passes over every
// other byte unseen, and so may the search for them.
constexpr auto bytesToLookAt = [] {
    std::array<bool, 256> table{};
    for (std::size_t byte = 0; byte < 0x20; ++byte)
        table[byte] = true;
    table[0x7F] = true;
    table['\\'] = true;
    for (std::size_t byte = 0xC0; byte < 0x100; ++byte)
        table[byte] = true;
    return table;
}();

} // namespace

bool isByteToLookAt(unsigned char byte)
{
    return bytesToLookAt[byte];
}

bool textScanUsesVectors()
{
#if TOVLA_SSE2
    return true;
#else
    return false;
#endif
}

bool hasBytesToLookAtOneByOne(std::string_view text)
{
    for (char byte : text) {
        if (bytesToLookAt[static_cast<unsigned char>(byte)])
            return true;
    }
    return false;
}

// Sixteen bytes at a time, the table's groups as comparisons: the control
// bytes are those that 1F as their ceiling leaves alone, the bytes from C0
// on those that C0 as their floor leaves alone. The bytes past the last
// sixteen, one by one, took as long as all the rest, so the last sixteen
// close the test, over some already tested.
bool hasBytesToLookAt(std::string_view text)
{
#if TOVLA_SSE2
    if (text.size() >= 16) {
        const __m128i lastControl = _mm_set1_epi8(0x1F);
        const __m128i delete_ = _mm_set1_epi8(0x7F);
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i firstHigh = _mm_set1_epi8(static_cast<char>(0xC0));
        auto marked = [&](const char* at) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            __m128i found = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(bytes, lastControl), bytes), _mm_cmpeq_epi8(bytes, delete_)),
                _mm_or_si128(_mm_cmpeq_epi8(bytes, backslash), _mm_cmpeq_epi8(_mm_max_epu8(bytes, firstHigh), bytes)));
            return _mm_movemask_epi8(found) != 0;
        };
        for (std::size_t index = 0; index + 16 < text.size(); index += 16) {
            if (marked(text.data() + index))
                return true;
        }
        return marked(text.data() + text.size() - 16);
    }
#endif
    return hasBytesToLookAtOneByOne(text);
}

