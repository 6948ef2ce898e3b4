#pragma once

#include "console/system_calls.h"
#include "lister/index_file.h"

#include <cstddef>
#include <string>
#include <string_view>

/// What the reader does before every read of the file. The listing flushes
/// the writer there, so that nothing already printed waits while the program
/// waits for the disk; a reader with no use for it leaves it empty.
struct BeforeRead {
    void (*action)(void* context) = nullptr;
    void* context = nullptr;
};

/// The longest line the index may hold; one byte more raises `RunError` 5.
inline constexpr std::size_t maximumLineLength = 32766;
/// How much of the index one read asks for: of 16, 32, 64, 128 and 256 KiB
/// this was the fastest in the benchmark; 256 KiB was much slower.
inline constexpr std::size_t indexBlockSize = 128 * 1024;

/// Reads the article index line by line in one pass: CR and CR LF end a
/// line, an LF stays in it and so does a CR right after such an LF, NUL bytes
/// are dropped, and the data ends at the physical end or the first Ctrl-Z.
class LineReader {
public:
    /// `beforeRead` runs before every read of the file; the open file is
    /// recorded in `files`, so that the end of the run can close it.
    LineReader(BeforeRead beforeRead, OpenFiles& files);

    /// Opens the file at `path`; `RunError` 53, 75, 70, or 7 without memory.
    void open(const std::string& path);
    /// True when no byte is left before the end of the data.
    bool atEnd();
    /// The next line, without its line end and its NUL bytes; it stays valid
    /// until the next call. At the end it raises `RunError` 62.
    std::string_view readLine();
    /// Closes the file; the reader cannot be used afterwards.
    void close();

private:
    bool refill();
    void store(const char* bytes, std::size_t count);

    BeforeRead beforeRead;
    OpenFiles& files;
    Buffer block;
    std::size_t count = 0;
    std::size_t position = 0;
    bool blockHasNul = false;
    bool ended = false;
    bool noMoreReads = false;
    Buffer line;
    std::size_t lineLength = 0;
};
