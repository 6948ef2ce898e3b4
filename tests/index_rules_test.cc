// The rules of tovla-index one by one: how a table is read, how a text goes
// into code page 437 and back, and how a record is laid out and split; and
// the round trips over a few thousand random tables with a fixed seed.

#include "text/ascii_text.h"
#include "text/code_page.h"
#include "tools/csv_table.h"
#include "tools/index_table.h"
#include "tools/record_row.h"
#include "text/listing_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The three vectors run in parallel: readTable pushes to them together, so rows[1], lines[1] and
// faults[1] speak of the same row, and the tests index them that way.
struct ReadTable {
    Rows rows;
    std::vector<std::size_t> lines;
    std::vector<CsvFault> faults;
    char separator = 0;
};

// The table a test reads, served from memory a few bytes at a time or all
// at once, as a pipe or a file would give it.
struct MemoryTable {
    // A view, not a copy: the string behind it must live until the last read. readTable keeps to
    // this, as its argument lives through the whole call.
    std::string_view bytes;
    std::size_t position = 0;
    // Zero means no limit, so a read gives as much as it is asked for.
    std::size_t mostPerRead = 0;
} memoryTable;

// Takes its arguments as POSIX read does and, like it, gives 0 at the end of the data. The
// descriptor is ignored: a plain function has nowhere to carry the table, which is why it stands
// in memoryTable.
ssize_t readMemoryTable(int, void* buffer, std::size_t size)
{
    std::size_t left = memoryTable.bytes.size() - memoryTable.position;
    // The least of what is asked, what is left and the limit. Where the limit is zero, size takes
    // its place; a zero in the minimum would look like the end of the table at the first read.
    // With 16 bytes, a limit of 3 and a larger size asked, the reads give 3 five times, then 1,
    // then 0.
    std::size_t taken = std::min({size, left, memoryTable.mostPerRead ? memoryTable.mostPerRead : size});
    std::memcpy(buffer, memoryTable.bytes.data() + memoryTable.position, taken);
    memoryTable.position += taken;
    return static_cast<ssize_t>(taken);
}

ReadTable readTable(const std::string& bytes, TableCharset charset = TableCharset::utf8, std::size_t mostPerRead = 0)
{
    ReadTable read;
    // Must come before the reader's first read: it also puts the position back to 0, which the
    // table before left at its own end.
    memoryTable = MemoryTable{bytes, 0, mostPerRead};
    CsvReader reader(TableInput{readMemoryTable, 0}, charset);
    CsvRow row;
    while (reader.readRow(row)) {
        // The fields are copied because the same row object is filled again by the next readRow.
        read.rows.push_back(row.fields);
        read.lines.push_back(row.line);
        read.faults.push_back(row.fault);
    }
    // Asked for after the last row, since the reader works the separator out from the table. For
    // an empty table, or a header without one, the cases below expect a comma.
    read.separator = reader.separator();
    return read;
}

// `lines` holds the line on which each row begins, counted from 1, which is not the row's number
// once a quoted field spans lines.
struct CsvCase {
    const char* name;
    std::string table;
    Rows rows;
    std::vector<std::size_t> lines;
    char separator;
};

const CsvCase csvCases[] = {
    {"semicolons and CR LF", "a;b\r\nc;d\r\n", {{"a", "b"}, {"c", "d"}}, {1, 2}, ';'},
    {"commas and LF, no last line end", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}, ','},
    {"tabs", "a\tb\n1\t2,3;4\n", {{"a", "b"}, {"1", "2,3;4"}}, {1, 2}, '\t'},
    {"lone CR line ends", "a;b\rc;d\r", {{"a", "b"}, {"c", "d"}}, {1, 2}, ';'},
    {"a byte-order mark", "\xEF\xBB\xBF" "a;b\r\n", {{"a", "b"}}, {1}, ';'},
    {"quoted separators, quotes and line ends", "a;b\r\n\"x;y\";\"il \"\"Q\"\"\r\nsotto\"\r\nz;w\r\n",
        {{"a", "b"}, {"x;y", "il \"Q\"\r\nsotto"}, {"z", "w"}}, {1, 2, 4}, ';'},
    {"separators inside quotes in the header do not count", "\"a,b,c\";d\n", {{"a,b,c", "d"}}, {1}, ';'},
    {"empty fields and an empty row", "a;;b\r\n\r\n;;\r\n", {{"a", "", "b"}, {""}, {"", "", ""}}, {1, 2, 3}, ';'},
    {"an empty quoted field", "a;\"\";b\n", {{"a", "", "b"}}, {1}, ';'},
    {"a quote inside an unquoted field is kept", "a;b\"c\n", {{"a", "b\"c"}}, {1}, ';'},
    {"no separator at all", "titolo\n", {{"titolo"}}, {1}, ','},
    {"an empty table", "", {}, {}, ','},
    {"lone CRs in a field count as lines", "a;b\r\"1\r2\";x\ry;z\r", {{"a", "b"}, {"1\r2", "x"}, {"y", "z"}}, {1, 2, 4},
        ';'},
    {"line feeds in a field count as lines", "a,b\n\"1\n2\n3\",x\ny,z\n", {{"a", "b"}, {"1\n2\n3", "x"}, {"y", "z"}},
        {1, 2, 5}, ','},
};

