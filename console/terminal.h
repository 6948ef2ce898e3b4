#pragma once

#include "console/screen.h"

/// Whether `descriptor` is a terminal with a person in front of it: one whose
/// `TERM` is set, not empty and not `dumb`.
bool isConsole(int descriptor);

/// What the terminal on `descriptor` tells at start-up: its height, and
/// whether the character set of the user's locale (`LC_CTYPE`, which this
/// sets from the environment) is UTF-8.
ScreenTraits screenTraitsOf(int descriptor);

/// From now on every signal whose default action ends the process first
/// shows the cursor on `outputDescriptor` again and puts back any input
/// settings held below, then ends the process by the same signal; a stop
/// signal (SIGTSTP, SIGTTIN, SIGTTOU) does the same before the process
/// stops, and when it is continued in the foreground hides the cursor again
/// if the writer still holds it hidden and gives the held mode back. A signal that was ignored or handled when the
/// program started stays so. Calling it again changes nothing but the
/// descriptor.
void restoreTerminalOnSignals(int outputDescriptor);

/// Whether the writer holds the cursor hidden: from its first output in
/// `Screen` mode until its end shows it again.
void holdCursorHidden(bool hidden);
