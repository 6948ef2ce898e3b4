/*
 * Writes the fixed texts around the listings, the usage screen built from `CategoryTable` and the
 * closing banner, through the caller's writer without calling `flush` itself.
 */
#include "lister/usage.h"

#include "console/console_writer.h"
#include "text/category_table.h"

#include <string>
#include <string_view>

namespace {

// One text item made of two parts.
std::string joined(std::string_view first, std::string_view second)
{
    std::string text;
    // Room for both parts is reserved first, so neither append has to grow the string.
    text.reserve(first.size() + second.size());
    text.append(first).append(second);
    return text;
}

} // namespace

void showUsage(ConsoleWriter& writer)
{
    writer.writeText("\r");
    writer.writeText("ELENCO ARTICOLI ANTENNE ZELMORA 1963-1993 (452 ARTICOLI). ");
    writer.writeText("DIGITARE:");
    writer.writeText("\r");
    writer.endLine();

    for (const Category& category : CategoryTable) {
        writer.writeText("Tovla");
        // The joined string is a temporary that lives only until `writeText` returns.
        writer.writeText(joined(" ", category.code));
        writer.writeText("  => ");
        writer.writeText(category.description);
        writer.endLine();
    }

    writer.writeText("\r");
    writer.writeText(joined("Tovla v.1  ", authorAddress));
    writer.endLine();
}

void writeTrailerLine(ConsoleWriter& writer)
{
    writer.writeText("\r");
    // Spaced unlike the usage screen's version line: three blanks in front, and one instead of two
    // before `authorAddress`.
    writer.writeText(joined("   Tovla v.1 ", authorAddress));
    writer.writeText("  Pse segnalare errori nelle liste. 73 TNX");
    writer.endLine();
}
