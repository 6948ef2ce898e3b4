#pragma once

#include "console/screen.h"

#include <termios.h>

/// Whether `descriptor` is a terminal with a person in front of it: one whose
/// `TERM` is set, not empty and not `dumb`.
bool isConsole(int descriptor);

/// What the terminal on `descriptor` tells at start-up: its height, and
/// whether the character set of the user's locale (`LC_CTYPE`, which this
/// sets from the environment) is UTF-8.
ScreenTraits screenTraitsOf(int descriptor);

/// From now on an interrupt, quit, termination or hang-up signal first shows
/// the cursor on `outputDescriptor` again and puts back any input settings
/// held below, then ends the process by the same signal. A signal that was
/// ignored when the program started stays ignored. Calling it again changes
/// nothing but the descriptor.
void restoreTerminalOnSignals(int outputDescriptor);

/// The settings that a signal must put back on the terminal `descriptor`
/// while the program holds it in a mode of its own.
void holdInputSettings(int descriptor, const termios& settings);
/// The held settings are back in force; a signal need not touch them.
void releaseInputSettings();
