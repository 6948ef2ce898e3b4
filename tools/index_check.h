#pragma once

#include "text/category_table.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// An error keeps tovla from listing what the sysop wrote; a warning is
/// something the users would see wrong, or that looks like a slip.
enum class Severity { Error, Warning };

/// One finding, told as `FILE:LINE: errore: MESSAGE` or `FILE:LINE: avviso:
/// MESSAGE`; `line` is counted the way the listing reads lines, from 1.
struct Finding {
    std::size_t line = 0;
    Severity severity = Severity::Warning;
    std::string message;
};

/// The pieces of a line between runs of CR and LF bytes, which the sysop
/// meant as lines of their own: how many LF bytes part them, and how many
/// open with a code.
struct MergedLines {
    std::size_t lineFeeds = 0;
    std::size_t records = 0;
    /// The first bytes of the piece being read, while fewer than three.
    char opening[3] = {};
    std::size_t openingLength = 0;
    bool inOpening = true;
};

/// What the checker knows of one file, fed the lines in the reader's order.
struct IndexCheck {
    /// The records tovla lists, for each code in the order of `CategoryTable`.
    std::array<std::size_t, CategoryTable.size()> records{};
    /// The lines tovla reads whole and lists for no code.
    std::size_t otherLines = 0;
    std::size_t errors = 0;
    std::size_t warnings = 0;
    /// What was found and not yet told; whoever tells it clears it.
    std::vector<Finding> findings;

    /// The number of the last line handed to `checkLine`.
    std::size_t lineNumber = 0;

    // What the reader took out of the line it is reading.
    std::size_t nulBytes = 0;
    std::size_t bytesBeyondLimit = 0;
    /// The bytes beyond the limit continue the piece the handed-out part
    /// ends with, so no piece opens where they start.
    MergedLines beyondLimit{0, 0, {}, 0, false};
    char beyondOpening[3] = {};
    std::size_t beyondOpeningLength = 0;
    bool beyondOpeningDone = false;

    /// The first line too long, where tovla stops (0: none), its length,
    /// whether it is a record, and what follows it up to the end of the data.
    std::size_t stopLine = 0;
    std::size_t stopLength = 0;
    bool stopLineIsRecord = false;
    std::size_t linesAfterStop = 0;
    std::size_t recordsAfterStop = 0;

    /// The lines after the first Ctrl-Z, which tovla never reads.
    bool passedCtrlZ = false;
    std::size_t ctrlZLine = 0;
    std::size_t linesAfterCtrlZ = 0;
    std::size_t recordsAfterCtrlZ = 0;
};

/// The reader's `DroppedBytes` action, with the `IndexCheck` as context:
/// counts the NUL bytes and the bytes beyond the longest line.
void noteDroppedBytes(void* check, std::string_view bytes);

/// Checks the line the reader has just handed out, with what it took out of
/// it, and adds what it finds to `check.findings`.
void checkLine(IndexCheck& check, std::string_view line);

/// Counts a line after the first Ctrl-Z: the reader read it past the Ctrl-Z,
/// where tovla stops. `ctrlZLine` is set on the first one.
void countIgnoredLine(IndexCheck& check, std::string_view line);

/// Adds what only the whole file shows: what a line too long loses, the data
/// after a Ctrl-Z, a file with nothing to list.
void finishCheck(IndexCheck& check);

/// The code of `CategoryTable` that opens `line`, byte for byte as tovla
/// compares it, or `CategoryTable.size()` when there is none.
std::size_t codeOf(std::string_view line);
