#include "finder/find_records.h"

#include "console/console_writer.h"
#include "finder/search_words.h"
#include "lister/list_category.h"
#include "reader/line_reader.h"
#include "text/category_table.h"
#include "text/listing_layout.h"

#include <array>
#include <charconv>

namespace {

// The three letters of a code as one number, so that a line's first three
// bytes are held against every code at once: with the codes tried one after
// the other, where the loop would stop could not be foreseen, and a search
// of 100 MB took 72 ms instead of 62.
constexpr std::uint32_t codeKey(std::string_view code)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 16
        | static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 8
        | static_cast<unsigned char>(code[2]);
}

static_assert(codeLength == 3);

constexpr auto codeKeys = [] {
    std::array<std::uint32_t, CategoryTable.size()> keys{};
    for (std::size_t index = 0; index < keys.size(); ++index)
        keys[index] = codeKey(CategoryTable[index].code);
    return keys;
}();

// Whether the line is a record: it opens with one of the topics' codes.
bool isRecord(std::string_view line)
{
    if (line.size() < codeLength)
        return false;
    const std::uint32_t key = codeKey(line);
    bool found = false;
    for (std::uint32_t code : codeKeys)
        found |= key == code;
    return found;
}

std::string decimal(std::uint64_t number)
{
    char digits[20];
    char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return std::string(digits, end);
}

void writeCountLine(ConsoleWriter& writer, std::uint64_t found)
{
    writer.writeLine(recordIndent, found == 1 ? "1 articolo" : decimal(found) + " articoli");
}

void writeMoreLine(ConsoleWriter& writer, std::uint64_t more)
{
    constexpr std::string_view advice = " non elencat";
    std::string line = more == 1 ? "Un altro articolo" : "Altri " + decimal(more) + " articoli";
    line += advice;
    line += more == 1 ? "o" : "i";
    line += ": aggiungere una parola alla ricerca";
    writer.writeLine(recordIndent, line);
}

} // namespace

// A record found stands with its code before its text, as the file has
// them, so that the reader knows its topic; the code and a blank make the
// longest text laid out under the heading just fit behind the indent.
static_assert(codeLength + 1 + yearEnd - (textColumn - 1) <= longestTextThatFits);

void findRecords(ConsoleWriter& writer, OpenFiles& files, const std::vector<std::string>& words,
    std::uint64_t limit, std::string_view root)
{
    // As for a listing, the file is opened before anything is printed.
    LineReader reader(flushingBeforeRead(writer), files);
    reader.open(findArticleIndex(root));
    // Opened with no code, the reader hands out every line but those whose
    // text lacks the rarest pair of letters of the words, most of them,
    // which it passes over where it sees them.
    SearchLetters letters = rarestLettersOfWords(words);
    if (letters.paired)
        reader.passLinesWithout(letters.pair, textColumn - 1);
    else
        reader.passLinesWithout(letters.pair.first, textColumn - 1);
    writeListingHeading(writer);

    std::uint64_t found = 0;
    std::string shown;
    std::string_view line;
    while (reader.readWantedLine(line)) {
        if (!isRecord(line))
            continue;
        std::string_view text = line.size() >= textColumn ? line.substr(textColumn - 1) : std::string_view();
        if (!holdsEveryWord(text, words))
            continue;
        // Past the limit the records are only counted.
        if (++found > limit)
            continue;
        shown.assign(line.substr(0, codeLength));
        shown += ' ';
        shown += text;
        writer.writeLine(recordIndent, shown);
    }
    reader.close();

    if (found == 0) {
        writer.writeLine(recordIndent, "Nessun articolo trovato con queste parole");
        return;
    }
    if (found > limit)
        writeMoreLine(writer, found - limit);
    writeCountLine(writer, found);
}
