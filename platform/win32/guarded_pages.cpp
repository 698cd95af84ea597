/*
 * Reserves memory with an inaccessible page right behind the usable part, so that running past its
 * end faults at once instead of damaging other data. Release needs the data pointer unchanged,
 * because it is the base address of the whole allocation.
 */
#include "platform/guarded_pages.h"

#include <windows.h>

namespace tavren::platform {

GuardedPages allocateGuardedPages(std::size_t bytes) {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    const std::size_t page = info.dwPageSize;
    // Rounds up to whole pages: with 4096-byte pages, 5000 bytes give 8192 usable, and the guard
    // page starts at offset 8192.
    const std::size_t usable = (bytes + page - 1) / page * page;
    void* base = VirtualAlloc(nullptr, usable + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (base == nullptr) return {};
    char* start = static_cast<char*>(base);
    DWORD previous = 0;
    if (!VirtualProtect(start + usable, page, PAGE_NOACCESS, &previous)) {
        VirtualFree(base, 0, MEM_RELEASE);
        return {};
    }
    return {start, usable};
}

void releaseGuardedPages(GuardedPages& pages) {
    if (pages.data == nullptr) return;
    VirtualFree(pages.data, 0, MEM_RELEASE);
    pages = {};
}

} // namespace tavren::platform
