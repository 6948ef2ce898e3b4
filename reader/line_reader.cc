#include "reader/line_reader.h"

#include "console/run_error.h"
#include "console/system_calls.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// Words of CR bits a block takes, with the one past the data that stops
// every search for a line end.
constexpr std::size_t classWords = indexBlockSize / 64 + 1;
// Words of marks of the words that hold an opening, one bit a word.
constexpr std::size_t markWordCount = (classWords + 63) / 64;

// The openings are found by the code's first two letters and the third is
// looked at in the line: the rules are written for codes of three.
static_assert(codeLength == 3);

// Whether the first three bytes of the line are the code; every line opens
// with the empty code.
bool opensWith(std::string_view line, std::string_view code)
{
    return code.empty() || (line.size() >= 3 && line[0] == code[0] && line[1] == code[1] && line[2] == code[2]);
}

RunError lineTooLong(const std::string& path)
{
    return RunError{RunError::lineTooLong,
        "nella lettura di " + path + ": riga di " + std::to_string(maximumLineLength + 1) + " byte o più",
        callerAddress()};
}

} // namespace

LineReader::LineReader(BeforeRead beforeRead, OpenFiles& files, DroppedBytes dropped)
    : beforeRead(beforeRead)
    , dropped(dropped)
    , files(files)
{
}

void LineReader::open(const std::string& path, std::string_view code)
{
    wantedCodeLength = code.copy(wantedCode.data(), wantedCode.size());
    openIndexFile(path, files);
    block = allocateBuffer(indexBlockSize);
    line = allocateBuffer(maximumLineLength);
    classMemory = allocateBuffer((2 * classWords + markWordCount) * sizeof(std::uint64_t));
    if (!block || !line || !classMemory)
        throw RunError{RunError::outOfBufferMemory, "nell'apertura di " + path + ": memoria esaurita", callerAddress()};
    // The memory comes from the allocator, suitably aligned for any word.
    carriageReturns = reinterpret_cast<std::uint64_t*>(classMemory.get());
    openings = carriageReturns + classWords;
    markedWords = openings + classWords;
}

void LineReader::passLinesWithout(LetterPair pair, std::size_t from)
{
    wantedPair = pair;
    wantsPair = true;
    passLinesWithout(pair.first, from);
}

void LineReader::passLinesWithout(FirstLetter letter, std::size_t from)
{
    // Only a reader asked for a letter needs the room for its marks.
    letterMemory = allocateBuffer(classWords * sizeof(std::uint64_t));
    if (!letterMemory)
        throw RunError{RunError::outOfBufferMemory, "nella lettura di " + files.indexPath + ": memoria esaurita",
            callerAddress()};
    letters = reinterpret_cast<std::uint64_t*>(letterMemory.get());
    wantedLetter = letter;
    letterFrom = from;
    wantsLetter = true;
    if (carriageReturnsFound)
        findLetters(0);
}

// Marks the block's bytes that stand for the wanted letter, or begin the
// wanted pair, from the word `fromWord` on.
void LineReader::findLetters(std::size_t fromWord)
{
    static_assert(letterScanWidth == 64, "a word of letters for each word of CR bits");
    if (64 * fromWord < count) {
        std::string_view bytes(block.get() + 64 * fromWord, count - 64 * fromWord);
        if (wantsPair)
            markLetterPairWords(bytes, wantedPair, letters + fromWord);
        else
            markLetterWords(bytes, wantedLetter, letters + fromWord);
    }
    // The byte after the data's last word counts as the letter, so that
    // every search for the next one stops there.
    letters[(count + 63) / 64] = 1;
}

