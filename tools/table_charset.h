#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

/// The character sets a table may come in. A spreadsheet's default export
/// is Windows-1252; its "Unicode" export is UTF-16, found by its byte-order
/// mark.
enum class TableCharset { utf8, windows1252, iso88591, utf16LittleEndian, utf16BigEndian };

/// The sets that `--charset` names, by the names it takes.
struct CharsetName {
    std::string_view name;
    TableCharset charset;
};
inline constexpr auto charsetNames = std::to_array<CharsetName>({
    {"utf-8", TableCharset::utf8},
    {"windows-1252", TableCharset::windows1252},
    {"iso-8859-1", TableCharset::iso88591},
});

/// The sets by the other names people write them with: without the hyphen,
/// as code pages, as Latin-1.
inline constexpr auto charsetAliases = std::to_array<CharsetName>({
    {"utf8", TableCharset::utf8},
    {"windows1252", TableCharset::windows1252},
    {"cp1252", TableCharset::windows1252},
    {"cp-1252", TableCharset::windows1252},
    {"iso8859-1", TableCharset::iso88591},
    {"iso88591", TableCharset::iso88591},
    {"iso_8859-1", TableCharset::iso88591},
    {"latin1", TableCharset::iso88591},
    {"latin-1", TableCharset::iso88591},
    {"l1", TableCharset::iso88591},
});

/// The set that `given` names, among `charsetNames` and `charsetAliases`, in
/// any case; false when it names none.
bool charsetNamed(std::string_view given, TableCharset& charset);

/// The name of `charset` as `charsetNames` gives it; UTF-16 as "utf-16".
std::string_view charsetName(TableCharset charset);

/// The character that windows-1252 gives the byte `byte`.
char32_t windows1252Character(unsigned char byte);

/// The bytes that a table in the single-byte `charset` held, given the
/// UTF-8 it was read as.
std::string bytesAsRead(TableCharset charset, std::string_view utf8);

/// The most bytes of UTF-8 that one byte of a table in any set becomes.
inline constexpr std::size_t mostUtf8PerByte = 3;

/// The UTF-16 set whose byte-order mark `start` opens with, and the mark's
/// length; 0 when it opens with none.
std::size_t utf16MarkOf(std::string_view start, TableCharset& charset);

/// Writes the `bytes` of a table in `charset` (not UTF-8) as UTF-8 to `to`,
/// which has room for `mostUtf8PerByte` bytes for each of them, and yields
/// how many of `bytes` it took: a UTF-16 character cut at the end of
/// `bytes` is left for the next call, or, when `last`, written as U+FFFD, as
/// is a surrogate without its partner. `written` gets the bytes written.
std::size_t decodeTable(TableCharset charset, std::string_view bytes, bool last, char* to, std::size_t& written);
