#pragma once

#include <string>
#include <string_view>

/// tovla-find is installed beside tovla, and found beside whichever tovla
/// runs: the path beside `program`, whose folder ends at the last of
/// `separators`. A program named without a folder is looked for on the
/// PATH, and tovla-find so too.
inline std::string finderBeside(const std::string& program, std::string_view separators)
{
    std::size_t folderEnd = program.find_last_of(separators);
    if (folderEnd == std::string::npos)
        return "tovla-find";
    return program.substr(0, folderEnd + 1) + "tovla-find";
}
