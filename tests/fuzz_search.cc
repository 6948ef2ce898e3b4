// Runs arbitrary search words and record texts through the search's word
// rules, and holds where a word is found against the rule itself, taken one
// place at a time; a text that holds the words must hold the letters the
// reader is told to look for.
//
// An input is one byte of settings, then the arguments, then the text:
//   0  the length of the arguments, whose NUL bytes separate them

#include "finder/search_words.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Whether `word` begins a word of `text`, by the rule as it is stated.
bool beginsAWordOneByOne(std::string_view text, std::string_view word)
{
    for (std::size_t start = 0; start + word.size() <= text.size(); ++start) {
        if (start > 0 && isWordByte(static_cast<unsigned char>(text[start - 1])))
            continue;
        std::size_t matched = 0;
        while (matched < word.size()
            && foldedByte(static_cast<unsigned char>(text[start + matched])) == static_cast<unsigned char>(word[matched]))
            ++matched;
        if (matched == word.size())
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t argumentsLength = static_cast<unsigned char>(input[0]);
    input.remove_prefix(1);
    if (argumentsLength > input.size())
        argumentsLength = input.size();
    std::string arguments(input.substr(0, argumentsLength));
    // The text is a copy of its own, so that a look past its end reads
    // memory the sanitizer knows to be outside it.
    std::string text(input.substr(argumentsLength));

    std::vector<std::string> pieces;
    for (std::size_t start = 0; start <= arguments.size();) {
        std::size_t end = arguments.find('\0', start);
        if (end == std::string::npos)
            end = arguments.size();
        pieces.push_back(arguments.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const char*> pointers;
    for (const std::string& piece : pieces)
        pointers.push_back(piece.c_str());

    std::vector<std::string> words = searchWordsOf(pointers);
    bool expected = true;
    for (const std::string& word : words) {
        // A word opens and closes with a word byte, and is folded already.
        if (word.empty() || !isWordByte(static_cast<unsigned char>(word.front()))
            || !isWordByte(static_cast<unsigned char>(word.back())))
            std::abort();
        for (char byte : word) {
            if (foldedByte(static_cast<unsigned char>(byte)) != static_cast<unsigned char>(byte))
                std::abort();
        }
        expected = expected && beginsAWordOneByOne(text, word);
        if (holdsEveryWord(text, {word}) != beginsAWordOneByOne(text, word))
            std::abort();
    }
    if (holdsEveryWord(text, words) != expected)
        std::abort();
    if (expected && !words.empty()) {
        SearchLetters letters = rarestLettersOfWords(words);
        std::vector<std::uint64_t> marks((text.size() + 63) / 64 + 1);
        if (letters.paired)
            markLetterPairWordsOneByOne(text, letters.pair, marks.data());
        else
            markLetterWordsOneByOne(text, letters.pair.first, marks.data());
        bool marked = false;
        for (std::uint64_t word : marks)
            marked = marked || word != 0;
        if (!marked)
            std::abort();
    }
    return 0;
}
