#include "lister/fatal_report.h"

#include "console/run_error.h"
#include "console/system_calls.h"
#include "text/ascii_text.h"

#include <cstddef>
#include <string_view>

namespace {

// The report is put together in place: it may be all that can still be said
// when memory has run out.
struct Report {
    char bytes[160];
    std::size_t size = 0;

    void append(std::string_view text)
    {
        for (char byte : text) {
            if (size < sizeof bytes)
                bytes[size++] = byte;
        }
    }

    void appendHex4(unsigned value)
    {
        char digits[4];
        writeHexDigits(static_cast<unsigned char>(value >> 8), digits);
        writeHexDigits(static_cast<unsigned char>(value), digits + 2);
        append(std::string_view(digits, sizeof digits));
    }
};

void writeReport(std::string_view message, std::uintptr_t address, int descriptor)
{
    // The program's statements carry no line numbers, so the line is always 0;
    // the address stands in for the segment and offset of the failing call.
    Report report;
    report.append("\r\n");
    report.append(message);
    report.append(" nel riga 0 del modulo TOVLA    all'indirizzo ");
    report.appendHex4(static_cast<unsigned>(address >> 16) & 0xFFFF);
    report.append(":");
    report.appendHex4(static_cast<unsigned>(address) & 0xFFFF);
    report.append("\r\n");

    // The output may have failed already; the report has nowhere else to go.
    writeAll(descriptor, report.bytes, report.size);
}

} // namespace

void writeFatalReport(const RunError& error, int descriptor)
{
    writeReport(reportTextOf(error.errorNumber), error.address, descriptor);
}

void writeOutOfMemoryReport(std::uintptr_t address, int descriptor)
{
    writeReport("Memoria esaurita", address, descriptor);
}
