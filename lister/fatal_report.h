#pragma once

#include <cstdint>
#include <string>

struct RunError;

/// The report of a failure that struck while the run was already ending:
/// CR LF, the message of its number, where it happened, CR LF.
std::string fatalReport(const RunError& error);

/// Writes the fatal report straight to standard output, past the writer.
void writeFatalReport(const RunError& error);
