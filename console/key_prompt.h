#pragma once

/// After a fatal report, when `inputDescriptor` and `outputDescriptor` both
/// are the console (`isConsole`): asks for a key on the output, throws away
/// the keys typed before the question, waits for one key without echoing it
/// and puts the terminal's settings back, then ends the line. Otherwise does
/// nothing.
void promptForKey(int inputDescriptor, int outputDescriptor);