// Whether a byte of the line from `start` to `end` stands for the wanted
// letter, from the line's byte `letterFrom` on.
bool LineReader::holdsLetter(std::size_t start, std::size_t end) const
{
    std::size_t from = start + letterFrom;
    if (from >= end)
        return false;
    std::size_t word = from / 64;
    std::size_t lastWord = (end - 1) / 64;
    std::uint64_t bits = letters[word] & ~std::uint64_t{0} << (from % 64);
    while (word < lastWord) {
        if (bits != 0)
            return true;
        bits = letters[++word];
    }
    return (bits & ~std::uint64_t{0} >> (63 - (end - 1) % 64)) != 0;
}

bool LineReader::refill()
{
    // Where the records asked for took most of the block, each of them
    // costs less found line by line than searched for from its opening on,
    // and the next block, most likely alike, is taken line by line.
    recordsFillBlocks = 3 * recordBytes > 2 * count;
    recordBytes = 0;
    position = 0;
    count = 0;
    if (noMoreReads) {
        ended = true;
        return false;
    }
    if (beforeRead.action)
        beforeRead.action(beforeRead.context);
    count = readIndexFile(files, block.get(), indexBlockSize);
    blockRead = count;
    if (count == 0)
        noMoreReads = true;
    classifyBlock();
    if (count == 0) {
        ended = true;
        return false;
    }
    return true;
}

bool LineReader::endAtCtrlZ()
{
    // Whatever follows the first Ctrl-Z is not data, and is never read.
    const void* end = std::memchr(block.get() + position, ctrlZ, count - position);
    if (!end)
        return false;
    count = static_cast<std::size_t>(static_cast<const char*>(end) - block.get());
    ctrlZPosition = count;
    metCtrlZ = true;
    noMoreReads = true;
    return true;
}

bool LineReader::passCtrlZ()
{
    if (!atEnd() || !metCtrlZ)
        return false;
    metCtrlZ = false;
    lastLineOpen = false;
    ended = false;
    noMoreReads = false;
    position = ctrlZPosition + 1;
    count = blockRead;
    if (wantsOpenedCode) {
        classifyBlock();
        return true;
    }
    // Only the data between this Ctrl-Z and the next is looked at again, so
    // that a block of Ctrl-Z bytes costs one pass over it, not one a byte.
    // What lies before the position is no longer read, and what the words
    // before it say stays as the last pass left it.
    endAtCtrlZ();
    BlockFacts facts = findCarriageReturns(position - position % 64);
    openingsFound = false;
    blockHasNul = facts.holdsNul;
    scanning = false;
    search = Search::unknown;
    return true;
}

// Looks at the block's data in one pass: for the openings of the code the
// reader is asked for, unless records filled the block before, or else for
// its CR bytes; and in the same pass for NUL and Ctrl-Z. Only a block that
// holds a Ctrl-Z is searched for one after the position, and looked at again
// up to it.
void LineReader::classifyBlock()
{
    BlockFacts facts = findBlockFacts();
    if (facts.holdsCtrlZ && endAtCtrlZ())
        facts = findBlockFacts();
    blockHasNul = facts.holdsNul;
    scanning = false;
    search = Search::unknown;
}

BlockFacts LineReader::findBlockFacts()
{
    openingsFound = wantsOpenedCode && wantedCodeLength == codeLength && !recordsFillBlocks;
    carriageReturnsFound = false;
    if (openingsFound) {
        BlockFacts facts = findOpenings(
            block.get(), count, std::string_view(wantedCode.data(), wantedCodeLength), Openings{openings, markedWords});
        // The word after the data is marked too, and stops every search;
        // its mark may lie in a word of marks past those found.
        std::size_t words = (count + 63) / 64;
        if (words % 64 == 0)
            markedWords[words / 64] = 0;
        markedWords[words / 64] |= std::uint64_t{1} << (words % 64);
        return facts;
    }
    return findCarriageReturns();
}

// Classifies the block's bytes from `from`, a multiple of 64, to its end.
BlockFacts LineReader::findCarriageReturns(std::size_t from)
{
    BlockFacts facts = classifyBytes(block.get() + from, count - from, carriageReturns + from / 64);
    // The word after the data counts as all CR, so that every search for a
    // line end stops there.
    carriageReturns[(count + 63) / 64] = ~std::uint64_t{0};
    carriageReturnsFound = true;
    if (wantsLetter)
        findLetters(from / 64);
    return facts;
}

