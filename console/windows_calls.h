#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

// What the Windows units share: the system's errors in the names the rules
// know, and names between UTF-8, which the program keeps, and the UTF-16 of
// the wide-char calls. Only the *_windows.cc units include this.

/// The POSIX name (an errno value) that the rules take for the Windows
/// error `windowsError`: a sharing or lock violation is ETXTBSY, a drive not
/// ready ENOMEDIUM, a missing file ENOENT and a missing folder ENOTDIR, and
/// so on; an error without a row of its own is EINVAL.
int posixErrorOf(unsigned long windowsError);

/// `posixErrorOf` the calling thread's last Windows error, also set as
/// errno, for the callers that read errno.
int takeLastError();

/// `utf8` in UTF-16; a byte that is no UTF-8 becomes U+FFFD.
std::wstring wideOf(std::string_view utf8);

/// `wide` in UTF-8.
std::string utf8Of(std::wstring_view wide);

/// The Windows handle behind the C library's `descriptor`.
void* handleOf(int descriptor);

/// A descriptor of the C library for `handle`, opened with CreateFileW, in
/// binary mode with `flags`; -1 with errno set when `handle` is
/// INVALID_HANDLE_VALUE (the error of the CreateFileW) or no descriptor is
/// left, when the handle is closed.
int descriptorOfHandle(void* handle, int flags);

/// Reads up to `size` bytes of `descriptor` with ReadFile: how many it got,
/// 0 at the end (a pipe whose writer has gone included), or -1 with errno.
ssize_t readWindowsFile(int descriptor, void* buffer, std::size_t size);

/// Closes `descriptor` and its handle: 0, or -1 with errno, named from the
/// system's own error.
int closeWindowsFile(int descriptor);