TEST(CsvReader, ReadsRowsFieldsAndLines)
{
    for (const CsvCase& csvCase : csvCases) {
        ReadTable read = readTable(csvCase.table);
        EXPECT_EQ(csvCase.rows, read.rows) << csvCase.name;
        EXPECT_EQ(csvCase.lines, read.lines) << csvCase.name;
        EXPECT_EQ(csvCase.separator, read.separator) << csvCase.name;
        for (CsvFault fault : read.faults)
            EXPECT_EQ(CsvFault::none, fault) << csvCase.name;
    }
}

TEST(CsvReader, ReadsOtherCharsetsAsUtf8HoweverTheReadsCutThem)
{
    const std::string utf8Rows = "codice;titolo\r\nDIR;\"Città, 45° – €\"\r\nVUS;😀\r\n";
    const Rows rows = {{"codice", "titolo"}, {"DIR", "Città, 45° – €"}, {"VUS", "😀"}};
    // The byte 80 tells the two single-byte sets apart: it is the euro sign in Windows-1252 and
    // U+0080 in ISO-8859-1. The Windows-1252 table has one row less, as that set has no emoji.
    struct Case {
        const char* name;
        // The UTF-16 tables hold NUL bytes, so they are built with their lengths, 16 and 11; a
        // bare literal would end at its first NUL. In the first, 3D D8 00 DE is the pair D83D
        // DE00, the emoji. In the second, D83D is followed by a separator and the last 00 has no
        // partner, and each becomes U+FFFD.
        std::string table;
        TableCharset charset;
        Rows rows;
    } const cases[] = {
        {"UTF-8", utf8Rows, TableCharset::utf8, rows},
        {"Windows-1252", "codice;titolo\r\nDIR;\"Citt\xE0, 45\xB0 \x96 \x80\"\r\n", TableCharset::windows1252,
            {rows[0], rows[1]}},
        {"ISO-8859-1", "a;\xE0\x80\r\n", TableCharset::iso88591, {{"a", "à\u0080"}}},
        {"UTF-16 little-endian, whatever set was asked",
            std::string("\xFF\xFE" "a\0;\0\xE0\0\r\0\n\0=\xD8\0\xDE", 16), TableCharset::windows1252,
            {{"a", "à"}, {"😀"}}},
        {"UTF-16 big-endian, a surrogate alone and a byte left over",
            std::string("\xFE\xFF\0a\xD8\x3D\0;\0b\0", 11), TableCharset::utf8, {{"a\uFFFD", "b\uFFFD"}}},
    };
    for (const Case& testCase : cases) {
        // Whole reads first, then reads that cut characters: one byte a read splits each character
        // longer than a byte, and three bytes split the four-byte emoji and leave half of a UTF-16
        // unit for the next read.
        for (std::size_t mostPerRead : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
            ReadTable read = readTable(testCase.table, testCase.charset, mostPerRead);
            EXPECT_EQ(testCase.rows, read.rows) << testCase.name << ", " << mostPerRead << " bytes a read";
        }
    }
}

TEST(CsvReader, TellsBadQuotesOnTheRowTheyOpen)
{
    // The fault marks its row and does not stop the reading: the row after it comes back with
    // none.
    ReadTable after = readTable("a;b\n\"x\"y;z\nc;d\n");
    ASSERT_EQ(3u, after.rows.size());
    EXPECT_EQ(CsvFault::textAfterQuote, after.faults[1]);
    EXPECT_EQ(CsvFault::none, after.faults[2]);

    ReadTable unclosed = readTable("a;b\nc;d\n\"x;y\nz;w\n");
    ASSERT_EQ(3u, unclosed.rows.size());
    EXPECT_EQ(CsvFault::unclosedQuote, unclosed.faults[2]);
    EXPECT_EQ(3u, unclosed.lines[2]);
}

