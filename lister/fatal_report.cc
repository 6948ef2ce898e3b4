#include "lister/fatal_report.h"

#include "console/run_error.h"
#include "console/system_calls.h"

#include <unistd.h>

#include <string_view>

namespace {

std::string_view messageOf(int errorNumber)
{
    switch (errorNumber) {
    case 24:
        return "Timeout di periferica";
    case 25:
        return "Difetto di periferica";
    case 27:
        return "Carta esaurita";
    case 57:
        return "Errore di I/O su periferica";
    case 68:
        return "Periferica non disponibile";
    case 70:
        return "Permesso negato";
    case 71:
        return "Disco non pronto";
    case 72:
        return "Errore di supporto del disco";
    case 75:
        return "Errore di accesso al percorso di ricerca del file";
    default:
        return "Errore non visualizzabile";
    }
}

void appendHex4(std::string& text, unsigned value)
{
    static constexpr std::string_view digits = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4)
        text += digits[(value >> shift) & 0xF];
}

} // namespace

std::string fatalReport(const RunError& error)
{
    // The program's statements carry no line numbers, so the line is always 0;
    // the address stands in for the segment and offset of the failing call.
    std::string report = "\r\n";
    report += messageOf(error.errorNumber);
    report += " nel riga 0 del modulo TOVLA    all'indirizzo ";
    appendHex4(report, static_cast<unsigned>(error.address >> 16) & 0xFFFF);
    report += ':';
    appendHex4(report, static_cast<unsigned>(error.address) & 0xFFFF);
    report += "\r\n";
    return report;
}

void writeFatalReport(const RunError& error)
{
    std::string report = fatalReport(error);
    std::size_t written = 0;
    while (written < report.size()) {
        ssize_t result = systemCalls.write(STDOUT_FILENO, report.data() + written, report.size() - written);
        // The output has failed already; there is nowhere left to say so.
        if (result <= 0)
            return;
        written += static_cast<std::size_t>(result);
    }
}
