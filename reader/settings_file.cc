/*
 * Reads shell-style assignments as plain data: each line of the file goes in order to takeSetting,
 * which splits it at the first equals sign and fills the matching field. A line with any other
 * name changes nothing.
 */
#include "reader/settings_file.h"

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view blanks = " \t";

std::string_view withoutLeadingBlanks(std::string_view text)
{
    std::size_t first = text.find_first_not_of(blanks);
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

// The value of an assignment as the shell would take it without expanding
// anything: between one pair of quotes, else up to the first blank.
std::string_view settingValue(std::string_view value)
{
    if (!value.empty() && (value.front() == '\'' || value.front() == '"')) {
        std::string_view inside = value.substr(1);
        // With no closing quote find gives npos, so the rest of the line is taken; after a closing
        // quote the rest is dropped: "a b"c gives a b.
        return inside.substr(0, inside.find(value.front()));
    }
    return value.substr(0, value.find_first_of(blanks));
}

} // namespace

void takeSetting(std::string_view line, BoardSettings& settings)
{
    std::string_view setting = withoutLeadingBlanks(line);
    // The size check guards setting[6]; the blank it must hold keeps a name like exported whole.
    if (setting.starts_with("export") && setting.size() > 6 && blanks.find(setting[6]) != std::string_view::npos)
        setting = withoutLeadingBlanks(setting.substr(6));
    std::size_t equals = setting.find('=');
    if (equals == std::string_view::npos)
        return;
    // A blank before the equals sign stays in the name, which then matches none.
    std::string_view name = setting.substr(0, equals);
    // NAME= sets an empty string, which is not the same as unset.
    std::string value(settingValue(setting.substr(equals + 1)));
    if (name == "TOVLA_ROOT")
        settings.root = value;
    else if (name == "TOVLA_LOG")
        settings.log = value;
    else if (name == "TOVLA_RATE")
        settings.rate = value;
    else if (name == "TOVLA_REQUESTS")
        settings.requests = value;
    else if (name == "TOVLA_FIND_LIMIT")
        settings.findLimit = value;
}

BoardSettings readSettingsFile(const char* path)
{
    BoardSettings settings;
    struct stat status {};
    // Opening a FIFO could block, so only regular files go on.
    if (::stat(path, &status) != 0 || !S_ISREG(status.st_mode))
        return settings;
    std::ifstream file(path, std::ios::binary);
    std::string line;
    while (std::getline(file, line))
        takeSetting(line, settings);
    return settings;
}
