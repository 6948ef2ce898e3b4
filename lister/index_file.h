#pragma once

#include <string>
#include <string_view>

/// The files a run holds open. A `RunError` leaves a file open where it was;
/// the end of the run closes whatever is still listed here.
struct OpenFiles {
    int indexDescriptor = -1;
    std::string indexPath;
};

/// The path of the article index under `root` (the directory that stands for
/// the root of the drive), each of FBB, BIN and TOVLA.DAT matched without
/// regard to case: an exact name wins, otherwise the bytewise smallest match.
/// Raises `RunError` 76 when FBB or BIN is missing or not a directory.
std::string findArticleIndex(std::string_view root);

/// Opens the file at `path` for reading only, with no lock, and records it in
/// `files`. Raises `RunError` 53, 75 or 70 as the failure calls for.
void openIndexFile(const std::string& path, OpenFiles& files);

/// Closes the index file if it is open; it counts as closed even when the
/// close fails, which raises `RunError` 75 (or 70).
void closeIndexFile(OpenFiles& files);
