#include "lister/line_reader.h"

#include "console/run_error.h"
#include "console/system_calls.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr char ctrlZ = 0x1A;

// Words of byte classes a block takes, with the one past the data that
// stops every search for a line end.
constexpr std::size_t classWords = indexBlockSize / 64 + 1;

// Whether the first three bytes of the line are the code, which always has
// three letters; every line opens with the empty code.
bool opensWith(std::string_view line, std::string_view code)
{
    return code.empty() || (line.size() >= 3 && std::memcmp(line.data(), code.data(), 3) == 0);
}

RunError lineTooLong(const std::string& path)
{
    return RunError{RunError::lineTooLong,
        "nella lettura di " + path + ": riga di " + std::to_string(maximumLineLength + 1) + " byte o più",
        callerAddress()};
}

// Classifies the bytes from `start` (a multiple of 64) to `count`, knowing
// the bytes after them, one at a time.
BlockFacts classifyOneByOneFrom(const char* bytes, std::size_t count, std::size_t start, ByteClasses classes)
{
    BlockFacts facts;
    for (std::size_t word = start / 64; word < (count + 63) / 64; ++word) {
        classes.carriageReturns[word] = 0;
        classes.carriageReturnLineFeeds[word] = 0;
    }
    for (std::size_t index = start; index < count; ++index) {
        facts.holdsNul = facts.holdsNul || bytes[index] == '\0';
        facts.holdsCtrlZ = facts.holdsCtrlZ || bytes[index] == ctrlZ;
        if (bytes[index] != '\r')
            continue;
        std::uint64_t bit = std::uint64_t{1} << (index % 64);
        classes.carriageReturns[index / 64] |= bit;
        if (index + 1 < count && bytes[index + 1] == '\n')
            classes.carriageReturnLineFeeds[index / 64] |= bit;
    }
    return facts;
}

#if defined(__x86_64__)
// Every processor of the last ten years has AVX2, which compares 32 bytes
// in one instruction; the others take the road one byte at a time.
bool hasAvx2()
{
    static const bool known = __builtin_cpu_supports("avx2");
    return known;
}

[[gnu::target("avx2")]] std::uint64_t bitsOf(__m256i low, __m256i high, __m256i byte)
{
    auto lowBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, byte)));
    auto highBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, byte)));
    return std::uint64_t{highBits} << 32 | lowBits;
}

// Classifies the whole words of the `count` bytes, 64 bytes a turn; the
// CR LF bits of a word are written once the next word's LF bits are known.
[[gnu::target("avx2")]] BlockFacts classifyWordsWithAvx2(const char* bytes, std::size_t count, ByteClasses classes)
{
    const __m256i carriageReturn = _mm256_set1_epi8('\r');
    const __m256i lineFeed = _mm256_set1_epi8('\n');
    const __m256i nul = _mm256_setzero_si256();
    const __m256i endOfData = _mm256_set1_epi8(ctrlZ);
    __m256i nuls = _mm256_setzero_si256();
    __m256i ctrlZs = _mm256_setzero_si256();
    std::uint64_t carriageReturns = 0;
    std::uint64_t lineFeeds = 0;
    std::size_t words = count / 64;
    for (std::size_t word = 0; word < words; ++word) {
        __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 64 * word));
        __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 64 * word + 32));
        std::uint64_t previousCarriageReturns = carriageReturns;
        std::uint64_t previousLineFeeds = lineFeeds;
        carriageReturns = bitsOf(low, high, carriageReturn);
        lineFeeds = bitsOf(low, high, lineFeed);
        classes.carriageReturns[word] = carriageReturns;
        if (word > 0)
            classes.carriageReturnLineFeeds[word - 1]
                = previousCarriageReturns & (previousLineFeeds >> 1 | lineFeeds << 63);
        nuls = _mm256_or_si256(nuls, _mm256_cmpeq_epi8(_mm256_min_epu8(low, high), nul));
        ctrlZs = _mm256_or_si256(
            ctrlZs, _mm256_or_si256(_mm256_cmpeq_epi8(low, endOfData), _mm256_cmpeq_epi8(high, endOfData)));
    }
    if (words > 0) {
        std::uint64_t lineFeedAfter = count > 64 * words && bytes[64 * words] == '\n';
        classes.carriageReturnLineFeeds[words - 1] = carriageReturns & (lineFeeds >> 1 | lineFeedAfter << 63);
    }
    return BlockFacts{!_mm256_testz_si256(nuls, nuls), !_mm256_testz_si256(ctrlZs, ctrlZs)};
}
#endif

} // namespace

BlockFacts classifyBytesOneByOne(const char* bytes, std::size_t count, ByteClasses classes)
{
    return classifyOneByOneFrom(bytes, count, 0, classes);
}

