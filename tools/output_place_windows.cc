#include "tools/output_place.h"

#include "console/windows_calls.h"

#include <windows.h>

namespace {

// A Windows path separates its names with backslashes or slashes, and may
// begin with a drive.
std::size_t lastSeparator(const std::string& path)
{
    return path.find_last_of("\\/");
}

bool startsWithDrive(const std::string& path)
{
    return path.size() >= 2 && path[1] == ':';
}

} // namespace

std::string directoryOf(const std::string& path)
{
    std::size_t separator = lastSeparator(path);
    if (separator == std::string::npos)
        return startsWithDrive(path) ? path.substr(0, 2) : ".";
    bool atRoot = separator == 0 || (separator == 2 && startsWithDrive(path));
    return atRoot ? path.substr(0, separator + 1) : path.substr(0, separator);
}

std::string nameOf(const std::string& path)
{
    std::size_t separator = lastSeparator(path);
    if (separator == std::string::npos)
        return startsWithDrive(path) ? path.substr(2) : path;
    return path.substr(separator + 1);
}

std::vector<std::string> entriesOf(const std::string& directory)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW entry;
    std::string pattern = directory;
    if (pattern.empty() || (pattern.back() != '\\' && pattern.back() != '/'))
        pattern += '\\';
    pattern += '*';
    HANDLE listing = FindFirstFileW(wideOf(pattern).c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(utf8Of(entry.cFileName));
    while (FindNextFileW(listing, &entry));
    FindClose(listing);
    return names;
}

std::string resolvedFolder(const std::string& directory)
{
    std::wstring wide = wideOf(directory);
    DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return {};
    std::wstring full(size, L'\0');
    DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size)
        return {};
    full.resize(length);
    return utf8Of(full);
}

// The sysop names the file itself: a shortcut is a file of its own, and a
// link of the file system Windows follows by itself.
std::string placeOf(const FileCalls&, const OutputTarget& target)
{
    return target.path;
}

// A new file in a Windows folder takes the folder's permissions, as the
// index it replaces did: there is nothing to give on.
bool giveTraitsOfTheReplaced(const FileCalls&, const std::string&, int)
{
    return true;
}

// The folder of temporary files that Windows gives every program (%TEMP%).
std::string holdingDirectory()
{
    wchar_t directory[MAX_PATH + 1];
    DWORD size = GetTempPathW(MAX_PATH + 1, directory);
    if (size == 0 || size > MAX_PATH)
        return ".";
    std::string path = utf8Of(std::wstring_view(directory, size));
    if (path.size() > 1 && (path.back() == '\\' || path.back() == '/') && path[path.size() - 2] != ':')
        path.pop_back();
    return path;
}
