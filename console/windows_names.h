#pragma once

// Read before every unit of the Windows build. The program's rules name a
// few system errors and kinds of file by their POSIX names; the Windows C
// library lacks these, and the Windows units map the system's own errors
// onto them (console/system_calls_windows.cc), so the rules read the same on
// both systems. The values stand clear of every number the C library uses.

#include <errno.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifndef ENOMEDIUM
#define ENOMEDIUM 1123
#endif
#ifndef EMEDIUMTYPE
#define EMEDIUMTYPE 1124
#endif
#ifndef EDQUOT
#define EDQUOT 1122
#endif
#ifndef S_ISLNK
#define S_ISLNK(mode) 0
#endif
#ifndef S_ISSOCK
#define S_ISSOCK(mode) 0
#endif

// Windows files have no owner of the POSIX kind; the tools' table of calls
// names the types all the same, and the Windows unit gives no owner away.
using uid_t = unsigned;
using gid_t = unsigned;

// The session ends a child with SIGKILL, which its Windows unit takes as
// TerminateProcess, and gives its children variables with setenv(), which
// that unit gives too (session/session_calls_windows.cc).
#ifndef SIGKILL
#define SIGKILL 9
#endif
int setenv(const char* name, const char* value, int overwrite);
