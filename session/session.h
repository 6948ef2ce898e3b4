#pragma once

struct SessionOptions;

/// Serves one connected user on standard input and output until a quit
/// word, the end of the connection or a time limit, then keeps the
/// connection for the linger time; every request and every failure is
/// logged. Yields the exit status, 0.
int runSession(const SessionOptions& options);
