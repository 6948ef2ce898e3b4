#include "lister/list_category.h"

#include "console/console_writer.h"
#include "lister/line_reader.h"

void listCategory(ConsoleWriter& writer, OpenFiles& files, std::string_view code, std::string_view root)
{
    // The file is opened before anything is printed, so that a missing index
    // leaves nothing on the screen but the message that says so.
    // Whatever was printed reaches the output before the program waits for
    // the disk.
    BeforeRead flushWriter{[](void* context) { static_cast<ConsoleWriter*>(context)->flush(); }, &writer};
    LineReader reader(flushWriter, files);
    reader.open(findArticleIndex(root));

    writer.writeText("\r");
    writer.writeSpaces(3);
    writer.writeText("*  A R T I C O L O ");
    writer.writeText("                                  ");
    writer.writeText("Pagina Numero   Anno");
    writer.endLine();

    writer.writeSpaces(3);
    writer.writeText("--------------------------------------------------");
    writer.writeSpaces(5);
    writer.writeText("----");
    writer.writeSpaces(5);
    writer.writeText("--");
    writer.writeSpaces(5);
    writer.writeText("--");
    writer.endLine();

    // Columns 1-3 hold the topic and column 4 a separator that is never
    // looked at; the record's text starts in column 5. The reader passes
    // over the other lines without handing them out one by one.
    std::string_view line;
    while (reader.readLineOpeningWith(code, line)) {
        writer.writeLine("   ", line.size() > 4 ? line.substr(4) : std::string_view());
    }
    reader.close();
}
