#include "finder/search_words.h"

#include "text/code_page.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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

// What a search for a word whose first byte folds to one byte looks for
// eight bytes at a time: the bytes that are that letter in either case, and
// when the letter has a form in the page's upper half, every byte from 0x80
// up. Each place found is then looked at byte by byte.
struct FirstByteFilter {
    std::uint64_t pattern = 0;
    std::uint64_t upperHalf = 0;
};

constexpr std::uint64_t everyByte(unsigned char byte)
{
    return std::uint64_t{byte} * 0x0101010101010101;
}

FirstByteFilter filterOf(unsigned char first)
{
    bool upperHalf = byteClasses.foldedFromUpperHalf[first];
    // A capital and its small letter differ in bit 5 alone; with that bit
    // set in every byte both are the small one.
    return {everyByte(static_cast<unsigned char>(first | 0x20)), upperHalf ? everyByte(0x80) : 0};
}

// The bytes among the eight of `chunk` that may open the word, as their
// high bits; a byte above one found may be marked without reason.
std::uint64_t candidates(std::uint64_t chunk, FirstByteFilter filter)
{
    std::uint64_t differences = (chunk | everyByte(0x20)) ^ filter.pattern;
    std::uint64_t equal = (differences - everyByte(0x01)) & ~differences & everyByte(0x80);
    return equal | (chunk & filter.upperHalf);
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

std::uint64_t chunkAt(std::string_view text, std::size_t position)
{
    std::uint64_t chunk;
    std::memcpy(&chunk, text.data() + position, sizeof chunk);
    if constexpr (std::endian::native == std::endian::big)
        chunk = __builtin_bswap64(chunk);
    return chunk;
}

// Whether the word begins at one of the places of `found` (the high bits of
// the bytes of a chunk from `position`) up to `lastStart`.
bool matchesAtOneOf(std::uint64_t found, std::string_view text, std::size_t position, std::size_t lastStart,
    std::string_view word)
{
    for (; found != 0; found &= found - 1) {
        std::size_t at = position + static_cast<std::size_t>(std::countr_zero(found)) / 8;
        if (at > lastStart)
            return false;
        if (matchesAt(text, at, word))
            return true;
    }
    return false;
}

bool beginsAWordOf(std::string_view text, std::string_view word)
{
    if (text.size() < word.size())
        return false;
    const std::size_t lastStart = text.size() - word.size();
    if (text.size() < 8) {
        for (std::size_t position = 0; position <= lastStart; ++position) {
            if (matchesAt(text, position, word))
                return true;
        }
        return false;
    }
    // Eight places at a time; the last chunk ends with the text, and its
    // places that the chunk before has looked at already are left out.
    const FirstByteFilter filter = filterOf(static_cast<unsigned char>(word[0]));
    std::size_t position = 0;
    for (; position + 8 <= text.size(); position += 8) {
        if (matchesAtOneOf(candidates(chunkAt(text, position), filter), text, position, lastStart, word))
            return true;
    }
    if (position == text.size())
        return false;
    std::size_t last = text.size() - 8;
    std::uint64_t seen = ~std::uint64_t{0} >> (8 * (text.size() - position));
    return matchesAtOneOf(candidates(chunkAt(text, last), filter) & ~seen, text, last, lastStart, word);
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

bool holdsEveryWord(std::string_view text, const std::vector<std::string>& words)
{
    for (const std::string& word : words) {
        if (!beginsAWordOf(text, word))
            return false;
    }
    return true;
}