TEST(CsvReader, RowsLongerThanABlock)
{
    // The longest row the reader keeps, in two fields.
    std::string longField(longestTableRow / 2, 'x');
    // Keeps the test to its purpose: with a smaller limit the long row might fit in one block, and
    // the test would pass without crossing a block end.
    static_assert(longestTableRow > 64 * 1024);
    // One half is quoted and the other not, so both ways of reading a field meet the length. The
    // quotes and the separator come on top of the limit, which counts the bytes of the fields.
    ReadTable read = readTable("a;b\n\"" + longField + "\";" + longField + "\nc;d\n");
    ASSERT_EQ(3u, read.rows.size());
    EXPECT_EQ(longField, read.rows[1][0]);
    EXPECT_EQ(longField, read.rows[1][1]);
    EXPECT_EQ(CsvFault::none, read.faults[1]);
    EXPECT_EQ((std::vector<std::string>{"c", "d"}), read.rows[2]);
}

// `count` bytes x and then `after`.
std::string bytesBetween(std::size_t count, std::string_view after)
{
    return std::string(count, 'x').append(after);
}

TEST(CsvReader, KeepsOnlyTheStartOfARowTooLong)
{
    // The first two rows are one byte over: longestTableRow bytes x in one field and a single
    // letter in the other. In the last, mostTableFields separators make one field more than the
    // limit, though all are empty.
    struct Case {
        const char* name;
        std::string row;
    } const cases[] = {
        {"a byte too many", std::string("a;").append(bytesBetween(longestTableRow, "\n"))},
        {"a byte too many between quotes", std::string("\"").append(bytesBetween(longestTableRow, "\";b\n"))},
        {"a line of a megabyte", bytesBetween(1 << 20, ";b\n")},
        {"too many fields", std::string(mostTableFields, ';').append("\n")},
    };
    for (const Case& testCase : cases) {
        ReadTable read = readTable(std::string("a;b\n").append(testCase.row).append("c;d\n"));
        ASSERT_EQ(3u, read.rows.size()) << testCase.name;
        EXPECT_EQ(CsvFault::rowTooLong, read.faults[1]) << testCase.name;
        // Adds up what the reader kept of the row, which must stay within the limit however long
        // the row was.
        std::size_t held = 0;
        for (const std::string& field : read.rows[1])
            held += field.size();
        EXPECT_LE(held, longestTableRow) << testCase.name;
        EXPECT_LE(read.rows[1].size(), mostTableFields) << testCase.name;
        // The rest of the long row is dropped up to its line end, so the next row is read whole
        // and its line is still 3.
        EXPECT_EQ((std::vector<std::string>{"c", "d"}), read.rows[2]) << testCase.name;
        EXPECT_EQ(3u, read.lines[2]) << testCase.name;
    }
}

// Pieces that titles are made of, in UTF-8: letters, the accents code page
// 437 has, quotes, separators and blanks.
const std::vector<std::string> titlePieces = {"a", "Z", "7", " ", "  ", "\"", "\"\"", ";", ",", "'", "-", "/", "à",
    "è", "é", "ì", "ò", "ù", "ç", "É", "ñ", "°", "±", "½", "ß", "µ", "·", "Yagi", "MHz", ":"};

// Takes remainders of the generator's numbers directly. The standard fixes what mt19937 gives for
// a seed but not how its distributions use it, so a seed makes the same titles with any standard
// library.
std::string randomTitle(std::mt19937& random, bool withLineEnds)
{
    std::vector<std::string> pieces = titlePieces;
    // For CSV fields only: the encoder counts a tab or a line feed among the characters the page
    // lacks, so titles meant for a record are drawn without them.
    if (withLineEnds) {
        pieces.push_back("\r\n");
        pieces.push_back("\n");
        pieces.push_back("\r");
        pieces.push_back("\t");
    }
    std::string title;
    // From 0 to 15 pieces, so a title may be empty, or nothing but blanks.
    std::size_t count = random() % 16;
    for (std::size_t index = 0; index < count; ++index)
        title += pieces[random() % pieces.size()];
    return title;
}

