#pragma once

#include "tools/file_calls.h"
#include "tools/output_file.h"

#include <string>
#include <vector>

// What output_file.cc asks of the system about the place of a file, each
// system's in a unit of its own (output_place.cc, output_place_windows.cc).

/// The folder of `path`, "." when it names none.
std::string directoryOf(const std::string& path);

/// The last name of `path`.
std::string nameOf(const std::string& path);

/// The names in `directory`, none when it cannot be listed.
std::vector<std::string> entriesOf(const std::string& directory);

/// The folder `directory` itself, with every link and "." or ".." in its
/// path resolved; an empty one when the system cannot tell.
std::string resolvedFolder(const std::string& directory);

/// Where the file that `target` names is replaced: a symbolic link's file,
/// where the system has them. Raises `RunError` for a link to nothing.
std::string placeOf(const FileCalls& calls, const OutputTarget& target);

/// Gives the new file open on `descriptor` what the file at `path` that it
/// replaces has, or a new file would get: its permissions and owner, where
/// the system has them. False, with errno set, when that fails.
bool giveTraitsOfTheReplaced(const FileCalls& calls, const std::string& path, int descriptor);
