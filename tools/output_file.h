#pragma once

#include "tools/file_calls.h"

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// Where the output of a run goes, and how.
struct OutputTarget {
    /// The file named, empty for standard output.
    std::string path;
    /// Whether standard output gets nothing before the end: the output is
    /// gathered in an unnamed file in the folder of temporary files and
    /// copied out once the run succeeds.
    bool holdStandardOutput = false;
    /// The file the run reads, which the output may not replace; null when
    /// that is not known.
    const struct stat* input = nullptr;
    /// Whether the output is an index, which is to be the one that tovla
    /// reads where it is written.
    bool index = false;
};

/// A file being written that nobody sees before it is whole: a temporary
/// file beside the one named, renamed into its place at the end. A reader
/// of the named file meanwhile finds the old file or the new one, never
/// half of one, and a run that fails, or is ended by SIGINT, SIGTERM,
/// SIGHUP, SIGQUIT or SIGPIPE, leaves the old file and no temporary one.
struct OutputFile {
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    /// Abandons what is still open.
    ~OutputFile();

    const FileCalls* calls = nullptr;
    /// The name given, for the messages; empty for standard output.
    std::string shownPath;
    /// The file replaced at the end, symbolic links followed.
    std::string path;
    std::string temporaryPath;
    /// Where standard output is held, for the messages.
    std::string holdingDirectory;
    int descriptor = -1;
    /// Whether the bytes go straight to standard output.
    bool direct = false;
    std::vector<char> buffer;
    std::size_t buffered = 0;
    /// Temporary files that a run ended by force left beside the file named.
    std::vector<std::string> leftovers;
};

/// The folder in which standard output is held: $TMPDIR, or /tmp.
std::string holdingDirectory();

/// Opens the output for `target`, before anything is read. Raises `RunError`
/// 75 when the file named is no regular file, is the file the run reads, or
/// is an index that tovla would not read: under a spelling that tovla does
/// not read while the folder holds the one it does, or in a FBB/BIN folder of
/// another case than the one tovla finds; otherwise the number of the failing call. The new
/// file takes the permissions and the owner of the one it replaces, or
/// those a new file gets.
void openOutputFile(const FileCalls& calls, const OutputTarget& target, OutputFile& output);

/// Adds `bytes` to the output; raises `RunError` at the first write that
/// fails, naming the file given.
void writeOutput(OutputFile& output, std::string_view bytes);

/// Puts what was written in place: on the disk and renamed over the file
/// named, or copied to standard output. Raises `RunError` when a call fails
/// on the way; the temporary file is gone either way.
void commitOutputFile(OutputFile& output);

/// Throws away what was written, leaving the file named as it was.
void abandonOutputFile(OutputFile& output);
