#include "kernels/letter_scan.h"

#include "tests/guarded_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

TEST(LetterScan, TheBytesOfALetter)
{
    struct {
        FirstLetter letter;
        unsigned char byte;
        bool marked;
    } const cases[] = {
        {{'y', false}, 'y', true}, {{'y', false}, 'Y', true}, {{'y', false}, 'z', false},
        {{'y', false}, 0x98, false}, {{'y', true}, 0x98, true}, {{'y', true}, 0x7F, false},
        {{'y', true}, 0x80, true}, {{'y', true}, 0xFF, true}, {{'5', false}, '5', true},
        {{'5', false}, 0x15, true}, {{'5', false}, '6', false},
    };
    for (const auto& testCase : cases) {
        std::string byte(1, static_cast<char>(testCase.byte));
        EXPECT_EQ(testCase.marked ? 1u : 0u, markFirstLettersOneByOne(byte, 0, testCase.letter)) << int{testCase.byte};
    }
}

TEST(LetterScan, VectorLookMarksWhatOneByteAtATimeMarks)
{
    // Every byte on every place of texts shorter and longer than one vector
    // and than one look, from every start, each text ending where readable
    // memory does, so that a look that reads past it fails here in every
    // build. Without a vector road the twin still runs to the guard.
    GuardedBytes memory(160);
    for (FirstLetter letter : {FirstLetter{'e', true}, FirstLetter{'e', false}}) {
        for (unsigned value = 0; value < 256; value += 5) {
            for (std::size_t size = 1; size <= 140; ++size) {
                for (std::size_t at = 0; at < size; at += 3) {
                    std::string bytes(size, 'a');
                    bytes[at] = static_cast<char>(value);
                    bytes[size - 1 - at] = 'E';
                    std::string_view text = memory.place(bytes, 'e');
                    for (std::size_t from = 0; from < size; from += 7) {
                        std::uint64_t expected = markFirstLettersOneByOne(text, from, letter);
                        ASSERT_EQ(expected, markFirstLetters(text, from, letter))
                            << value << " at " << at << " of " << size << " from " << from;
                    }
                }
            }
        }
    }
    EXPECT_EQ(0u, markFirstLetters(memory.place("", 'e'), 0, {'e', true}));
}

TEST(LetterScan, WordsOfMarksAsOneByteAtATime)
{
    // Runs of every length up to a few words, ending where readable memory
    // does, each word written and none past the last.
    GuardedBytes memory(400);
    std::string bytes;
    for (std::size_t size = 0; size <= 330; ++size) {
        std::string_view text = memory.place(bytes, 'e');
        for (FirstLetter letter : {FirstLetter{'e', true}, FirstLetter{'e', false}}) {
            std::uint64_t expected[7];
            std::uint64_t actual[7];
            std::fill(std::begin(expected), std::end(expected), 0x5A5A);
            std::fill(std::begin(actual), std::end(actual), 0x5A5A);
            markLetterWordsOneByOne(text, letter, expected);
            markLetterWords(text, letter, actual);
            for (std::size_t word = 0; word < 7; ++word)
                ASSERT_EQ(expected[word], actual[word]) << "word " << word << " of " << size;
            ASSERT_EQ(0x5A5Au, expected[(size + 63) / 64]) << size;
        }
        bytes += "aEe\x82\x90xyz\x7F\xFF\x05"[size % 11];
    }
}

TEST(LetterScan, PairsAsOneByteAtATime)
{
    // Pairs at every place of runs of every length up to a few words, across
    // the ends of words and at the last byte, ending where readable memory
    // does, each word written and none past the last.
    GuardedBytes memory(400);
    std::string bytes;
    for (std::size_t size = 0; size <= 330; ++size) {
        std::string_view text = memory.place(bytes, 'y');
        for (LetterPair pair : {LetterPair{{'y', true}, {'a', true}}, LetterPair{{'y', false}, {'a', false}},
                 LetterPair{{'a', false}, {'a', false}}}) {
            std::uint64_t expected[7];
            std::uint64_t actual[7];
            std::fill(std::begin(expected), std::end(expected), 0x5A5A);
            std::fill(std::begin(actual), std::end(actual), 0x5A5A);
            markLetterPairWordsOneByOne(text, pair, expected);
            markLetterPairWords(text, pair, actual);
            for (std::size_t word = 0; word < 7; ++word)
                ASSERT_EQ(expected[word], actual[word]) << "word " << word << " of " << size;
            ASSERT_EQ(0x5A5Au, expected[(size + 63) / 64]) << size;
        }
        bytes += "YaYAy\x98\x85"
                 "aAyxA\x98"[size % 13];
    }
    // The twin itself: a pair is two bytes one after the other, the last
    // byte begins none.
    std::uint64_t marks[2] = {};
    markLetterPairWordsOneByOne("yAya Y\x85yaY", {{'y', true}, {'a', true}}, marks);
    EXPECT_EQ(0b10100101u, marks[0]);
}

} // namespace
