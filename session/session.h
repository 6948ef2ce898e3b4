#pragma once

#include <string>

struct SessionCalls;
struct SessionOptions;

/// Serves one connected user, who reads `output` and writes `input`, until
/// a quit word, the end of the connection, a time limit or too many
/// requests, then keeps the connection until what was sent can have reached
/// the user and for the linger time after; every request and every failure
/// is logged. Yields the exit status, 0.
int runSession(const SessionOptions& options, const SessionCalls& calls, int input, int output);