// Gives 1 to mostDigits digits, so mostDigits must not be 0. Leading zeros are left in: "007" has
// to come back as the same text, not as the number 7.
std::string randomNumber(std::mt19937& random, std::size_t mostDigits)
{
    std::string number;
    std::size_t digits = 1 + random() % mostDigits;
    for (std::size_t index = 0; index < digits; ++index)
        number += static_cast<char>('0' + random() % 10);
    return number;
}

TEST(CsvReader, ReadsBackEveryTableWritten)
{
    std::mt19937 random(7);
    for (int tableNumber = 0; tableNumber < 3000; ++tableNumber) {
        char separator = csvSeparators[random() % csvSeparators.size()];
        // A plain header with two separators lets the reader find the separator, whatever commas,
        // semicolons or tabs the random fields below it hold.
        Rows rows = {{"codice", "titolo", "pagina"}};
        std::size_t rowCount = 1 + random() % 6;
        for (std::size_t row = 0; row < rowCount; ++row)
            rows.push_back({randomTitle(random, true), randomTitle(random, true), randomTitle(random, true)});
        std::string bytes;
        for (const auto& row : rows) {
            for (std::size_t field = 0; field < row.size(); ++field) {
                if (field > 0)
                    bytes += separator;
                appendCsvField(bytes, row[field], separator);
            }
            // The line end is drawn for each row, so one table may mix CR LF and lone LF.
            bytes += random() % 2 ? "\r\n" : "\n";
        }
        ReadTable read = readTable(bytes);
        ASSERT_EQ(rows, read.rows) << "table " << tableNumber << ":\n" << bytes;
        ASSERT_EQ(separator, read.separator);
    }
}

// `missing` lists the characters that could not be written, each once and in the order they first
// appear. `badBytes` gives in hexadecimal the bytes from the first that is not UTF-8; what stands
// before it is still encoded.
struct EncodeCase {
    const char* name;
    std::string utf8;
    bool transliterate;
    std::string bytes;
    std::vector<char32_t> missing;
    std::string badBytes;
};

// For "12 €" the plain road writes "12 " and reports 20AC, while transliterating writes "12 EUR"
// and reports nothing. Latin-1 "perché sì" stops at E9, which opens no valid sequence, leaving E9
// 20 73 EC. Literals are split after an escape, as in "\xFF" "b", because b is a hexadecimal digit
// and would join it.
const EncodeCase encodeCases[] = {
    {"ASCII", "Yagi 3 el. ~{}", false, "Yagi 3 el. ~{}", {}, ""},
    {"Italian accents", "àèéìòù", false, "\x85\x8A\x82\x8D\x95\x97", {}, ""},
    {"signs of the page", "45° ±½ ß µ", false, "45\xF8 \xF1\xAB \xE1 \xE6", {}, ""},
    {"a no-break space", "a\xC2\xA0" "b", false, "a\xFF" "b", {}, ""},
    {"the euro sign", "12 €", false, "12 ", {0x20AC}, ""},
    {"the euro sign written out", "12 €", true, "12 EUR", {}, ""},
    {"typographic quotes and dashes", "“a” ‘b’ – —…", true, "\"a\" 'b' - -...", {}, ""},
    {"capitals with a grave accent", "È À", true, "E' A'", {}, ""},
    {"a glyph of a control byte", "☺", true, "", {0x263A}, ""},
    {"every character the page lacks, each once", "’a“b”–…’", false, "ab", {0x2019, 0x201C, 0x201D, 0x2013, 0x2026},
        ""},
    {"a tab", "a\tb", true, "ab", {0x09}, ""},
    {"DEL", "a\x7F", true, "a", {0x7F}, ""},
    {"a line feed", "a\nb", false, "ab", {0x0A}, ""},
    {"a NUL byte", std::string("a\0b", 3), true, "ab", {0x00}, ""},
    {"Latin-1 instead of UTF-8", "perch\xE9 s\xEC", false, "perch", {}, "E9 20 73 EC"},
    {"an overlong form", "\xC0\xAF", false, "", {}, "C0 AF"},
    {"a surrogate", "\xED\xA0\x80", false, "", {}, "ED A0 80"},
    {"a sequence cut short", "ab\xE2\x82", false, "ab", {}, "E2 82"},
};

