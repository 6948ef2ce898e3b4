#pragma once

#include <string>

/// Arranges that SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE remove the file at
/// `path` before they end the run with their usual status; the file is
/// made by `make`, which runs with those signals held, so that no signal
/// falls between the file's making and the arrangement. Yields what `make`
/// yields; nothing is arranged when it is negative.
int makeRemovedOnSignal(std::string& path, int (*make)(char* pattern), char* pattern);

/// Ends the arrangement: the file is the caller's again, and the signals do
/// what they did before.
void keepOnSignal();
