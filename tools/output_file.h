#pragma once

#include <cstdio>
#include <string>

/// A file being written that nobody sees before it is whole: a temporary
/// file beside the one named, renamed into its place at the end, or, for
/// standard output, an unnamed temporary file copied out at the end. A
/// reader of the named file meanwhile finds the old file or the new one,
/// never half of one, and a run that fails writes nothing.
struct OutputFile {
    std::FILE* stream = nullptr;
    /// The file named, empty for standard output.
    std::string path;
    std::string temporaryPath;
};

/// Opens the output for `path` (empty: standard output). The new file takes
/// the permissions of the one it replaces, or those a new file gets. False,
/// with the reason in `failure`, when it cannot be made.
bool openOutputFile(const std::string& path, OutputFile& output, std::string& failure);

/// Puts what was written in place: renamed over the file named, or copied
/// to standard output. False, with the reason in `failure`, when a write
/// failed on the way; the temporary file is gone either way.
bool commitOutputFile(OutputFile& output, std::string& failure);

/// Throws away what was written, leaving the file named as it was.
void abandonOutputFile(OutputFile& output);
