#pragma once

// The tests' support names the type of the POSIX process starter in a
// declaration; the Windows build of the tests starts its processes with
// CreateProcessW (test_support_windows.cc) and needs only the name.
struct posix_spawn_file_actions_t;
