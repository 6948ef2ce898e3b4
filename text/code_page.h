#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// What became of a UTF-8 text on its way into code page 437.
struct EncodedText {
    /// The text in code page 437, without the characters it lacks, up to
    /// the first byte that is not UTF-8.
    std::string bytes;
    /// The characters that code page 437 lacks and that were not written in
    /// a nearest form (U+0000 among them), each once, in the order they
    /// first occur.
    std::vector<char32_t> missing;
    /// Whether the text holds bytes that are not UTF-8, and the first of
    /// them (up to four) when it does.
    bool notUtf8 = false;
    std::string badBytes;
    /// The characters written in a nearest form, each once, in the order
    /// they first occur.
    std::vector<char32_t> replaced;
};

/// Encodes the UTF-8 `text` in code page 437, each character as the byte
/// that the display draws it with. Only the printable characters count:
/// the glyphs of the control bytes 00-1F and 7F are characters the page
/// lacks, since those bytes do something else on a user's terminal, and so
/// are the control characters themselves. With `transliterate`, a lacking
/// character that has a nearest form is written in that form. `encoded` is
/// cleared first.
void encodeCodePage437(std::string_view text, bool transliterate, EncodedText& encoded);

/// The nearest form, in code page 437, of a character the page lacks:
/// typographic quotes and dashes as ASCII, an accented letter as its plain
/// one; empty when there is none.
std::string_view nearestForm(char32_t character);

/// The character that the display draws for the code page 437 `byte`.
char32_t characterOfPageByte(unsigned char byte);

/// Appends to `utf8` the characters that the display draws for the code
/// page 437 `bytes`, control bytes included, as UTF-8.
void appendCodePage437AsUtf8(std::string_view bytes, std::string& utf8);

/// `character` as the messages name it: "U+20AC".
std::string codePointName(char32_t character);

/// The UTF-8 bytes of `character`.
std::string utf8Of(char32_t character);
