#pragma once

#include <cstdint>

struct RunError;

/// Writes the report of a failure that struck while the run was already
/// ending straight to `descriptor`, past the writer's rules: CR LF, the
/// message of its number, where it happened, CR LF. A failing write ends the
/// report silently, since the output it would go to is what failed.
void writeFatalReport(const RunError& error, int descriptor);

/// Writes the report of a start without memory for the program's buffers
/// to `descriptor`: CR LF, "Memoria esaurita", the place `address`, CR LF.
void writeOutOfMemoryReport(std::uintptr_t address, int descriptor);
