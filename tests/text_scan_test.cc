#include "kernels/text_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextScan, BytesToLookAtAtTheEdgesOfTheirGroups)
{
    struct {
        unsigned char byte;
        bool lookedAt;
    } const cases[] = {
        {0x00, true}, {0x0A, true}, {0x1F, true}, {0x20, false}, {'[', false}, {'\\', true}, {']', false},
        {0x7E, false}, {0x7F, true}, {0x80, false}, {0x85, false}, {0xA5, false}, {0xBF, false}, {0xC0, true},
        {0xE8, true}, {0xFF, true},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(testCase.lookedAt, isByteToLookAt(testCase.byte)) << int{testCase.byte};
}

TEST(TextScan, VectorSearchFindsEveryByteToLookAtAsOneByteAtATimeDoes)
{
    if (!textScanUsesVectors())
        GTEST_SKIP() << "no vector road on this machine or in this build: nothing to compare";
    // Every byte on every place of texts shorter and longer than one vector,
    // around the last overlapping load above all.
    for (unsigned value = 0; value < 256; ++value) {
        for (std::size_t size : {1, 2, 15, 16, 17, 31, 32, 33, 47, 48, 49, 70}) {
            for (std::size_t at = 0; at < size; ++at) {
                std::string text(size, 'a');
                text[at] = static_cast<char>(value);
                bool expected = isByteToLookAt(static_cast<unsigned char>(value));
                ASSERT_EQ(expected, hasBytesToLookAtOneByOne(text)) << value << " at " << at << " of " << size;
                ASSERT_EQ(expected, hasBytesToLookAt(text)) << value << " at " << at << " of " << size;
            }
        }
    }
}

} // namespace
