#include "finder/search_words.h"

#include "kernels/letter_scan.h"
#include "text/code_page.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace {

// The plain capitals of the letters U+00C0 to U+00FF, where the accented
// letters of the page are; a dot where the letter has none (Æ, ß) and
// where the character is no letter (× and ÷).
constexpr std::string_view latinPlainLetters = "AAAAAA.CEEEEIIIIDNOOOOO.OUUUUY.."
                                               "AAAAAA.CEEEEIIIIDNOOOOO.OUUUUY.Y";
static_assert(latinPlainLetters.size() == 0x100 - 0xC0);

constexpr char32_t multiplicationSign = 0xD7;
constexpr char32_t divisionSign = 0xF7;

bool isLetterOfThePage(char32_t character)
{
    bool latin = character >= 0xC0 && character <= 0xFF && character != multiplicationSign
        && character != divisionSign;
    // The feminine and masculine ordinals and the micro sign, the letters
    // of the extended Latin blocks (ƒ) and the Greek ones.
    bool other = character == 0xAA || character == 0xB5 || character == 0xBA
        || (character >= 0x100 && character < 0x250) || (character >= 0x370 && character < 0x400);
    return latin || other;
}

struct ByteClasses {
    std::array<bool, 256> word{};
    std::array<unsigned char, 256> folded{};
    /// Whether a byte of the upper half folds to the byte.
    std::array<bool, 256> foldedFromUpperHalf{};
};

// Read off the display's own table of the page, so that what the screen
// draws for a byte and how a search takes it are one fact.
ByteClasses makeByteClasses()
{
    ByteClasses classes;
    std::array<int, 0x100> pageByteOfLatin;
    pageByteOfLatin.fill(-1);
    for (unsigned byte = 0; byte < 256; ++byte) {
        classes.folded[byte] = static_cast<unsigned char>(byte);
        char32_t character = characterOfPageByte(static_cast<unsigned char>(byte));
        if (byte >= 0x80 && character < 0x100)
            pageByteOfLatin[character] = static_cast<int>(byte);
    }
    for (unsigned byte = 0; byte < 256; ++byte) {
        auto value = static_cast<unsigned char>(byte);
        if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z')) {
            classes.word[byte] = true;
        } else if (byte >= 'a' && byte <= 'z') {
            classes.word[byte] = true;
            classes.folded[byte] = static_cast<unsigned char>(byte - 'a' + 'A');
        } else if (byte >= 0x80 && isLetterOfThePage(characterOfPageByte(value))) {
            classes.word[byte] = true;
            char32_t character = characterOfPageByte(value);
            if (character < 0xC0 || character > 0xFF)
                continue;
            char plain = latinPlainLetters[character - 0xC0];
            if (plain != '.') {
                classes.folded[byte] = static_cast<unsigned char>(plain);
            } else if (character >= 0xE0 && character != 0xFF && pageByteOfLatin[character - 0x20] >= 0) {
                // A small letter of the Latin block stands 0x20 above its
                // capital.
                classes.folded[byte] = static_cast<unsigned char>(pageByteOfLatin[character - 0x20]);
            }
        }
    }
    for (unsigned byte = 0x80; byte < 256; ++byte)
        classes.foldedFromUpperHalf[classes.folded[byte]] = true;
    return classes;
}

const ByteClasses byteClasses = makeByteClasses();

bool opensAWord(std::string_view text, std::size_t position)
{
    return position == 0 || !byteClasses.word[static_cast<unsigned char>(text[position - 1])];
}

// The bytes that may be a word's first letter: the letter in either case
// and, when the letter has a form in the page's upper half, every byte from
// 0x80 up. A capital and its small letter differ in bit 5 alone.
FirstLetter firstLetterOf(unsigned char first)
{
    return {static_cast<unsigned char>(first | 0x20), byteClasses.foldedFromUpperHalf[first]};
}

// How many bytes in 10,000 of Italian text written in the page stand for
// each plain letter, in either case; the letters that Italian words lack
// come in names and units (Yagi, kHz, W) now and then.
constexpr std::array<std::uint64_t, 26> letterShares = {1174, 92, 450, 373, 1179, 95, 164, 154, 1128, 10, 10, 651, 251,
    688, 983, 305, 51, 637, 498, 562, 301, 210, 10, 10, 10, 49};
// The same for the page's upper half (the accented letters, most of them)
// and for each digit, which the numbers of an index's records bring.
constexpr std::uint64_t upperHalfShare = 80;
constexpr std::uint64_t digitShare = 100;

// The share of a text's bytes that the reader marks for the letter `folded`
// of a word: the letter in either case, and the upper half where the letter
// has a form there.
std::uint64_t shareOfMarks(unsigned char folded)
{
    std::uint64_t share = 0;
    if (folded >= 'A' && folded <= 'Z')
        share += letterShares[folded - 'A'];
    else if (folded >= '0' && folded <= '9')
        share += digitShare;
    if (firstLetterOf(folded).upperHalf)
        share += upperHalfShare;
    return share;
}

// A share of a text's places where a pair begins, in 10,000ths of 10,000ths,
// that of a letter alone taken as the share of a pair.
constexpr std::uint64_t wholeShare = 10000;

