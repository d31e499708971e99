// Test helper: a child process in which allocations fail.
#include "support/low_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/child.h"
#include "support/sanitizers.h"


namespace xelt_test {

namespace {

// The hoard is a list threaded through its own blocks, so that keeping it allocates nothing.
struct Block {
    Block* next;
};
Block* g_hoard = nullptr;

void Hoard(std::size_t size) {
    while (void* p = std::malloc(size)) {
        auto* block = static_cast<Block*>(p);
        block->next = g_hoard;
        g_hoard = block;
    }
}

void GiveBack() {
    while (g_hoard) {
        Block* next = g_hoard->next;
        std::free(g_hoard);
        g_hoard = next;
    }
}

// The stack grows into the address space too: map what the body may need before the cap.
__attribute__((noinline)) void TouchStack() {
    volatile char area[512 * 1024];
    for (std::size_t i = 0; i < sizeof area; i += 4096) area[i] = 0;
}

long MappedPages() {
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    return pages;
}

}  // namespace

bool CanExhaustMemory() {
#if defined(XELT_TEST_ASAN) || defined(XELT_TEST_TSAN)
    return false;
#else
    return true;
#endif
}

bool CapAddressSpace(std::size_t headroom) {
    TouchStack();
    const long pages = MappedPages();
    if (pages <= 0) return false;
    const rlim_t limit =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroom;
    const rlimit space{limit, limit};
    return setrlimit(RLIMIT_AS, &space) == 0;
}

int RunWithMemoryExhausted(const std::function<int()>& body) {
    return RunInChild([&] {
        if (!CapAddressSpace(std::size_t{8} << 20)) return 98;
        for (std::size_t size = std::size_t{1} << 20; size > 4096; size /= 2) Hoard(size);
        for (std::size_t size = 4096; size >= sizeof(Block); size -= 8) Hoard(size);
        int rc = 0;
        try {
            rc = body();
        } catch (...) {
            rc = 99;
        }
        GiveBack();
        return rc;
    });
}

}  // namespace xelt_test
