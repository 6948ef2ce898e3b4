/*
 * Checks an index line by line and gathers its errors and warnings in one IndexCheck, which the
 * functions here share. What the reader drops from a line must reach noteDroppedBytes before that
 * line goes to checkLine or countIgnoredLine, since both use up or clear those counts. checkLine
 * sorts the line by its opening code, looks for line ends inside it and then checks it as a record
 * or as a near miss. finishCheck comes last, because the losses after an overlong line or a Ctrl-Z
 * are known only then.
 */
#include "tools/index_check.h"

#include "text/ascii_text.h"
#include "reader/line_reader.h"
#include "text/listing_layout.h"
#include "text/record_text.h"
#include "kernels/text_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace {

// The code and the separator stand before a record's text.
constexpr std::size_t beforeText = textColumn - 1;

bool isUpper(char byte)
{
    return byte >= 'A' && byte <= 'Z';
}

bool isLetterOrDigit(char byte)
{
    return isUpper(byte) || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
}

// Reads exactly three bytes and needs no terminator after them, so it serves the bare arrays that
// feed and opensWithCodeInAnyCase fill.
bool isCode(const char* bytes)
{
    return codeOf(std::string_view(bytes, 3)) < CategoryTable.size();
}

// Whether `line` opens with a word of three letters, one that is not
// followed by a letter or a digit.
bool opensWithThreeLetterWord(std::string_view line)
{
    for (std::size_t index = 0; index < 3; ++index) {
        if (index >= line.size() || upperAscii(line[index]) < 'A' || upperAscii(line[index]) > 'Z')
            return false;
    }
    // The loop has shown that three bytes are there, so line[3] exists unless the size is exactly
    // 3. "Abc 1" passes, "Abcd" does not.
    return line.size() == 3 || !isLetterOrDigit(line[3]);
}

// Whether the three-letter word opening `line` is a code in another case.
bool opensWithCodeInAnyCase(std::string_view line)
{
    if (!opensWithThreeLetterWord(line))
        return false;
    char word[codeLength] = {upperAscii(line[0]), upperAscii(line[1]), upperAscii(line[2])};
    return isCode(word);
}

std::string number(std::size_t value)
{
    return std::to_string(value);
}

// A byte of the file as a message shows it: printable ASCII between quotes,
// anything else as two hexadecimal digits.
std::string shown(char byte)
{
    // A blank and the quote itself go to the hexadecimal form, as they would be hard to read
    // between quotes. Bytes from 0x80 up fail this test whether char is signed or not.
    if (byte > ' ' && byte < 0x7F && byte != '"')
        return std::string("\"") + byte + "\"";
    return "il byte " + hexDigits(static_cast<unsigned char>(byte));
}

std::string codeList()
{
    std::string list;
    for (const Category& category : CategoryTable) {
        if (!list.empty())
            list += ' ';
        list += category.code;
    }
    return list;
}

// A `line` of 0 stands for the line being checked; finishCheck passes its own numbers, because its
// findings belong to earlier lines.
void add(IndexCheck& check, Severity severity, std::string message, std::size_t line = 0)
{
    ++(severity == Severity::Error ? check.errors : check.warnings);
    check.findings.push_back(Finding{line ? line : check.lineNumber, severity, std::move(message)});
}

// The state stays in `merged` between calls, so a piece may begin in one call and go on in the
// next. CR and LF both open a new piece but only LF is counted: CR LF adds one. A piece with fewer
// than three bytes is never taken for a record.
void feed(MergedLines& merged, std::string_view bytes)
{
    for (char byte : bytes) {
        if (byte == '\n' || byte == '\r') {
            merged.lineFeeds += byte == '\n';
            merged.inOpening = true;
            merged.openingLength = 0;
        } else if (merged.inOpening) {
            merged.opening[merged.openingLength++] = byte;
            if (merged.openingLength == 3) {
                merged.records += isCode(merged.opening);
                merged.inOpening = false;
            }
        }
    }
}

