#pragma once

#include "console/run_error.h"

#include <cstddef>
#include <string>
#include <string_view>

// The messages of the sysop's tools, tovla-check and tovla-index, on
// standard error: one line each, in the form `PROGRAM: MESSAGE`; and the
// entry both tools run through.

/// Writes `programName: message` and a line end to standard error, after
/// what standard output holds so far, with the message's control bytes,
/// bytes that are not UTF-8 and blanks that look like none shown as `\xHH`
/// (it names files, options and cells as given), so that it is one line and
/// shows what the text holds.
void tellStandardError(std::string_view programName, std::string_view message);

/// Tells a failing call as `programName: errore N REASON`.
void tellRunError(std::string_view programName, const RunError& error);

/// One finding on a line of a file, `FILE:LINE: errore: MESSAGE` or
/// `FILE:LINE: avviso: MESSAGE` and a line end, with the name and the
/// message shown as `tellStandardError` shows them.
std::string findingLine(std::string_view file, std::size_t line, bool error, std::string_view message);

/// Tells a command line the program cannot take, and where its help is.
void tellUsageError(std::string_view programName, std::string_view message);

/// Writes `text` to standard output through the C library's buffer, and
/// keeps the system error of the first write that fails.
void printOutput(std::string_view text);

/// Whether a write to standard output has failed, the buffer not flushed.
bool standardOutputFailed();

/// The system error of the first write to standard output that failed, with
/// the buffer flushed first; 0 while none has.
int standardOutputError();

/// Runs a tool's `run` as both tools run: a closed standard output is a
/// failing write, told, rather than a reason to die; a `RunError` that
/// reaches here is told as `programName: errore N REASON`; memory that runs
/// out is told; and a standard output that failed on the way, or fails as it
/// is flushed at the end, is told once. Yields the exit status: that of
/// `run`, or 2 after any of these failures.
int runTool(std::string_view programName, int (*run)(int argumentCount, char** arguments), int argumentCount,
    char** arguments);
