/*
 * Maps read-write memory in whole pages with one inaccessible page behind it, so that an access
 * just past the rounded size faults at once.
 */
#include "platform/guarded_pages.h"

#include <sys/mman.h>
#include <unistd.h>

namespace tavren::platform {

GuardedPages allocateGuardedPages(std::size_t bytes) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages, 5000 bytes become 8192.
    const std::size_t usable = (bytes + page - 1) / page * page;
    void* base =
        mmap(nullptr, usable + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return {};
    char* start = static_cast<char*>(base);
    if (mprotect(start + usable, page, PROT_NONE) != 0) {
        munmap(base, usable + page);
        return {};
    }
    return {start, usable};
}

void releaseGuardedPages(GuardedPages& pages) {
    if (pages.data == nullptr) return;
    // The size handed out leaves out the guard page, so it is added back here.
    munmap(pages.data, pages.size + static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
    pages = {};
}

} // namespace tavren::platform