// The warnings about the bytes of a record's text, each counted.
void checkText(IndexCheck& check, std::string_view text, bool lineFeedsAllowed)
{
    std::vector<std::string> warnings;
    addTextWarnings(text, lineFeedsAllowed, warnings);
    for (std::string& warning : warnings)
        add(check, Severity::Warning, std::move(warning));
}

// Where the digits end of the three numbers that close `text`, blank
// separated, as columns of the file; false when the text does not end so.
bool endColumnsOfNumbers(std::string_view line, std::size_t (&ends)[3])
{
    // Works from the right end back to the text's first column, taking year, issue and page in
    // that order.
    std::size_t end = line.size();
    while (end > beforeText && line[end - 1] == ' ')
        --end;
    for (int field = 2; field >= 0; --field) {
        std::size_t start = end;
        while (start > beforeText && line[start - 1] >= '0' && line[start - 1] <= '9')
            --start;
        // Each number needs at least one digit and a blank before it, inside the text; "n12" at
        // the end therefore fails.
        if (start == end || start <= beforeText || line[start - 1] != ' ')
            return false;
        // `end` is the index just past the last digit, which equals that digit's column counted
        // from 1. A 60-byte line closing in " 12 3 1987" yields 53, 55 and 60.
        ends[field] = end;
        end = start;
        while (end > beforeText && line[end - 1] == ' ')
            --end;
    }
    return true;
}

void checkRecordLayout(IndexCheck& check, std::string_view line, std::size_t code)
{
    if (line.size() > codeLength && line[codeLength] != ' ')
        add(check, Severity::Warning,
            "dopo il codice " + std::string(CategoryTable[code].code) + " c'è " + shown(line[codeLength])
                + " e non un blank: tovla non stampa la colonna 4");
    std::size_t textLength = line.size() > beforeText ? line.size() - beforeText : 0;
    if (textLength > longestTextThatFits) {
        add(check, Severity::Warning,
            "testo di " + number(textLength) + " byte, oltre i " + number(longestTextThatFits)
                + " che stanno dietro i tre blank: tovla lascia i blank soli e lo manda a capo");
        return;
    }
    // Most records stand right under the heading, which one look at the
    // three columns tells.
    auto digit = [&](std::size_t column) { return line[column - 1] >= '0' && line[column - 1] <= '9'; };
    // The size is compared first, so that the indexes after it stay inside the line. Columns count
    // from 1 and indexes from 0: line[issueEnd] is the byte just after column issueEnd.
    if (line.size() == yearEnd && digit(yearEnd) && line[issueEnd] == ' ' && digit(issueEnd) && line[pageEnd] == ' '
        && digit(pageEnd))
        return;
    std::size_t ends[3];
    // A text that does not end in three numbers gets no warning here.
    if (endColumnsOfNumbers(line, ends) && (ends[0] != pageEnd || ends[1] != issueEnd || ends[2] != yearEnd))
        add(check, Severity::Warning,
            "pagina, numero e anno non in colonna con l'intestazione: finiscono in colonna " + number(ends[0]) + ", "
                + number(ends[1]) + " e " + number(ends[2]) + ", non " + number(pageEnd) + ", " + number(issueEnd)
                + " e " + number(yearEnd));
}