BlockFacts classifyBytes(const char* bytes, std::size_t count, ByteClasses classes)
{
#if defined(__x86_64__)
    if (hasAvx2()) {
        BlockFacts words = classifyWordsWithAvx2(bytes, count, classes);
        BlockFacts rest = classifyOneByOneFrom(bytes, count, count - count % 64, classes);
        return BlockFacts{words.holdsNul || rest.holdsNul, words.holdsCtrlZ || rest.holdsCtrlZ};
    }
#endif
    return classifyBytesOneByOne(bytes, count, classes);
}

LineReader::LineReader(BeforeRead beforeRead, OpenFiles& files, DroppedBytes dropped)
    : beforeRead(beforeRead)
    , dropped(dropped)
    , files(files)
{
}

void LineReader::open(const std::string& path)
{
    openIndexFile(path, files);
    block = allocateBuffer(indexBlockSize);
    line = allocateBuffer(maximumLineLength);
    classMemory = allocateBuffer(2 * classWords * sizeof(std::uint64_t));
    if (!block || !line || !classMemory)
        throw RunError{RunError::outOfBufferMemory, "nell'apertura di " + path + ": memoria esaurita", callerAddress()};
    // The memory comes from the allocator, suitably aligned for any word.
    auto* words = reinterpret_cast<std::uint64_t*>(classMemory.get());
    classes = ByteClasses{words, words + classWords};
}

bool LineReader::refill()
{
    position = 0;
    count = 0;
    if (noMoreReads) {
        ended = true;
        return false;
    }
    if (beforeRead.action)
        beforeRead.action(beforeRead.context);
    ssize_t result;
    do {
        result = systemCalls.read(files.indexDescriptor, block.get(), indexBlockSize);
    } while (result < 0 && errno == EINTR);
    if (result < 0)
        throw systemFailure(FailedCall::ReadIndex, errno, files.indexPath, callerAddress());

    count = static_cast<std::size_t>(result);
    blockRead = count;
    if (result == 0)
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
    ended = false;
    noMoreReads = false;
    position = ctrlZPosition + 1;
    count = blockRead;
    classifyBlock();
    return true;
}

// Finds the line ends of the block's data at once, in the same pass as its
// NUL and Ctrl-Z bytes; only a block that holds a Ctrl-Z is searched for
// one after the position, and classified again up to it.
void LineReader::classifyBlock()
{
    BlockFacts facts = classifyBytes(block.get(), count, classes);
    if (facts.holdsCtrlZ && endAtCtrlZ())
        facts = classifyBytes(block.get(), count, classes);
    blockHasNul = facts.holdsNul;
    // The word after the data counts as all CR, so that every search for a
    // line end stops there.
    classes.carriageReturns[(count + 63) / 64] = ~std::uint64_t{0};
    scanning = false;
}

void LineReader::startScan()
{
    scanWord = position / 64;
    scanBits = classes.carriageReturns[scanWord] & ~std::uint64_t{0} << (position % 64);
    scanning = true;
}

// Takes the lines from the current position on that lie whole in the block
// with the byte after them, in a block without NUL bytes: such a line is its
// bytes as they stand, LF bytes and all, and is handed out where it is.
// Stops at the first of them that opens with `code` (any line, when `code`
// is empty) and yields it in `found`; otherwise at the first line that
// reaches the end of the block, and yields false. The CR bits are taken one
// after the other, so that finding a line end waits for nothing the line
// before it did; the state of the search is kept in locals while it runs.
bool LineReader::takeBlockLines(std::string_view code, std::string_view& found)
{
    if (blockHasNul)
        return false;
    if (!scanning)
        startScan();
    const char* bytes = block.get();
    std::size_t start = position;
    std::size_t word = scanWord;
    std::uint64_t bits = scanBits;
    for (;;) {
        while (bits == 0)
            bits = classes.carriageReturns[++word];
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
        std::size_t next = end + 1 + (classes.carriageReturnLineFeeds[end / 64] >> (end % 64) & 1);
        std::string_view line(bytes + start, length);
        if (opensWith(line, code)) {
            found = line;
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
    std::string_view line;
    readLineOpeningWith({}, line);
    return line;
}

bool LineReader::readLineOpeningWith(std::string_view code, std::string_view& found)
{
    while (!atEnd()) {
        if (takeBlockLines(code, found))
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
                if (block[position] == '\n')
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
        if ((position < count || refill()) && block[position] == '\n')
            ++position;
        break;
    }
    return std::string_view(line.get(), lineLength);
}

void LineReader::close()
{
    closeIndexFile(files);
}
