#include "lister/list_category.h"

#include "console/console_writer.h"
#include "reader/line_reader.h"
#include "text/listing_layout.h"

#include <initializer_list>
#include <string>

namespace {

// A piece of the heading or of the rule, and the file column its last byte
// stands over.
struct ColumnText {
    std::string_view text;
    std::size_t end;
};

// Writes one line of the heading: each piece is moved right to its column,
// as the records' fields stand under it.
void writeColumns(ConsoleWriter& writer, std::initializer_list<ColumnText> pieces)
{
    writer.writeSpaces(static_cast<int>(listingIndent));
    std::size_t next = textColumn;
    for (const ColumnText& piece : pieces) {
        writer.writeSpaces(static_cast<int>(piece.end + 1 - piece.text.size() - next));
        writer.writeText(piece.text);
        next = piece.end + 1;
    }
    writer.endLine();
}

} // namespace

static_assert(recordIndent.size() == listingIndent);

BeforeRead flushingBeforeRead(ConsoleWriter& writer)
{
    return BeforeRead{[](void* context) { static_cast<ConsoleWriter*>(context)->flush(); }, &writer};
}

void writeListingHeading(ConsoleWriter& writer)
{
    constexpr std::string_view title = "*  A R T I C O L O ";
    writer.writeText("\r");
    writeColumns(writer, {{title, textColumn - 1 + title.size()}, {"Pagina", pageEnd}, {"Numero", issueEnd},
                             {"Anno", yearEnd}});
    // The rule is as wide as the title's columns, and as the widest page,
    // issue number and year.
    const std::string titleRule(titleEnd + 1 - textColumn, '-');
    writeColumns(writer, {{titleRule, titleEnd}, {"----", pageEnd}, {"--", issueEnd}, {"--", yearEnd}});
}

void listCategory(ConsoleWriter& writer, OpenFiles& files, std::string_view code, std::string_view root)
{
    // The file is opened before anything is printed, so that a missing index
    // leaves nothing on the screen but the message that says so.
    LineReader reader(flushingBeforeRead(writer), files);
    reader.open(findArticleIndex(root), code);

    writeListingHeading(writer);

    // Column 4 holds a separator that is never looked at; the record's text
    // starts after it. The reader passes over the other lines without
    // handing them out one by one.
    std::string_view line;
    while (reader.readWantedLine(line)) {
        writer.writeLine(recordIndent, line.size() >= textColumn ? line.substr(textColumn - 1) : std::string_view());
    }
    reader.close();
}