TEST(CodePage437, EncodesWhatThePageHas)
{
    for (const EncodeCase& encodeCase : encodeCases) {
        EncodedText encoded;
        encodeCodePage437(encodeCase.utf8, encodeCase.transliterate, encoded);
        EXPECT_EQ(encodeCase.bytes, encoded.bytes) << encodeCase.name;
        EXPECT_EQ(encodeCase.missing, encoded.missing) << encodeCase.name;
        EXPECT_EQ(!encodeCase.badBytes.empty(), encoded.notUtf8) << encodeCase.name;
        EXPECT_EQ(encodeCase.badBytes, encoded.badBytes) << encodeCase.name;
    }
}

TEST(CodePage437, EveryPrintableByteComesBackFromItsCharacter)
{
    // The display draws 00 as a blank, which comes back as 20.
    for (unsigned byte = 1; byte < 256; ++byte) {
        std::string original(1, static_cast<char>(byte));
        std::string utf8;
        appendCodePage437AsUtf8(original, utf8);
        EncodedText encoded;
        encodeCodePage437(utf8, false, encoded);
        // Control bytes have a sign on the display but do not make the round trip: byte 07 becomes
        // a bullet, which the encoder then reports as missing.
        if (isControlByte(static_cast<unsigned char>(byte))) {
            EXPECT_FALSE(encoded.missing.empty()) << "byte " << byte;
        } else {
            EXPECT_EQ(original, encoded.bytes) << "byte " << byte;
        }
    }
}

TEST(CodePage437, NearestFormsAreInThePage)
{
    // Starts after ASCII and stops well below the surrogates at D800, so each value is a code
    // point that UTF-8 can write.
    for (char32_t character = 0x80; character < 0x3000; ++character) {
        // The form is in bytes of the page. Taken to UTF-8 and encoded without transliteration it
        // must give the same bytes, so no form may hold a control byte or need a form itself. An
        // empty one means there is none, and passes trivially.
        std::string_view form = nearestForm(character);
        std::string utf8;
        appendCodePage437AsUtf8(form, utf8);
        EncodedText encoded;
        encodeCodePage437(utf8, false, encoded);
        EXPECT_EQ(std::string(form), encoded.bytes) << codePointName(character);
        EncodedText direct;
        encodeCodePage437(utf8Of(character), false, direct);
        // A character that has a form must be one the page lacks; otherwise a substitute would
        // exist for a character that can be written as it is.
        if (!form.empty()) {
            EXPECT_EQ(std::vector<char32_t>{character}, direct.missing) << codePointName(character) << " is in the page";
        }
    }
    // At least four digits, filled with zeros, and more where the number needs them.
    EXPECT_EQ("U+20AC", codePointName(0x20AC));
    EXPECT_EQ("U+0009", codePointName(0x09));
    EXPECT_EQ("U+1F600", codePointName(0x1F600));
}

// The columns are in the order of the rules, so field n of a row is column n; the tests below
// build their rows on this.
TableHeader standardHeader()
{
    TableHeader header;
    std::vector<std::string> errors;
    readTableHeader({"codice", "titolo", "pagina", "numero", "anno"}, header, errors);
    EXPECT_TRUE(errors.empty());
    return header;
}

TEST(IndexTable, HeaderInAnyCaseOrderAndLanguage)
{
    TableHeader header;
    std::vector<std::string> errors;
    readTableHeader({"Year", " TITOLO ", "page", "Codice", "issue"}, header, errors);
    EXPECT_TRUE(errors.empty());
    // fieldOf goes from column to field: codice, the first column, stands in field 3, titolo in 1,
    // pagina in 2, numero in 4 and anno in 0. Names are matched in Italian or English, without
    // regard to case or to blanks around them.
    EXPECT_EQ((std::array<std::size_t, 5>{3, 1, 2, 4, 0}), header.fieldOf);
    EXPECT_EQ("TITOLO", header.names[1]);

    errors.clear();
    // All the faults are gathered in one pass: first those of the fields present, in their order,
    // then the columns that are missing.
    readTableHeader({"codice", "titolo", "autore", "titolo", "anno"}, header, errors);
    EXPECT_EQ((std::vector<std::string>{
                  "intestazione: colonna \"autore\" sconosciuta (le colonne: codice, titolo, pagina, numero, anno)",
                  "intestazione: colonna \"titolo\" due volte", "intestazione: manca la colonna \"pagina\"",
                  "intestazione: manca la colonna \"numero\""}),
        errors);

    // A spreadsheet with an empty column after the others ends every row
    // with a separator.
    errors.clear();
    readTableHeader({"codice", "titolo", "pagina", "numero", "anno", ""}, header, errors);
    EXPECT_EQ((std::vector<std::string>{
                  "intestazione: la colonna 6 non ha nome (le colonne: codice, titolo, pagina, numero, anno)"}),
        errors);
}

