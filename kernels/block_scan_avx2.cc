#include "kernels/block_scan_avx2.h"

#include <immintrin.h>

#include <cstdint>

// Most x86-64 processors in use have AVX2, which compares 32 bytes in one
// instruction, though not all of them (some small ones lack it); the
// functions here are compiled for it on their own, and only called where
// the processor has it.

namespace {

[[gnu::target("avx2")]] __m256i load(const char* bytes)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

[[gnu::target("avx2")]] std::uint64_t bitsOf(__m256i low, __m256i high)
{
    auto lowBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(low));
    auto highBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(high));
    return std::uint64_t{highBits} << 32 | lowBits;
}

// The NUL and Ctrl-Z bytes among the 64 from `low` and `high`, added to
// those seen before.
struct VectorFacts {
    __m256i nuls;
    __m256i ctrlZs;
};

[[gnu::target("avx2")]] VectorFacts noFacts()
{
    return VectorFacts{_mm256_setzero_si256(), _mm256_setzero_si256()};
}

[[gnu::target("avx2")]] void addFacts(VectorFacts& facts, __m256i low, __m256i high)
{
    const __m256i endOfData = _mm256_set1_epi8(ctrlZ);
    facts.nuls = _mm256_or_si256(facts.nuls, _mm256_cmpeq_epi8(_mm256_min_epu8(low, high), _mm256_setzero_si256()));
    facts.ctrlZs = _mm256_or_si256(
        facts.ctrlZs, _mm256_or_si256(_mm256_cmpeq_epi8(low, endOfData), _mm256_cmpeq_epi8(high, endOfData)));
}

[[gnu::target("avx2")]] BlockFacts factsOf(const VectorFacts& facts)
{
    return BlockFacts{!_mm256_testz_si256(facts.nuls, facts.nuls), !_mm256_testz_si256(facts.ctrlZs, facts.ctrlZs)};
}

// Where the two bytes given stand in the 33 bytes from `bytes`, for each
// of the first 32.
[[gnu::target("avx2")]] __m256i opensAt(const char* bytes, __m256i first, __m256i second)
{
    return _mm256_and_si256(_mm256_cmpeq_epi8(load(bytes), first), _mm256_cmpeq_epi8(load(bytes + 1), second));
}

} // namespace

bool hasAvx2()
{
    static const bool known = __builtin_cpu_supports("avx2");
    return known;
}

[[gnu::target("avx2")]] BlockFacts classifyWordsWithAvx2(
    const char* bytes, std::size_t count, std::uint64_t* carriageReturns)
{
    const __m256i carriageReturn = _mm256_set1_epi8('\r');
    VectorFacts facts = noFacts();
    for (std::size_t word = 0; word < count / 64; ++word) {
        __m256i low = load(bytes + 64 * word);
        __m256i high = load(bytes + 64 * word + 32);
        carriageReturns[word] = bitsOf(_mm256_cmpeq_epi8(low, carriageReturn), _mm256_cmpeq_epi8(high, carriageReturn));
        addFacts(facts, low, high);
    }
    return factsOf(facts);
}

// The words that hold an opening are marked four words a turn.
[[gnu::target("avx2")]] BlockFacts findOpeningWordsWithAvx2(
    const char* bytes, std::size_t words, std::string_view code, const Openings& found)
{
    const __m256i first = _mm256_set1_epi8(code[0]);
    const __m256i second = _mm256_set1_epi8(code[1]);
    VectorFacts facts = noFacts();
    for (std::size_t word = 0; word < words; ++word) {
        const char* at = bytes + 64 * word;
        found.openings[word] = bitsOf(opensAt(at, first, second), opensAt(at + 32, first, second));
        addFacts(facts, load(at), load(at + 32));
    }
    const __m256i zero = _mm256_setzero_si256();
    for (std::size_t group = 0; group < words / 64; ++group) {
        std::uint64_t marks = 0;
        for (std::size_t four = 0; four < 16; ++four) {
            __m256i openings
                = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(found.openings + 64 * group + 4 * four));
            auto empty
                = static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(openings, zero))));
            marks |= std::uint64_t{~empty & 15} << (4 * four);
        }
        found.markedWords[group] = marks;
    }
    // The words past the last whole group, one by one; compiled for AVX2
    // too, this loop takes a tenth of what it takes for the plain road.
    for (std::size_t word = words - words % 64; word < words; ++word)
        found.markedWords[word / 64] |= std::uint64_t{found.openings[word] != 0} << (word % 64);
    return factsOf(facts);
}
