#pragma once

#include <string_view>

struct ConsoleWriter;

/// Answers one request: the usage screen or the listing of the topic that
/// ends `commandTail`, from the article index under `root`. Every failure is
/// trapped here; the function always returns, and the process ends with 0.
void runTovla(std::string_view commandTail, std::string_view root, ConsoleWriter& writer);