void LineReader::startScan()
{
    scanWord = position / 64;
    scanBits = carriageReturns[scanWord] & ~std::uint64_t{0} << (position % 64);
    scanning = true;
}

// Takes the lines from the current position on that lie whole in the block
// with the byte after them, in a block without NUL bytes: such a line is its
// bytes as they stand, LF bytes and all, and is handed out where it is.
// Stops at the first of them that opens with `code` (any line, when `code`
// is empty) and yields it in `found`; otherwise at the first line that
// reaches the end of the block, or the first that is left to be taken byte
// by byte, and yields false.
bool LineReader::takeBlockLines(std::string_view code, std::string_view& found, bool lettersFiltered)
{
    if (blockHasNul)
        return false;
    if (search == Search::unknown) {
        // The lines passed over unseen must not be too long: a line too long
        // is told whether or not it is wanted.
        bool jumps = (openingsFound || lettersFiltered) && holdsOnlyShortLines();
        search = !jumps ? Search::lineByLine : openingsFound ? Search::openingByOpening : Search::letterByLetter;
        if (search == Search::openingByOpening) {
            openingWord = position / 64;
            openingBits = openings[openingWord] & ~std::uint64_t{0} << (position % 64);
        }
    }
    if (search == Search::openingByOpening)
        return takeOpeningLines(code, found);
    if (search == Search::letterByLetter) {
        if (lettersFiltered)
            return takeLetterLines(code, found);
        // Asked for any line, the reader goes on line by line.
        search = Search::lineByLine;
        scanning = false;
    }
    if (search == Search::byteByByte)
        return false;
    if (!carriageReturnsFound)
        findCarriageReturns();

    // Line after line: the CR bits are taken one after the other, so that
    // finding a line end waits for nothing the line before it did; the state
    // of the search is kept in locals while it runs.
    if (!scanning)
        startScan();
    const char* bytes = block.get();
    std::size_t start = position;
    std::size_t word = scanWord;
    std::uint64_t bits = scanBits;
    for (;;) {
        while (bits == 0)
            bits = carriageReturns[++word];
        std::size_t end = 64 * word + static_cast<std::size_t>(std::countr_zero(bits));
        if (end + 1 >= count)
            break;
        bits &= bits - 1;
        // Every LF inside a line is part of it, and so is a CR right after
        // one: the line goes on to the next CR.
        if (end > start && bytes[end - 1] == '\n')
            continue;
        std::size_t length = end - start;
        if (length > maximumLineLength) {
            drop(bytes + start + maximumLineLength, length - maximumLineLength);
            length = maximumLineLength;
        }
        std::size_t next = end + 1 + (bytes[end + 1] == '\n');
        std::string_view line(bytes + start, length);
        if (opensWith(line, code) && (!lettersFiltered || holdsLetter(start, end))) {
            found = line;
            recordBytes += length;
            lastLineEndLone = next == end + 1;
            position = next;
            scanWord = word;
            scanBits = bits;
            return true;
        }
        start = next;
    }
    position = start;
    scanning = false;
    return false;
}

bool LineReader::atEnd()
{
    return position == count && (ended || !refill());
}

void LineReader::store(const char* bytes, std::size_t length)
{
    while (length > 0) {
        const void* nul = blockHasNul ? std::memchr(bytes, 0, length) : nullptr;
        std::size_t kept = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) : length;
        std::size_t room = maximumLineLength - lineLength;
        if (kept > room) {
            drop(bytes + room, kept - room);
            kept = room;
        }
        std::memcpy(line.get() + lineLength, bytes, kept);
        lineLength += kept;
        // A NUL byte is dropped, and the line goes on after it.
        if (nul && dropped.action)
            dropped.action(dropped.context, std::string_view(static_cast<const char*>(nul), 1));
        std::size_t taken = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) + 1 : length;
        bytes += taken;
        length -= taken;
    }
}

