#include "kernels/block_scan.h"

#include "reader/line_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// The CR bits of `bytes` as `classify` gives them, or the openings of a
// code, read back to the last word it must write; the words it leaves alone
// show as 0xA5 bytes.
struct Classes {
    std::vector<std::uint64_t> carriageReturns;
    BlockFacts facts;
    bool operator==(const Classes&) const = default;
};

constexpr std::uint64_t unwritten = 0xA5A5A5A5A5A5A5A5;

Classes classified(BlockFacts (*classify)(const char*, std::size_t, std::uint64_t*), const std::string& bytes)
{
    Classes classes{std::vector<std::uint64_t>((bytes.size() + 63) / 64, unwritten), {}};
    classes.facts = classify(bytes.data(), bytes.size(), classes.carriageReturns.data());
    return classes;
}

// The openings of the code VUS and their marks, read back in the same way.
struct FoundOpenings {
    std::vector<std::uint64_t> openings, markedWords;
    BlockFacts facts;
    bool operator==(const FoundOpenings&) const = default;
};

FoundOpenings openingsOf(
    BlockFacts (*find)(const char*, std::size_t, std::string_view, Openings), const std::string& bytes)
{
    std::size_t words = (bytes.size() + 63) / 64;
    FoundOpenings found{
        std::vector<std::uint64_t>(words, unwritten), std::vector<std::uint64_t>((words + 63) / 64, unwritten), {}};
    found.facts = find(bytes.data(), bytes.size(), "VUS", Openings{found.openings.data(), found.markedWords.data()});
    return found;
}

TEST(BlockScan, VectorClassesAreThoseFoundOneByteAtATime)
{
    if (!blockScanUsesVectors())
        GTEST_SKIP() << "no vector road on this machine or in this build: nothing to compare";
    // CR, LF and the code's letters on every place of a word, its last ones
    // included, and sizes on both sides of a whole number of words.
    std::mt19937 random(20261229);
    const std::string alphabet = "\r\n\r\nxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\0\x8D\x8A\x1AVUSVUSVUV"s;
    std::vector<std::size_t> sizes;
    for (std::size_t size = 0; size <= 260; ++size)
        sizes.push_back(size);
    for (std::size_t size : {indexBlockSize - 1, indexBlockSize})
        sizes.push_back(size);
    for (std::size_t size : sizes) {
        for (int round = 0; round < 4; ++round) {
            std::string bytes;
            for (std::size_t index = 0; index < size; ++index)
                bytes += alphabet[random() % alphabet.size()];
            if (round == 0 && size >= 3)
                bytes.replace(size - 3, 3, "VUS");
            ASSERT_EQ(classified(classifyBytesOneByOne, bytes), classified(classifyBytes, bytes))
                << "size " << size << " round " << round << ": " << testing::PrintToString(bytes);
            ASSERT_EQ(openingsOf(findOpeningsOneByOne, bytes), openingsOf(findOpenings, bytes))
                << "size " << size << " round " << round << ": " << testing::PrintToString(bytes);
        }
    }
}

TEST(BlockScan, ClassesFoundOneByteAtATime)
{
    // The references themselves, on a CR and a code across two words and a
    // code cut short at the end.
    std::string across = std::string(62, 'x') + "VUS\r" + std::string(10, 'x') + "\rVU";
    Classes expected{{0, std::uint64_t{1} << 1 | std::uint64_t{1} << 12}, {}};
    EXPECT_EQ(expected, classified(classifyBytesOneByOne, across));
    EXPECT_EQ(expected, classified(classifyBytes, across));
    FoundOpenings openings{{std::uint64_t{1} << 62, 0}, {1}, {}};
    EXPECT_EQ(openings, openingsOf(findOpeningsOneByOne, across));
    EXPECT_EQ(openings, openingsOf(findOpenings, across));
}

} // namespace
