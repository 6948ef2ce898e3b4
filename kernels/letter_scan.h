#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The search's look for the places where a word may begin: the bytes that
// may be its first letter, in either case or, for a letter with accented
// forms, as any byte of the page's upper half. Each place found is then
// looked at whole. The look has a twin that goes one byte at a time, the
// road where no vector instructions are known and what the vector road is
// checked against.

/// The bytes a first letter stands for: those that give `smallLetter` with
/// bit 5 set (the letter in either case; a digit and the byte 20 below it),
/// and with `upperHalf` every byte from 80 on.
struct FirstLetter {
    unsigned char smallLetter = 0;
    bool upperHalf = false;
};

/// The longest run of bytes one look takes: one bit a byte.
inline constexpr std::size_t letterScanWidth = 64;

/// The places among the bytes of `text` from `from` on (at most
/// `letterScanWidth` of them) where a byte stands for `letter`, as bits from
/// bit 0 for the byte at `from`; sixteen bytes at a time where the processor
/// has vector instructions, which may look at the bytes of `text` before
/// `from` as well.
std::uint64_t markFirstLetters(std::string_view text, std::size_t from, FirstLetter letter);
/// The same, one byte at a time.
std::uint64_t markFirstLettersOneByOne(std::string_view text, std::size_t from, FirstLetter letter);
/// The places of all of `bytes` where a byte stands for `letter`, as
/// `markFirstLetters` gives them for each run of `letterScanWidth` bytes in
/// turn, into `words`, one word for each run (the last one perhaps short).
void markLetterWords(std::string_view bytes, FirstLetter letter, std::uint64_t* words);
/// The same, one byte at a time.
void markLetterWordsOneByOne(std::string_view bytes, FirstLetter letter, std::uint64_t* words);

/// Two letters that stand one after the other: far fewer places of a text
/// hold both than either.
struct LetterPair {
    FirstLetter first;
    FirstLetter second;
};
/// The places of all of `bytes` where a byte stands for `pair.first` and
/// the byte after it, one of `bytes` too, for `pair.second`, as bits from
/// bit 0 for each run of `letterScanWidth` bytes in turn, into `words`, one
/// word for each run (the last one perhaps short).
void markLetterPairWords(std::string_view bytes, LetterPair pair, std::uint64_t* words);
/// The same, one byte at a time.
void markLetterPairWordsOneByOne(std::string_view bytes, LetterPair pair, std::uint64_t* words);
/// Whether `markFirstLetters` takes a vector road.
bool letterScanUsesVectors();
