#pragma once

#include "console/system_calls.h"
#include "kernels/block_scan.h"
#include "kernels/letter_scan.h"
#include "reader/index_file.h"
#include "text/category_table.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// What the reader does before every read of the file. The listing flushes
/// the writer there, so that nothing already printed waits while the program
/// waits for the disk; a reader with no use for it leaves it empty.
struct BeforeRead {
    void (*action)(void* context) = nullptr;
    void* context = nullptr;
};

/// What the reader is shown of the bytes it takes out of a line: each NUL
/// byte on its own, and in a line too long every byte beyond
/// `maximumLineLength`. The listing leaves it empty, and a line too long
/// then raises `RunError` 5; the index checker counts these bytes instead,
/// and the line is handed out without them.
struct DroppedBytes {
    void (*action)(void* context, std::string_view bytes) = nullptr;
    void* context = nullptr;
};

/// The longest line the index may hold; one byte more raises `RunError` 5.
inline constexpr std::size_t maximumLineLength = 32766;
/// How much of the index one read asks for: with the openings of the code
/// found a block at a time, 32 and 64 KiB took 15% and 4% longer than
/// 128 KiB in the benchmark, and 256 KiB more than twice as long (the block
/// read and then scanned no longer stays in the processor's cache).
inline constexpr std::size_t indexBlockSize = 128 * 1024;
// The block's bits are kept in words of 64, and the word past the data stops
// every search: a block of whole words leaves that word its own.
static_assert(indexBlockSize % 64 == 0, "the block size must be a multiple of 64");
// A line too long is cut inside one block or across the end of the next.
static_assert(indexBlockSize > maximumLineLength);

/// Reads the article index line by line in one pass: CR and CR LF end a
/// line, an LF stays in it and so does a CR right after such an LF, NUL bytes
/// are dropped, and the data ends at the physical end or the first Ctrl-Z.
/// Asked for the lines of one code, it goes through a block from one place
/// where the code stands to the next, and passes over the other lines
/// unseen, where the line rules allow; told to pass over the lines without a
/// letter or a pair of letters, it goes from one place of them to the next.
class LineReader {
public:
    /// `beforeRead` runs before every read of the file; the open file is
    /// recorded in `files`, so that the end of the run can close it.
    LineReader(BeforeRead beforeRead, OpenFiles& files, DroppedBytes dropped = {});

    /// Opens the file at `path`, to be read for the lines that open with
    /// `wantedCode`, a topic's `codeLength` letters, or for every line when
    /// it is empty; `RunError` 53, 75, 70, or 7 without memory.
    void open(const std::string& path, std::string_view wantedCode = {});
    /// True when no byte is left before the end of the data.
    bool atEnd();
    /// The next line, without its line end and its NUL bytes; it stays valid
    /// until the next call. At the end it raises `RunError` 62.
    std::string_view readLine();
    /// Passes over the lines whose first three bytes are not those of the
    /// code the reader was opened with, and yields the next one that opens
    /// with them in `line`, as `readLine` would give it; false at the end of
    /// the data. A line too long is handled as `readLine` handles it, whether
    /// or not it opens with the code.
    bool readWantedLine(std::string_view& line);
    /// From now on `readWantedLine` may also pass over a line that holds no
    /// byte of `letter` from its byte `from` (counted from 0) on, where it
    /// sees that at no cost: a line that lies whole in a block, with the
    /// byte after it. Every line with such a byte is still handed out.
    /// Called after `open`; `RunError` 7 without memory for the marks.
    void passLinesWithout(FirstLetter letter, std::size_t from);
    /// The same for the lines that hold no byte of `pair.first` followed,
    /// inside the line, by a byte of `pair.second`.
    void passLinesWithout(LetterPair pair, std::size_t from);
    /// When the data ended at a Ctrl-Z, takes the bytes after it as data
    /// again, up to the end or the next Ctrl-Z, and yields true; otherwise
    /// yields false. The listing never calls it.
    bool passCtrlZ();
    /// At the end of the data, whether it ended inside a line: the last line
    /// handed out has no line end, and a Ctrl-Z that ended the data stands
    /// on that line rather than on the next.
    bool endedInsideLine() const { return lastLineOpen; }
    /// Whether the last line handed out ended at a CR with no LF after it,
    /// which an index written anew would end with CR LF.
    bool lineEndedByLoneCarriageReturn() const { return lastLineEndLone; }
    /// Closes the file; the reader cannot be used afterwards.
    void close();

private:
    bool readLineOpeningWith(std::string_view code, std::string_view& line, bool lettersFiltered);
    void wantOpenings(bool wants);
    bool refill();
    bool endAtCtrlZ();
    void classifyBlock();
    BlockFacts findBlockFacts();
    BlockFacts findCarriageReturns(std::size_t from = 0);
    bool takeBlockLines(std::string_view code, std::string_view& found, bool lettersFiltered);
    void startScan();
    std::size_t nextOpeningWord(std::size_t word) const;
    bool holdsOnlyShortLines() const;
    void findLetters(std::size_t fromWord);
    bool holdsLetter(std::size_t start, std::size_t end) const;
    bool takeOpeningLines(std::string_view code, std::string_view& found);
    std::size_t nextLetter(std::size_t from) const;
    std::size_t startOfLineAt(std::size_t place) const;
    std::size_t endOfLineAfter(std::size_t place) const;
    bool takeLetterLines(std::string_view code, std::string_view& found);
    bool opensLine(std::size_t start) const;
    bool endsLine(std::size_t carriageReturn) const;
    void passToLastLine();
    std::string_view gatherLine();
    void store(const char* bytes, std::size_t count);
    void drop(const char* bytes, std::size_t count);

