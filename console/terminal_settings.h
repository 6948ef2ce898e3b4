#pragma once

#include <termios.h>

// The input settings of a POSIX terminal that a signal must put back; the
// key prompt holds them here while it waits (terminal.cc).

/// The settings that a signal must put back on the terminal `descriptor`
/// while the program holds it in a mode of its own, `inForce`, which a stop
/// signal gives it again when the process is continued.
void holdInputSettings(int descriptor, const termios& settings, const termios& inForce);
/// The held settings are back in force; a signal need not touch them.
void releaseInputSettings();
