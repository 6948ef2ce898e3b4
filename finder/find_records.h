#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ConsoleWriter;
struct OpenFiles;

/// Lists the records of every topic in the article index under `root`
/// whose text holds each of `words` (as `searchWordsOf` makes them, at
/// least one), in file order: the listing's heading and rule, each record
/// with its code before its text, the first `limit` of them only and then a
/// line telling how many more there are, the line that counts them, or
/// instead of all that the line that none was found. On a failure it raises `RunError` and
/// leaves the file open in `files`.
void findRecords(ConsoleWriter& writer, OpenFiles& files, const std::vector<std::string>& words,
    std::uint64_t limit, std::string_view root);