    BeforeRead beforeRead;
    DroppedBytes dropped;
    OpenFiles& files;
    Buffer block;
    std::size_t count = 0;
    /// The bytes the last read gave, a Ctrl-Z and what follows it included.
    std::size_t blockRead = 0;
    /// Whether the data ends at a Ctrl-Z, the byte at `ctrlZPosition`.
    bool metCtrlZ = false;
    std::size_t ctrlZPosition = 0;
    std::size_t position = 0;
    bool blockHasNul = false;
    /// The code the reader was opened with, if any, and whether the blocks
    /// are searched for its openings.
    std::array<char, codeLength> wantedCode{};
    std::size_t wantedCodeLength = 0;
    bool wantsOpenedCode = false;
    /// What is known of the block: its CR bits, with one word more past the
    /// data, or the openings of the wanted code.
    Buffer classMemory;
    std::uint64_t* carriageReturns = nullptr;
    bool carriageReturnsFound = false;
    std::uint64_t* openings = nullptr;
    std::uint64_t* markedWords = nullptr;
    bool openingsFound = false;
    /// The letter (or pair of letters) lines are looked at for, if any, from
    /// which byte of a line on, and the block's bytes that stand for it (or
    /// begin the pair), one bit a byte.
    bool wantsLetter = false;
    FirstLetter wantedLetter{};
    bool wantsPair = false;
    LetterPair wantedPair{};
    std::size_t letterFrom = 0;
    Buffer letterMemory;
    std::uint64_t* letters = nullptr;
    /// Where the search for line ends stands: the word of the next CR and
    /// the CR bits of that word not yet taken. Invalid after a refill and
    /// after a line taken byte by byte.
    bool scanning = false;
    std::size_t scanWord = 0;
    std::uint64_t scanBits = 0;
    /// How the lines of the block are looked for: not known yet, line after
    /// line, from opening to opening of the code (the next of them in
    /// `openingWord` and `openingBits`), from one byte of the wanted letter
    /// to the next, or, once the openings or the letters are used up, byte
    /// by byte.
    enum class Search { unknown, lineByLine, openingByOpening, letterByLetter, byteByByte };
    Search search = Search::unknown;
    std::size_t openingWord = 0;
    std::uint64_t openingBits = 0;
    /// The bytes of the records handed out of the block, and whether those
    /// of the block before took most of it.
    std::size_t recordBytes = 0;
    bool recordsFillBlocks = false;
    bool ended = false;
    bool noMoreReads = false;
    Buffer line;
    std::size_t lineLength = 0;
    /// Whether a line ran to the end of the data, since the last Ctrl-Z
    /// passed.
    bool lastLineOpen = false;
    bool lastLineEndLone = false;
};
