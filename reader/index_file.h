#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// The files a run holds open. A `RunError` leaves a file open where it was;
/// the end of the run closes whatever is still listed here.
struct OpenFiles {
    int indexDescriptor = -1;
    std::string indexPath;
    /// The bytes read from the index so far.
    std::uint64_t indexBytesRead = 0;
};

/// The name of the article index in FBB/BIN, in the case that wins.
inline constexpr std::string_view articleIndexName = "TOVLA.DAT";

/// The path of the entry `name` of `directory`, with one slash between.
std::string childPath(const std::string& directory, std::string_view name);

/// The path of the file named `name` in `directory` as the board finds it:
/// the exact name when it is there, otherwise the bytewise smallest name
/// equal to it without regard to case, the exact path when none is.
std::string pathIgnoringCase(const std::string& directory, std::string_view name);

/// What a file of `mode` (as `stat` gives it) is, in words for a message
/// ("una FIFO"); empty for a regular file.
std::string_view kindOfFile(unsigned mode);

/// The path of the article index under `root` (the directory that stands for
/// the root of the drive), each of FBB, BIN and TOVLA.DAT matched without
/// regard to case: an exact name wins, otherwise the bytewise smallest match.
/// Raises `RunError` 76 when FBB or BIN is missing or not a directory.
std::string findArticleIndex(std::string_view root);

/// Opens the file at `path` for reading only, with no lock, and records it in
/// `files`. Raises `RunError` 53, 75 or 70 as the failure calls for.
void openIndexFile(const std::string& path, OpenFiles& files);

/// Reads up to `size` bytes of the open index into `to`, again after an
/// interruption, and yields how many it got, 0 at the end of the file.
/// Raises `RunError` 75 (or the number of a device failure) when the read
/// fails, and 75 at the end when the file is shorter than what was read of
/// it: it was cut while it was read, and the last bytes read may stop in the
/// middle of a line.
std::size_t readIndexFile(OpenFiles& files, char* to, std::size_t size);

/// Closes the index file if it is open; it counts as closed even when the
/// close fails, which raises `RunError` 75 (or 70).
void closeIndexFile(OpenFiles& files);
