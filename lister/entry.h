#pragma once

#include <span>
#include <string_view>

struct ConsoleWriter;

/// Answers one request: the usage screen or the listing of the topic that
/// ends the command tail made of `arguments` (those after the program's
/// name), from the article index under `root`. Every failure is trapped
/// here; the function always returns, and the process ends with 0.
void runTovla(std::span<const char* const> arguments, std::string_view root, ConsoleWriter& writer);

/// What the program's `main` does: the signals that must not end a run set
/// aside, the writer made for standard output, and the request answered.
/// Yields the exit status, which is always 0.
int tovlaMain(int argumentCount, const char* const* arguments);