struct SplitCase {
    const char* name;
    std::string line;
    bool fits;
    std::string title;
};

// Exactly as wide as the title's columns, so no blanks pad it.
const std::string fiftyColumns(50, 't');

// A record is the code and a blank, 50 columns of title, then three numbers flush right in 9, 7
// and 7 columns: 4 + 50 + 9 + 7 + 7 = 77 bytes. "DIR Yagi" is 8 bytes, and 46 blanks bring it to
// 54, where the numbers begin. A longer title pushes them right and still fits, but 47 blanks do
// not: the title would have 51 columns and end in a blank.
const SplitCase splitCases[] = {
    {"aligned", "DIR Yagi" + std::string(46, ' ') + "      112      3     64", true, "Yagi"},
    {"a title of 50 columns", "DIR " + fiftyColumns + "        1      3   1964", true, fiftyColumns},
    {"a longer title, written whole", "DIR " + fiftyColumns + "xy        1      3     64", true, fiftyColumns + "xy"},
    {"blanks before the title are kept", "DIR   Yagi" + std::string(44, ' ') + "      112      3     64", true,
        "  Yagi"},
    {"numbers a column to the left", "DIR Yagi" + std::string(45, ' ') + "      112      3     64", false, ""},
    {"numbers a column to the right", "DIR Yagi" + std::string(47, ' ') + "      112      3     64", false, ""},
    {"a number that fills its columns", "DIR " + fiftyColumns + "123456789      3     64", false, ""},
    {"a letter among the numbers", "DIR " + fiftyColumns + "      11x      3     64", false, ""},
    {"an empty number", "DIR " + fiftyColumns + "         " + "      3     64", false, ""},
    {"a short record", "VUS Collineare", false, ""},
    {"a code alone", "VUS", false, ""},
};

TEST(IndexTable, SplitsRecordsAsTheyAreLaidOut)
{
    for (const SplitCase& splitCase : splitCases) {
        RecordFields fields;
        EXPECT_EQ(splitCase.fits, splitRecord(splitCase.line, fields)) << splitCase.name;
        // The code is given even when the record does not fit.
        EXPECT_EQ(splitCase.line.substr(0, 3), fields.code) << splitCase.name;
        // Without a fit, all that follows the fourth byte is the title. The size is tested first
        // because substr(4) throws on a record of three bytes, such as "VUS".
        std::string whole = splitCase.line.size() > 4 ? splitCase.line.substr(4) : "";
        EXPECT_EQ(splitCase.fits ? splitCase.title : whole, fields.title) << splitCase.name;
    }
}

TEST(IndexTable, RecordsLaidOutAndSplitGiveTheirFieldsBack)
{
    TableHeader header = standardHeader();
    std::mt19937 random(437);
    // Codes in either case: here the code is not compared with the row's, only the two layings-out
    // with each other.
    const std::string codes[] = {"DIR", "qua", "Ver", "FIL", "vus", "VAR", "LEG"};
    for (int rowNumber = 0; rowNumber < 5000; ++rowNumber) {
        std::string title = randomTitle(random, false);
        // One title in eight grows by 41 columns, which takes many of them past the 50. The last
        // letter is two bytes in UTF-8 and one in the page, so bytes and columns differ.
        if (random() % 8 == 0)
            title += std::string(40, 'l') + "ò";
        // One digit less than the columns, 8, 6 and 6, leaves the blank that must stand before a
        // number; one that fills its columns does not split. The draws inside braces are made from
        // left to right, so the seed fixes the row.
        std::vector<std::string> row = {codes[random() % 7], title, randomNumber(random, pageEnd - titleEnd - 1),
            randomNumber(random, issueEnd - pageEnd - 1), randomNumber(random, yearEnd - issueEnd - 1)};
        std::string line;
        RowFindings findings;
        layOutRow(row, header, false, line, findings);
        ASSERT_TRUE(findings.errors.empty()) << findings.errors.front();
        RecordFields fields;
        ASSERT_TRUE(splitRecord(line, fields)) << line;
        // Blanks at the end of a title cannot be told from padding, so they are not expected back.
        // For a title that is empty or all blanks, find_last_not_of gives npos, and npos + 1 wraps
        // to 0: an empty string.
        std::string expectedTitle = title.substr(0, title.find_last_not_of(' ') + 1);
        std::string titleBack;
        appendCodePage437AsUtf8(fields.title, titleBack);
        ASSERT_EQ(expectedTitle, titleBack) << line;
        for (std::size_t number = 0; number < fields.numbers.size(); ++number)
            ASSERT_EQ(row[firstNumberColumn + number], fields.numbers[number]) << line;

        // And the other way: the record laid out again from what the split
        // gave is the same bytes.
        std::string code(fields.code);
        std::vector<std::string> back = {code, titleBack, std::string(fields.numbers[0]),
            std::string(fields.numbers[1]), std::string(fields.numbers[2])};
        std::string again;
        layOutRow(back, header, false, again, findings);
        ASSERT_EQ(line, again);
        // size() counts UTF-8 bytes, which are never fewer than the columns, so a title of 50
        // bytes surely fits. Its record then ends exactly at yearEnd.
        if (title.size() <= 50) {
            ASSERT_EQ(yearEnd, line.size()) << line;
        }
    }
}

