#include "kernels/text_scan.h"

#include "tests/guarded_bytes.h"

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
    // Every byte on every place of texts shorter and longer than one vector,
    // around the last overlapping load above all, each text ending where
    // readable memory does, so that a search that reads past it fails here
    // in every build, and after backslashes, which one that looks back
    // would see. Without a vector road the twin still runs to the guard.
    GuardedBytes memory(64);
    for (unsigned value = 0; value < 256; ++value) {
        for (std::size_t size = 1; size <= 70; ++size) {
            for (std::size_t at = 0; at < size; ++at) {
                std::string bytes(size, 'a');
                bytes[at] = static_cast<char>(value);
                std::string_view text = memory.place(bytes, '\\');
                bool expected = isByteToLookAt(static_cast<unsigned char>(value));
                ASSERT_EQ(expected, hasBytesToLookAtOneByOne(text)) << value << " at " << at << " of " << size;
                ASSERT_EQ(expected, hasBytesToLookAt(text)) << value << " at " << at << " of " << size;
            }
        }
    }
    std::string_view none = memory.place("", '\\');
    EXPECT_FALSE(hasBytesToLookAtOneByOne(none));
    EXPECT_FALSE(hasBytesToLookAt(none));
}

} // namespace
