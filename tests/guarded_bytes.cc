/*
 * Hands out the last bytes of one fixed stretch of memory, so each call overwrites what the one
 * before gave, and only the latest result may be used.
 */
#include "tests/guarded_bytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

std::string_view GuardedBytes::place(std::string_view bytes, char before)
{
    // The room is filled before the copy, so `bytes` must not lie in it.
    char* at = room(bytes.size(), before);
    std::copy(bytes.begin(), bytes.end(), at);
    return {at, bytes.size()};
}

char* GuardedBytes::room(std::size_t count, char fill)
{
    if (count + margin > size)
        std::abort();
    char* at = start + size - count;
    std::memset(at - margin, fill, count + margin);
    return at;
}

std::uint64_t* GuardedBytes::words(std::size_t count, std::uint64_t fill)
{
    // The end of the room is a page boundary, so the words are aligned.
    auto* at = reinterpret_cast<std::uint64_t*>(room(count * sizeof(std::uint64_t), '\0'));
    std::fill(at, at + count, fill);
    return at;
}
