#pragma once

#include "board/pg/pg_calls.h"

#include <string>
#include <string_view>
#include <vector>

/// What the board passes before the words typed: the caller's callsign
/// with its SSID, the session level, the caller's flags and the caller's
/// record number.
inline constexpr std::size_t boardArgumentCount = 4;

/// Runs the board's PG program on the board's `arguments` (the program's
/// own name left out) through `calls`: tovla with every argument as the
/// board gave it, or tovla-find with the words after a first word CERCA;
/// their standard output reaches the board with every $ and % doubled,
/// each line of their standard error goes to the log. Yields the status
/// the board is given, always 0: "back to the menu".
int runPgProgram(const std::vector<std::string>& arguments, const PgCalls& calls);

/// `bytes` with every $ and % doubled.
std::string doubledMarks(std::string_view bytes);

/// `defaults` with what `text`, as the install writes it into the
/// program, names instead: a line TOVLA_CONFIGURATION=PATH for the
/// settings file, TOVLA_INSTALLED_PROGRAM=PATH for tovla. Other lines are
/// passed over.
PgPlaces placesFromText(std::string_view text, PgPlaces defaults);
