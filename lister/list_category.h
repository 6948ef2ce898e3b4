#pragma once

#include <string_view>

struct ConsoleWriter;
struct OpenFiles;

/// Lists the records of the topic `code` from the article index under `root`:
/// the heading, the rule, then every record of the topic in file order. On a
/// failure it raises `RunError` and leaves the file open in `files`.
void listCategory(ConsoleWriter& writer, OpenFiles& files, std::string_view code, std::string_view root);
