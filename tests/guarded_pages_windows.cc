#include "tests/guarded_bytes.h"

#include <windows.h>

#include <cstdlib>

namespace {

std::size_t pageSize()
{
    SYSTEM_INFO information;
    GetSystemInfo(&information);
    return information.dwPageSize;
}

} // namespace

GuardedBytes::GuardedBytes(std::size_t capacity)
{
    std::size_t page = pageSize();
    size = (capacity + margin + page - 1) / page * page;
    void* mapped = VirtualAlloc(nullptr, size + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    // Without its guard the memory would let every over-read pass, so a
    // test that cannot have it must not run at all.
    DWORD before;
    if (mapped == nullptr || !VirtualProtect(static_cast<char*>(mapped) + size, page, PAGE_NOACCESS, &before))
        std::abort();
    start = static_cast<char*>(mapped);
}

GuardedBytes::~GuardedBytes()
{
    VirtualFree(start, 0, MEM_RELEASE);
}