// The share of the places where a pair of the letters `first` and `second`
// of a word begins: each letter taken as if it came on its own, but for the
// letters that Italian writes beside a few others only: an H stands almost
// only in CH and GH, before an E or an I (che, ghiaccio), a Q before a U, so
// a pair with either is about as frequent as that letter alone.
std::uint64_t shareOfPair(unsigned char first, unsigned char second)
{
    std::uint64_t share = shareOfMarks(first) * shareOfMarks(second);
    for (unsigned char bound : {'H', 'Q'}) {
        if (first == bound || second == bound)
            share = std::max(share, shareOfMarks(bound) * wholeShare);
    }
    return share;
}

bool matchesAt(std::string_view text, std::size_t position, std::string_view word)
{
    for (std::size_t index = 0; index < word.size(); ++index) {
        if (byteClasses.folded[static_cast<unsigned char>(text[position + index])]
            != static_cast<unsigned char>(word[index]))
            return false;
    }
    return opensAWord(text, position);
}

bool beginsAWordOf(std::string_view text, std::string_view word)
{
    if (text.size() < word.size())
        return false;
    const std::size_t lastStart = text.size() - word.size();
    const FirstLetter first = firstLetterOf(static_cast<unsigned char>(word[0]));
    // The places where the first letter may stand are found many at a
    // time, and only those are looked at.
    for (std::size_t window = 0; window <= lastStart; window += letterScanWidth) {
        for (std::uint64_t marks = markFirstLetters(text, window, first); marks != 0; marks &= marks - 1) {
            std::size_t at = window + static_cast<std::size_t>(std::countr_zero(marks));
            if (at > lastStart)
                return false;
            if (matchesAt(text, at, word))
                return true;
        }
    }
    return false;
}

bool isCut(unsigned char byte)
{
    return byte <= ' ' || byte == 0x7F;
}

// The argument as code page 437 bytes: UTF-8 written in the page, the
// characters it lacks in their nearest form; anything else taken as the
// page's bytes already.
std::string inCodePage(std::string_view argument)
{
    if (std::all_of(argument.begin(), argument.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; }))
        return std::string(argument);
    EncodedText encoded;
    encodeCodePage437(argument, true, encoded);
    return encoded.notUtf8 ? std::string(argument) : std::move(encoded.bytes);
}

} // namespace

bool isWordByte(unsigned char byte)
{
    return byteClasses.word[byte];
}

unsigned char foldedByte(unsigned char byte)
{
    return byteClasses.folded[byte];
}

std::vector<std::string> searchWordsOf(std::span<const char* const> arguments)
{
    std::vector<std::string> words;
    for (const char* argument : arguments) {
        // Blanks and control bytes are ASCII, and never inside a character
        // of UTF-8: the argument is cut at them before anything else.
        std::string_view rest(argument);
        while (!rest.empty()) {
            std::size_t cut = 0;
            while (cut < rest.size() && !isCut(static_cast<unsigned char>(rest[cut])))
                ++cut;
            std::string piece = inCodePage(rest.substr(0, cut));
            rest.remove_prefix(cut < rest.size() ? cut + 1 : cut);

            auto first = std::find_if(piece.begin(), piece.end(), [](char byte) { return isWordByte(static_cast<unsigned char>(byte)); });
            auto last = std::find_if(piece.rbegin(), piece.rend(), [](char byte) { return isWordByte(static_cast<unsigned char>(byte)); }).base();
            if (first >= last)
                continue;
            std::string word(first, last);
            for (char& byte : word)
                byte = static_cast<char>(foldedByte(static_cast<unsigned char>(byte)));
            words.push_back(std::move(word));
        }
    }
    // The longest word is looked for first: it is the least likely to be
    // there, and a record that lacks one word is passed over at once.
    std::stable_sort(words.begin(), words.end(),
        [](const std::string& left, const std::string& right) { return left.size() > right.size(); });
    return words;
}

SearchLetters rarestLettersOfWords(const std::vector<std::string>& words)
{
    SearchLetters rarest{{firstLetterOf(static_cast<unsigned char>(words.front()[0])), {}}, false};
    std::uint64_t rarestShare = ~std::uint64_t{0};
    for (const std::string& word : words) {
        auto byte = [&](std::size_t index) { return static_cast<unsigned char>(word[index]); };
        if (word.size() == 1 && shareOfMarks(byte(0)) * wholeShare < rarestShare) {
            rarestShare = shareOfMarks(byte(0)) * wholeShare;
            rarest = {{firstLetterOf(byte(0)), {}}, false};
        }
        for (std::size_t index = 0; index + 1 < word.size(); ++index) {
            std::uint64_t share = shareOfPair(byte(index), byte(index + 1));
            if (share < rarestShare) {
                rarestShare = share;
                rarest = {{firstLetterOf(byte(index)), firstLetterOf(byte(index + 1))}, true};
            }
        }
    }
    return rarest;
}

bool holdsEveryWord(std::string_view text, const std::vector<std::string>& words)
{
    for (const std::string& word : words) {
        if (!beginsAWordOf(text, word))
            return false;
    }
    return true;
}