// A line that is no record: why it might have been meant as one.
void checkNoRecord(IndexCheck& check, std::string_view line)
{
    std::size_t blanks = 0;
    while (blanks < line.size() && (line[blanks] == ' ' || line[blanks] == '\t'))
        ++blanks;
    // The code behind the blanks may be in capitals or not; either way the blanks are what is
    // told.
    if (blanks > 0 && opensWithCodeInAnyCase(line.substr(blanks))) {
        add(check, Severity::Warning, "blank prima del codice: tovla non elenca la riga");
    } else if (opensWithCodeInAnyCase(line)) {
        // checkLine comes here only when codeOf found nothing, so a match now can differ from a
        // code in case alone.
        add(check, Severity::Warning,
            "codice \"" + std::string(line.substr(0, 3)) + "\" non in maiuscole: tovla non elenca la riga");
    } else if (opensWithThreeLetterWord(line) && isUpper(line[0]) && isUpper(line[1]) && isUpper(line[2])) {
        // Only three capitals count as a mistaken code; a line of plain prose opening with "The"
        // stays silent.
        add(check, Severity::Warning,
            "\"" + std::string(line.substr(0, 3)) + "\" non è un codice (" + codeList()
                + "): tovla non elenca la riga");
    }
}

void resetDropped(IndexCheck& check)
{
    check.nulBytes = 0;
    check.bytesBeyondLimit = 0;
    check.beyondLimit = MergedLines{};
    // A fresh MergedLines expects an opening, but bytes beyond the limit continue a piece already
    // begun, so this must be turned off again.
    check.beyondLimit.inOpening = false;
    check.beyondOpeningLength = 0;
    check.beyondOpeningDone = false;
}

} // namespace

std::size_t codeOf(std::string_view line)
{
    if (line.size() < 3)
        return CategoryTable.size();
    // The three bytes are compared with every code at once, without a branch
    // that the order of the records would keep guessing wrong.
    auto key = [](const char* bytes) {
        // The unsigned casts keep a byte from 0x80 up from spreading its sign over the other two.
        // "ABC" becomes 0x434241.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[0]))
            | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[1])) << 8
            | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2])) << 16;
    };
    std::uint32_t opening = key(line.data());
    std::size_t found = CategoryTable.size();
    for (std::size_t index = 0; index < CategoryTable.size(); ++index)
        found = key(CategoryTable[index].code.data()) == opening ? index : found;
    return found;
}

void noteDroppedBytes(void* context, std::string_view bytes)
{
    IndexCheck& check = *static_cast<IndexCheck*>(context);
    // A NUL is recognised only when it is handed over alone; it then counts neither toward the
    // line's length nor as a byte beyond the limit.
    if (bytes.size() == 1 && bytes[0] == '\0') {
        ++check.nulBytes;
        return;
    }
    // The bytes beyond the longest line come after the part that is handed
    // out, which has not been seen yet: the opening of the piece that spans
    // the two is kept until it is.
    check.bytesBeyondLimit += bytes.size();
    // Keeps up to three bytes, stopping at a line end, across as many calls as it takes. If the
    // kept part ends in "\nAB" and "Cxyz" is dropped, "Cxy" is stored and checkLine completes
    // "ABC".
    for (char byte : bytes) {
        if (check.beyondOpeningDone)
            break;
        if (byte == '\n' || byte == '\r' || check.beyondOpeningLength == 3)
            check.beyondOpeningDone = true;
        else
            check.beyondOpening[check.beyondOpeningLength++] = byte;
    }
    feed(check.beyondLimit, bytes);
}

