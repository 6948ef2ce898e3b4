// The rules of a search's words: how they are made from the arguments and
// where they match a record's text.

#include "finder/search_words.h"
#include "tests/guarded_bytes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string> wordsOf(std::vector<const char*> arguments)
{
    return searchWordsOf(arguments);
}

TEST(SearchWords, MadeFromTheArguments)
{
    struct WordsCase {
        std::vector<const char*> arguments;
        std::vector<std::string> words;
    };
    const WordsCase cases[] = {
        {{"yagi"}, {"YAGI"}},
        {{"perch\x82"}, {"PERCHE"}},
        {{"perch\xC3\xA9"}, {"PERCHE"}},
        {{"PERCHE'"}, {"PERCHE"}},
        {{"com\xE2\x80\x99\xC3\xA8"}, {"COM'E"}},
        {{"(5/8)"}, {"5/8"}},
        {{"d'onda"}, {"D'ONDA"}},
        {{"\x91\x92"}, {"\x92\x92"}},
        {{"\xE1"}, {"\xE1"}},
        {{"a  b\tc"}, {"A", "B", "C"}},
        {{"-", "'", ""}, {}},
        // The longest first, the others in their order.
        {{"ab", "cdef", "gh"}, {"CDEF", "AB", "GH"}},
    };
    for (const WordsCase& wordsCase : cases)
        EXPECT_EQ(wordsCase.words, wordsOf(wordsCase.arguments)) << wordsCase.arguments.size();
}

// A word at every place of texts of every length, so that each place of
// each chunk of eight, and of the last one, is looked at; the text ends
// where its memory does, and the byte before it would open no word.
TEST(SearchWords, AWordAtEveryPlace)
{
    // A word whose first letter has forms in the page's upper half, and
    // one whose has none.
    struct PlaceCase {
        const char* word;
        std::string inText;
    };
    GuardedBytes memory(64);
    for (const PlaceCase& placeCase : {PlaceCase{"\x82y", "\x90Y"}, PlaceCase{"py", "Py"}}) {
        const std::vector<std::string> words = wordsOf({placeCase.word});
        for (std::size_t length = 1; length <= 40; ++length) {
            for (std::size_t place = 0; place < length; ++place) {
                std::string text(length, '.');
                std::string put = placeCase.inText.substr(0, length - place);
                text.replace(place, put.size(), put);
                bool fits = place + 2 <= length;
                EXPECT_EQ(fits, holdsEveryWord(memory.place(text, 'x'), words)) << placeCase.word << " length " << length << " place " << place;
                // Inside a word it is not found.
                if (place > 0) {
                    text[place - 1] = 'x';
                    EXPECT_FALSE(holdsEveryWord(memory.place(text, 'x'), words)) << placeCase.word << " length " << length << " place " << place;
                }
            }
        }
    }
}

// The letters a search's reader looks for: the rarest pair, and a text that
// holds the words always holds them, whatever the case and the accents of
// its letters.
TEST(SearchWords, EveryTextThatHoldsTheWordsHoldsTheirRarestLetters)
{
    struct RarestCase {
        std::vector<const char*> arguments;
        /// The small letters of the pair, or the letter.
        std::string pair;
    };
    const RarestCase cases[] = {
        {{"yagi"}, "ya"},
        {{"zzz"}, "zz"},
        // An H comes almost only after a C or a G, a Q before a U.
        {{"perche", "ele"}, "rc"},
        {{"quad"}, "ad"},
        {{"a", "kw"}, "kw"},
        {{"5/8"}, "5/"},
        {{"x"}, "x"},
    };
    for (const RarestCase& rarestCase : cases) {
        SearchLetters letters = rarestLettersOfWords(wordsOf(rarestCase.arguments));
        std::string found(1, static_cast<char>(letters.pair.first.smallLetter));
        if (letters.paired)
            found += static_cast<char>(letters.pair.second.smallLetter);
        EXPECT_EQ(rarestCase.pair, found) << rarestCase.arguments[0];
    }

    const std::string pieces[] = {"y", "Y", "\x98", "a", "A", "\x85", "g", "i", "zz", "Z", "z", "perch", "\x82", "E",
        "e", "l", "kw", "K", "W", " ", "-", "'", "5", "/8"};
    const std::vector<std::vector<const char*>> searches
        = {{"yagi"}, {"zzz"}, {"perche", "ele"}, {"a", "kw"}, {"e"}, {"5/8"},
            {"\x98"
             "a"}};
    std::mt19937 random(20270104);
    for (const std::vector<const char*>& search : searches) {
        const std::vector<std::string> words = wordsOf(search);
        SearchLetters letters = rarestLettersOfWords(words);
        for (int round = 0; round < 3000; ++round) {
            std::string text;
            while (text.size() < 12)
                text += pieces[random() % std::size(pieces)];
            if (!holdsEveryWord(text, words))
                continue;
            std::uint64_t marks[2] = {};
            if (letters.paired)
                markLetterPairWordsOneByOne(text, letters.pair, marks);
            else
                markLetterWordsOneByOne(text, letters.pair.first, marks);
            ASSERT_TRUE(marks[0] != 0 || marks[1] != 0) << search[0] << " in " << text;
        }
    }
}

} // namespace