TEST(IndexTable, TablesGoToAnIndexAndBackAsTheyWere)
{
    // Table, index, table again, as tovla-index does it but in one
    // process: the rows come back field by field, and the index written
    // again from them is the same bytes.
    TableHeader header = standardHeader();
    std::mt19937 random(2001);
    const std::string codes[] = {"DIR", "QUA", "VER", "FIL", "VUS", "VAR", "LEG"};
    for (int tableNumber = 0; tableNumber < 3000; ++tableNumber) {
        char separator = csvSeparators[random() % csvSeparators.size()];
        Rows rows;
        std::string table = "codice;titolo;pagina;numero;anno\r\n";
        // Written with semicolons and then changed to the separator drawn, which works because no
        // column name holds a semicolon.
        std::replace(table.begin(), table.end(), ';', separator);
        std::size_t rowCount = 1 + random() % 8;
        for (std::size_t row = 0; row < rowCount; ++row) {
            std::string title = randomTitle(random, false);
            // Blanks at the end would be lost in the record and the rows would not match. A title
            // of blanks alone is erased whole, npos + 1 being 0, and the T put in front leaves it
            // not empty.
            title.erase(title.find_last_not_of(' ') + 1);
            title.insert(title.begin(), 'T');
            rows.push_back({codes[random() % 7], title, randomNumber(random, 8), randomNumber(random, 6),
                randomNumber(random, 6)});
            for (std::size_t field = 0; field < rows.back().size(); ++field) {
                if (field > 0)
                    table += separator;
                appendCsvField(table, rows.back()[field], separator);
            }
            table += "\r\n";
        }

        ReadTable read = readTable(table);
        ASSERT_EQ(rowCount + 1, read.rows.size());
        std::string index;
        std::string back;
        // Row 0 is the header, which has no record.
        for (std::size_t row = 1; row < read.rows.size(); ++row) {
            std::string line;
            RowFindings findings;
            layOutRow(read.rows[row], header, false, line, findings);
            ASSERT_TRUE(findings.errors.empty()) << findings.errors.front();
            index += line + "\r\n";
            RecordFields fields;
            ASSERT_TRUE(splitRecord(line, fields));
            std::string title;
            appendCodePage437AsUtf8(fields.title, title);
            appendCsvField(back, fields.code, separator);
            back.append(1, separator);
            appendCsvField(back, title, separator);
            // Numbers are appended bare: digits need no quotes under any of the separators.
            for (std::string_view number : fields.numbers)
                back.append(1, separator).append(number);
            back += "\r\n";
        }
        // The header line is taken over from the first table, up to and with its CR LF, and the
        // rows made from the records follow it.
        ReadTable again = readTable(std::string(table.substr(0, table.find("\r\n") + 2)) + back);
        ASSERT_EQ(read.rows, again.rows) << table;

        std::string indexAgain;
        for (std::size_t row = 1; row < again.rows.size(); ++row) {
            std::string line;
            RowFindings findings;
            layOutRow(again.rows[row], header, false, line, findings);
            indexAgain += line + "\r\n";
        }
        // Equal rows would not be enough: the records laid out from them must match byte for byte
        // too.
        ASSERT_EQ(index, indexAgain);
    }
}