// The bytes of a line beyond its longest length end the listing; only the
// index checker reads on, and is shown them.
void LineReader::drop(const char* bytes, std::size_t length)
{
    if (!dropped.action)
        throw lineTooLong(files.indexPath);
    dropped.action(dropped.context, std::string_view(bytes, length));
}

std::string_view LineReader::readLine()
{
    if (atEnd())
        throw RunError{
            RunError::inputPastEnd, "nella lettura di " + files.indexPath + ": lettura oltre la fine", callerAddress()};
    if (wantsOpenedCode)
        wantOpenings(false);
    std::string_view line;
    readLineOpeningWith({}, line, false);
    return line;
}

bool LineReader::readWantedLine(std::string_view& found)
{
    std::string_view code(wantedCode.data(), wantedCodeLength);
    if (!wantsOpenedCode)
        wantOpenings(true);
    return readLineOpeningWith(code, found, wantsLetter);
}

// The blocks read from now on are searched for the openings of the code the
// reader was opened with, or not, and those of the block at hand are no
// longer of use.
void LineReader::wantOpenings(bool wants)
{
    wantsOpenedCode = wants;
    openingsFound = false;
    if (search == Search::openingByOpening)
        search = Search::lineByLine;
}

bool LineReader::readLineOpeningWith(std::string_view code, std::string_view& found, bool lettersFiltered)
{
    while (!atEnd()) {
        if (takeBlockLines(code, found, lettersFiltered))
            return true;
        // The lines ran up to the end of the block: the next one may lie
        // whole in the next block.
        if (position == count)
            continue;
        std::string_view line = gatherLine();
        if (opensWith(line, code)) {
            found = line;
            return true;
        }
    }
    return false;
}

// Any line, byte rule by byte rule: it may hold LF and NUL bytes, cross
// blocks, and end at the end of the data.
std::string_view LineReader::gatherLine()
{
    lineLength = 0;
    // Whether the last byte taken for this line was an LF: a CR right after
    // it is part of the line instead of its end.
    bool afterLineFeed = false;
    while (position < count || refill()) {
        const char* start = block.get() + position;
        std::size_t available = count - position;
        const void* found = std::memchr(start, '\r', available);
        std::size_t span = found ? static_cast<std::size_t>(static_cast<const char*>(found) - start) : available;

        if (span > 0) {
            afterLineFeed = start[span - 1] == '\n';
            // A whole line inside the block with nothing to drop (LF bytes
            // inside it, say) is handed out where it stands, without a copy.
            if (found && lineLength == 0 && !blockHasNul && !afterLineFeed && position + span + 1 < count) {
                position += span + 1;
                lastLineEndLone = block[position] != '\n';
                if (!lastLineEndLone)
                    ++position;
                if (span > maximumLineLength) {
                    drop(start + maximumLineLength, span - maximumLineLength);
                    span = maximumLineLength;
                }
                return std::string_view(start, span);
            }
            store(start, span);
        }
        position += span;
        if (!found)
            continue;

        ++position;
        if (afterLineFeed) {
            store("\r", 1);
            afterLineFeed = false;
            continue;
        }
        // The byte after a line-ending CR: an LF belongs to the line end,
        // anything else begins the next line.
        lastLineEndLone = !((position < count || refill()) && block[position] == '\n');
        if (!lastLineEndLone)
            ++position;
        return std::string_view(line.get(), lineLength);
    }
    // Only a line that runs to the end of the data ends without a CR, and
    // no line comes after it until the data goes on past a Ctrl-Z.
    lastLineOpen = true;
    lastLineEndLone = false;
    return std::string_view(line.get(), lineLength);
}

void LineReader::close()
{
    closeIndexFile(files);
}
