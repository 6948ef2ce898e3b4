#pragma once

#include "reader/line_reader.h"

#include <string_view>

struct ConsoleWriter;
struct OpenFiles;

/// The blanks a listed record stands behind.
inline constexpr std::string_view recordIndent = "   ";

/// What a reader of the index does before each read for a listing: flush
/// `writer`, so that nothing already printed waits while the program waits
/// for the disk.
BeforeRead flushingBeforeRead(ConsoleWriter& writer);

/// Writes the two lines that open a listing: the empty line and the
/// columns' captions, then the rule under them.
void writeListingHeading(ConsoleWriter& writer);

/// Lists the records of the topic `code` from the article index under `root`:
/// the heading, the rule, then every record of the topic in file order. On a
/// failure it raises `RunError` and leaves the file open in `files`.
void listCategory(ConsoleWriter& writer, OpenFiles& files, std::string_view code, std::string_view root);
