#pragma once

#include <span>

struct SessionCalls;
struct SessionOptions;

/// Accepts connections at the options' address and port and serves each in
/// a run of this program of its own, started with `arguments` (this run's,
/// after the program's name); up to the options' number of connections at
/// once, past which a connection is told so and closed. Every connection
/// and every failure is logged. Yields 1 when it cannot listen; else it
/// listens until it is ended.
int runListener(const SessionOptions& options, const SessionCalls& calls, std::span<const char* const> arguments);