void checkLine(IndexCheck& check, std::string_view line)
{
    // Must come before the first finding, as add takes the line number from here.
    ++check.lineNumber;
    std::size_t code = codeOf(line);
    bool tooLong = check.bytesBeyondLimit > 0;
    bool stopped = check.stopLine != 0;

    // From the stop on, lines count as lost and no longer enter `records` or `otherLines`. The
    // overlong line that causes the stop enters neither; finishCheck adds it to the losses.
    if (stopped) {
        ++check.linesAfterStop;
        check.recordsAfterStop += code < CategoryTable.size();
    } else if (!tooLong) {
        if (code < CategoryTable.size())
            ++check.records[code];
        else
            ++check.otherLines;
    }
    if (tooLong && !stopped) {
        // Told at the end of the file, when what it loses is known.
        check.stopLine = check.lineNumber;
        check.stopLength = line.size() + check.bytesBeyondLimit;
        check.stopLineIsRecord = code < CategoryTable.size();
    } else if (tooLong) {
        add(check, Severity::Error,
            "riga di " + number(line.size() + check.bytesBeyondLimit) + " byte, oltre i "
                + number(maximumLineLength));
    }

    if (check.nulBytes > 0)
        add(check, Severity::Warning, "byte NUL, che tovla toglie dalla riga: " + number(check.nulBytes));

    bool worthALook = hasBytesToLookAt(line);
    bool hasLineFeed = (worthALook && std::memchr(line.data(), '\n', line.size()) != nullptr)
        || check.beyondLimit.lineFeeds > 0;
    MergedLines merged;
    if (hasLineFeed || tooLong) {
        // The line's own opening counts as a piece: with ABC and DEF both codes, "ABC x\nDEF y"
        // gives one LF and two records.
        feed(merged, line);
        // Only a piece still short of three bytes at the limit needs the stored opening. The later
        // pieces are already in beyondLimit, whose totals are added next, so none is counted
        // twice.
        if (merged.inOpening)
            feed(merged, std::string_view(check.beyondOpening, check.beyondOpeningLength));
        merged.lineFeeds += check.beyondLimit.lineFeeds;
        merged.records += check.beyondLimit.records;
    }
    if (hasLineFeed)
        add(check, Severity::Error,
            "LF senza CR: tovla non vi termina la riga, e legge qui una riga sola (LF: " + number(merged.lineFeeds)
                + ", record uniti: " + number(merged.records) + ")");

    if (code < CategoryTable.size()) {
        // A record may be its bare code; without the min, substr would throw for a start past the
        // end of the line.
        if (worthALook)
            checkText(check, line.substr(std::min(beforeText, line.size())), hasLineFeed);
        // Columns mean nothing in a line that was cut or that joins several, so the layout is
        // checked only for a whole, single one.
        if (!hasLineFeed && !tooLong)
            checkRecordLayout(check, line, code);
    } else {
        // With records merged into a line that opens with no code, the whole line is checked, not
        // just what follows a code.
        if (merged.records > 0 && worthALook)
            checkText(check, line, true);
        checkNoRecord(check, line);
    }
    // The next line's dropped bytes are noted before its own checkLine, so the counts must be
    // clear by now.
    resetDropped(check);
}

void countIgnoredLine(IndexCheck& check, std::string_view line)
{
    // Neither `lineNumber` nor the findings change; what was dropped from an ignored line is
    // discarded untold.
    ++check.linesAfterCtrlZ;
    check.recordsAfterCtrlZ += codeOf(line) < CategoryTable.size();
    resetDropped(check);
}

void finishCheck(IndexCheck& check)
{
    if (check.stopLine != 0) {
        // The overlong line is lost as well: four records after it and a code of its own make
        // five.
        std::size_t lost = check.recordsAfterStop + (check.stopLineIsRecord ? 1 : 0);
        add(check, Severity::Error,
            "riga di " + number(check.stopLength) + " byte, oltre i " + number(maximumLineLength)
                + ": tovla si ferma qui, e perde questa riga e quelle seguenti (righe seguenti: "
                + number(check.linesAfterStop) + ", record persi: " + number(lost) + ")",
            check.stopLine);
    }
    // A Ctrl-Z with no line counted after it gives no warning.
    if (check.passedCtrlZ && check.linesAfterCtrlZ > 0)
        add(check, Severity::Warning,
            "dati dopo il Ctrl-Z: tovla ignora quel che segue (righe: " + number(check.linesAfterCtrlZ)
                + ", record: " + number(check.recordsAfterCtrlZ) + ")",
            check.ctrlZLine);
    std::size_t total = 0;
    for (std::size_t count : check.records)
        total += count;
    if (total == 0)
        add(check, Severity::Error, "nessun record: tovla non elenca nulla per nessun codice", 1);
}
