#include "kernels/block_scan.h"

#include "reader/line_reader.h"
#include "tests/guarded_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Every kernel here reads its bytes and writes its words in memory that ends
// where they do: one that strays a byte past either stops the test with a
// fault, in every build. The largest input is one block of the reader; the
// bytes before it are CRs, which a kernel that looked back would count.
std::string_view guarded(const std::string& bytes)
{
    static GuardedBytes memory(indexBlockSize);
    return memory.place(bytes, '\r');
}

constexpr std::size_t wordsOfABlock = indexBlockSize / 64;

// The CR bits of `bytes` as `classify` gives them, or the openings of a
// code, read back to the last word it must write; the words it leaves alone
// show as 0xA5 bytes.
struct Classes {
    std::vector<std::uint64_t> carriageReturns;
    BlockFacts facts;
    bool operator==(const Classes&) const = default;
};

constexpr std::uint64_t unwritten = 0xA5A5A5A5A5A5A5A5;

Classes classified(BlockFacts (*classify)(const char*, std::size_t, std::uint64_t*), std::string_view bytes)
{
    static GuardedBytes memory(8 * wordsOfABlock);
    std::size_t words = (bytes.size() + 63) / 64;
    std::uint64_t* carriageReturns = memory.words(words, unwritten);
    BlockFacts facts = classify(bytes.data(), bytes.size(), carriageReturns);
    return Classes{{carriageReturns, carriageReturns + words}, facts};
}

// The openings of the code VUS and their marks, read back in the same way.
struct FoundOpenings {
    std::vector<std::uint64_t> openings, markedWords;
    BlockFacts facts;
    bool operator==(const FoundOpenings&) const = default;
};

FoundOpenings openingsOf(
    BlockFacts (*find)(const char*, std::size_t, std::string_view, Openings), std::string_view bytes)
{
    static GuardedBytes openingsMemory(8 * wordsOfABlock);
    static GuardedBytes marksMemory(8 * (wordsOfABlock + 63) / 64);
    std::size_t words = (bytes.size() + 63) / 64;
    std::size_t marks = (words + 63) / 64;
    Openings found{openingsMemory.words(words, unwritten), marksMemory.words(marks, unwritten)};
    BlockFacts facts = find(bytes.data(), bytes.size(), "VUS", found);
    return FoundOpenings{{found.openings, found.openings + words}, {found.markedWords, found.markedWords + marks}, facts};
}

TEST(BlockScan, VectorClassesAreThoseFoundOneByteAtATimeToTheLastByte)
{
    // CR, LF and the code's letters on every place of a word, its last ones
    // included, on sizes on both sides of a whole number of words, of a
    // whole group of 64 words (the marks) and of a block. Each input ends
    // with random bytes or with what may open a line, or end the data, on
    // its last bytes. Without a vector road the twins still run, to the
    // guard as well.
    std::mt19937 random(20261229);
    const std::string alphabet = "\r\n\r\nxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\0\x8D\x8A\x1AVUSVUSVUV"s;
    const std::string endings[] = {"", "", "VUS", "VU", "V", "\r", "\r\n", "\0", "\x1A"};
    std::vector<std::size_t> sizes;
    for (std::size_t size = 0; size <= 300; ++size)
        sizes.push_back(size);
    for (std::size_t whole : {std::size_t{64 * 64}, std::size_t{2 * 64 * 64}, indexBlockSize}) {
        for (std::size_t size = whole - 3; size <= whole + 3 && size <= indexBlockSize; ++size)
            sizes.push_back(size);
    }
    for (std::size_t size : sizes) {
        for (const std::string& ending : endings) {
            if (ending.size() > size)
                continue;
            std::string bytes;
            for (std::size_t index = ending.size(); index < size; ++index)
                bytes += alphabet[random() % alphabet.size()];
            bytes += ending;
            std::string_view placed = guarded(bytes);
            ASSERT_EQ(classified(classifyBytesOneByOne, placed), classified(classifyBytes, placed))
                << "size " << size << ": " << testing::PrintToString(bytes);
            ASSERT_EQ(openingsOf(findOpeningsOneByOne, placed), openingsOf(findOpenings, placed))
                << "size " << size << ": " << testing::PrintToString(bytes);
        }
    }
}

TEST(BlockScan, ClassesFoundOneByteAtATime)
{
    // The references themselves, on a CR and a code across two words and a
    // code cut short at the end, and on openings at the edges of words.
    std::string across = std::string(62, 'x') + "VUS\r" + std::string(10, 'x') + "\rVU";
    Classes expected{{0, std::uint64_t{1} << 1 | std::uint64_t{1} << 12}, {}};
    EXPECT_EQ(expected, classified(classifyBytesOneByOne, guarded(across)));
    EXPECT_EQ(expected, classified(classifyBytes, guarded(across)));
    // Openings on the first and last places of a word, in the last word
    // only, and in a word past the first group of 64, whose mark opens the
    // second word of marks.
    auto bit = [](int place) { return std::uint64_t{1} << place; };
    std::vector<std::uint64_t> pastAGroup(65, 0);
    pastAGroup[64] = bit(0);
    const struct {
        std::string bytes;
        FoundOpenings openings;
    } cases[] = {
        {across, {{bit(62), 0}, {bit(0)}, {}}},
        {std::string(65, 'x') + "VUS", {{0, bit(1)}, {bit(1)}, {}}},
        {"VUS" + std::string(124, 'x') + "VUS", {{bit(0), bit(63), 0}, {bit(0) | bit(1)}, {}}},
        {std::string(64 * 64, 'x') + "VUS", {pastAGroup, {0, bit(0)}, {}}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(testCase.openings, openingsOf(findOpeningsOneByOne, guarded(testCase.bytes))) << testCase.bytes.size();
        EXPECT_EQ(testCase.openings, openingsOf(findOpenings, guarded(testCase.bytes))) << testCase.bytes.size();
    }
}

} // namespace
