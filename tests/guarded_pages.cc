#include "tests/guarded_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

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