TEST(IndexTable, AnyBytesAtAllGiveRowsOrErrors)
{
    // Bytes that mean something to the reader and the rules, in random
    // order: under the sanitizers nothing may read or write astray.
    const std::vector<std::string> pieces = {"\"", "\"\"", ";", ",", "\t", "\r", "\n", "\r\n", "\xEF\xBB\xBF", "\xC3",
        "\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98", "\xFF", std::string(1, '\0'), " ", "DIR", "vus", "7", "1234567890",
        std::string(60, 'x')};
    TableHeader header = standardHeader();
    std::mt19937 random(1964);
    for (int tableNumber = 0; tableNumber < 2000; ++tableNumber) {
        std::string bytes;
        // Up to 79 pieces, or none. Some are parts of UTF-8 sequences, which may fall together
        // into a whole character, as C3 and A9 do, or stay broken.
        std::size_t count = random() % 80;
        for (std::size_t index = 0; index < count; ++index)
            bytes += pieces[random() % pieces.size()];
        ReadTable read = readTable(bytes);
        std::size_t lastLine = 0;
        for (std::size_t row = 0; row < read.rows.size(); ++row) {
            // Starting from 0, this asks that lines count from 1 and that no two rows begin on the
            // same one, even when quoted fields swallow line ends.
            ASSERT_GT(read.lines[row], lastLine);
            lastLine = read.lines[row];
            std::string line;
            RowFindings findings;
            // The header is the standard one, not the table's own first row, so rows come with too
            // few fields or too many, and must then give errors.
            layOutRow(read.rows[row], header, random() % 2 == 0, line, findings);
            if (findings.errors.empty()) {
                RecordFields fields;
                // What layOutRow accepts without an error must be a record that splitRecord can
                // read; the line of a row with errors is not looked at.
                ASSERT_TRUE(splitRecord(line, fields)) << line;
            }
        }
    }
}

struct RecordRowCase {
    const char* name;
    std::string line;
    std::string row;
    std::vector<std::string> warnings;
};

TEST(RecordRow, RecordsBecomeRowsWithWhatTheyWillNotGiveBack)
{
    const std::string fifty(50, 'y');
    // The titles are padded to 50 bytes, as in "a;\"b\"", 5 bytes and 45 blanks. Where the numbers
    // are out of place the whole text goes into the title and three empty fields follow, hence the
    // ";;;" at the end.
    const RecordRowCase cases[] = {
        {"a record as laid out", "DIR " + fifty + "      112      3     64", "DIR;" + fifty + ";112;3;64\r\n", {}},
        {"a separator and quotes in the title", "VUS a;\"b\"" + std::string(45, ' ') + "        1      2      3",
            "VUS;\"a;\"\"b\"\"\";1;2;3\r\n", {}},
        {"code page 437 back to UTF-8", "LEG Servit\x97" + std::string(43, ' ') + "        1      2      3",
            "LEG;Servitù;1;2;3\r\n", {}},
        {"no blank after the code", "DIRx" + fifty + "      112      3     64", "DIR;" + fifty + ";112;3;64\r\n",
            {"dopo il codice c'è \"x\" e non un blank: la tabella non lo riporta"}},
        {"numbers out of their columns", "VUS Collineare  40 5 91", "VUS;Collineare  40 5 91;;;\r\n",
            {"record non in colonna con l'intestazione: tutto il testo va nella colonna \"titolo\""}},
        {"a control byte", "LEG a\x07" "b" + std::string(47, ' ') + "        1      2      3", "LEG;a•b;1;2;3\r\n",
            {"byte di controllo 07 scritto come \"•\", il segno che ne fa la console"}},
    };
    for (const RecordRowCase& testCase : cases) {
        RecordFields fields;
        bool fits = splitRecord(testCase.line, fields);
        std::string row;
        writeTableRow(fields, ';', row);
        EXPECT_EQ(testCase.row, row) << testCase.name;
        std::vector<std::string> warnings;
        // The record itself goes in along with its fields, since the byte after the code, the x of
        // "DIRx", is in none of them.
        addRecordWarnings(testCase.line, fits, fields, warnings);
        EXPECT_EQ(testCase.warnings, warnings) << testCase.name;
    }
    EXPECT_EQ("codice\ttitolo\tpagina\tnumero\tanno\r\n", tableHeaderRow('\t'));
    // No fault gives an empty message, so the text alone tells whether there is something to
    // report.
    EXPECT_EQ("", csvFaultMessage(CsvFault::none));
    EXPECT_NE("", csvFaultMessage(CsvFault::unclosedQuote));
}

} // namespace
