#pragma once

/// After a fatal report, when `inputDescriptor` and `outputDescriptor` both
/// count as the console (terminals, with a `TERM` that `outputModeOf` takes
/// for a person's screen): asks for a key on the output, throws away the keys typed
/// before the question, waits for one key without echoing it and puts the
/// terminal's settings back, then ends the line. Otherwise does nothing.
void promptForKey(int inputDescriptor, int outputDescriptor);
