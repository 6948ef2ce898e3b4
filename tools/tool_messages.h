#pragma once

#include "console/run_error.h"

#include <cstddef>
#include <string>
#include <string_view>

// The messages of the sysop's tools, tovla-check and tovla-index, on
// standard error: one line each, in the form `PROGRAM: MESSAGE`.

/// Writes `programName: message` and a line end to standard error, after
/// what standard output holds so far, with the message's control bytes
/// shown (it names files, options and cells as given), so that it is one line.
void tellStandardError(std::string_view programName, std::string_view message);

/// Tells a failing call as `programName: errore N REASON`.
void tellRunError(std::string_view programName, const RunError& error);

/// One finding on a line of a file, `FILE:LINE: errore: MESSAGE` or
/// `FILE:LINE: avviso: MESSAGE` and a line end, with the control bytes of
/// the name and the message shown.
std::string findingLine(std::string_view file, std::size_t line, bool error, std::string_view message);

/// Tells a command line the program cannot take, and where its help is.
void tellUsageError(std::string_view programName, std::string_view message);
