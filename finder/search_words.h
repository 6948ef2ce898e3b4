#pragma once

#include "kernels/letter_scan.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

/// Whether `byte` of code page 437 belongs to a word: the letters a to z and
/// A to Z, the digits, and the page's own letters (the accented ones, the
/// Greek ones and the like). Every other byte, the apostrophe among them,
/// stands between two words.
bool isWordByte(unsigned char byte);

/// `byte` of code page 437 as a search compares it: a letter as its plain
/// capital (a, à, á, â, ä, å, A, Ä and Å all as A), the page's letters
/// that have no plain form as their capital where the page has one (æ as
/// Æ), every other byte as it is.
unsigned char foldedByte(unsigned char byte);

/// The words of a search as the user gave them in `arguments`, folded: each
/// argument is cut at its blanks and control bytes, and each piece loses
/// the bytes before its first letter or digit and after its last, so that
/// the apostrophe of an accent typed after its letter (PERCHE') goes away.
/// An argument in UTF-8 is first written in code page 437, as the index is.
/// Pieces with no letter or digit give no word.
std::vector<std::string> searchWordsOf(std::span<const char* const> arguments);

/// What a search's reader looks for in a line: two letters one after the
/// other, or, when `paired` is false, the letter `pair.first` alone.
struct SearchLetters {
    LetterPair pair;
    bool paired = false;
};

/// The letters that a record which holds each of `words` (as
/// `searchWordsOf` gives them, at least one) holds in its text: two letters
/// that stand side by side in one of the words, the pair the fewest places
/// of a text are thought to hold; a word of one letter, if rarer.
SearchLetters rarestLettersOfWords(const std::vector<std::string>& words);

/// Whether each of `words` (as `searchWordsOf` gives them) begins a word of
/// `text`: the byte before is no word byte, or there is none, and the bytes
/// from there on fold to the word's.
bool holdsEveryWord(std::string_view text, const std::vector<std::string>& words);
