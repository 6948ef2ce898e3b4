#include "tests/guarded_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

GuardedBytes::GuardedBytes(std::size_t capacity)
{
    auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    size = (capacity + margin + page - 1) / page * page;
    void* mapped = mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Without its guard the memory would let every over-read pass, so a
    // test that cannot have it must not run at all.
    if (mapped == MAP_FAILED || mprotect(static_cast<char*>(mapped) + size, page, PROT_NONE) != 0)
        std::abort();
    start = static_cast<char*>(mapped);
}

GuardedBytes::~GuardedBytes()
{
    munmap(start, size + static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
}

std::string_view GuardedBytes::place(std::string_view bytes, char before)
{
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
