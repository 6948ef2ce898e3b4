#include "kernels/block_scan.h"

// The build lists the AVX2 kernels, and says so, only for x86-64 with vector
// roads.
#if TOVLA_AVX2
#include "kernels/block_scan_avx2.h"
#endif

namespace {

void clearWords(std::uint64_t* words, std::size_t from, std::size_t count)
{
    for (std::size_t word = from / 64; word < (count + 63) / 64; ++word)
        words[word] = 0;
}

// Classifies the bytes from `start` (a multiple of 64) to `count`, one at a
// time.
BlockFacts classifyOneByOneFrom(const char* bytes, std::size_t count, std::size_t start, std::uint64_t* carriageReturns)
{
    BlockFacts facts;
    clearWords(carriageReturns, start, count);
    for (std::size_t index = start; index < count; ++index) {
        facts.holdsNul = facts.holdsNul || bytes[index] == '\0';
        facts.holdsCtrlZ = facts.holdsCtrlZ || bytes[index] == ctrlZ;
        if (bytes[index] == '\r')
            carriageReturns[index / 64] |= std::uint64_t{1} << (index % 64);
    }
    return facts;
}

// Marks the words from `first` to `last` of the openings that are not
// zero.
void markWords(const Openings& found, std::size_t first, std::size_t last)
{
    for (std::size_t word = first; word < last; ++word)
        found.markedWords[word / 64] |= std::uint64_t{found.openings[word] != 0} << (word % 64);
}

// Finds the openings of the code from `start` (a multiple of 64) to
// `count`, and what else the bytes hold, one byte at a time.
BlockFacts findOpeningsOneByOneFrom(
    const char* bytes, std::size_t count, std::size_t start, std::string_view code, const Openings& found)
{
    BlockFacts facts;
    clearWords(found.openings, start, count);
    for (std::size_t index = start; index < count; ++index) {
        facts.holdsNul = facts.holdsNul || bytes[index] == '\0';
        facts.holdsCtrlZ = facts.holdsCtrlZ || bytes[index] == ctrlZ;
        if (index + 3 <= count && bytes[index] == code[0] && bytes[index + 1] == code[1])
            found.openings[index / 64] |= std::uint64_t{1} << (index % 64);
    }
    markWords(found, start / 64, (count + 63) / 64);
    return facts;
}

#if TOVLA_AVX2
BlockFacts either(BlockFacts first, BlockFacts second)
{
    return BlockFacts{first.holdsNul || second.holdsNul, first.holdsCtrlZ || second.holdsCtrlZ};
}
#endif

} // namespace

bool blockScanUsesVectors()
{
#if TOVLA_AVX2
    return hasAvx2();
#else
    return false;
#endif
}

BlockFacts classifyBytesOneByOne(const char* bytes, std::size_t count, std::uint64_t* carriageReturns)
{
    return classifyOneByOneFrom(bytes, count, 0, carriageReturns);
}

BlockFacts classifyBytes(const char* bytes, std::size_t count, std::uint64_t* carriageReturns)
{
#if TOVLA_AVX2
    if (hasAvx2()) {
        BlockFacts words = classifyWordsWithAvx2(bytes, count, carriageReturns);
        return either(words, classifyOneByOneFrom(bytes, count, count - count % 64, carriageReturns));
    }
#endif
    return classifyBytesOneByOne(bytes, count, carriageReturns);
}

BlockFacts findOpeningsOneByOne(const char* bytes, std::size_t count, std::string_view code, Openings found)
{
    clearWords(found.markedWords, 0, (count + 63) / 64);
    return findOpeningsOneByOneFrom(bytes, count, 0, code, found);
}

BlockFacts findOpenings(const char* bytes, std::size_t count, std::string_view code, Openings found)
{
#if TOVLA_AVX2
    if (hasAvx2()) {
        clearWords(found.markedWords, 0, (count + 63) / 64);
        // The vector road stops two bytes short of the data, so that the
        // third letter of every opening it finds is data too.
        std::size_t words = count >= 2 ? (count - 2) / 64 : 0;
        BlockFacts whole = findOpeningWordsWithAvx2(bytes, words, code, found);
        return either(whole, findOpeningsOneByOneFrom(bytes, count, 64 * words, code, found));
    }
#endif
    return findOpeningsOneByOne(bytes, count, code, found);
}
