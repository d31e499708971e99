// UUIDs on POSIX: getrandom, drawn in blocks into a process-wide pool that a fork wipes.
#include "os/uuid.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace os {

namespace {

// A system call per UUID costs more than the rest of the work together, so
// the process draws a page of randomness at a time. The page is wiped in a
// forked child (MADV_WIPEONFORK), so parent and child never hand out the same
// bytes; where the kernel lacks that, every UUID is drawn on its own. The pool
// is one process-wide object under a lock, not a thread_local one: a
// thread_local destructor would keep the library loaded after its last
// dlclose for as long as a thread that made a UUID lives.
struct Pool {
    static constexpr std::size_t kPage = 4096;
    struct Page {
        std::uint32_t left;  // unused bytes at the end of bytes; 0 after a fork
        std::uint8_t bytes[kPage - sizeof(std::uint32_t)];
    };
    static_assert(sizeof(Page) == kPage);

    std::mutex lock;
    Page* page = nullptr;
    bool unavailable = false;

    // A thread still running, or an exit handler of the host, may ask for a
    // UUID after this: it then draws each one on its own.
    ~Pool() {
        std::lock_guard<std::mutex> hold(lock);
        if (page) {
            explicit_bzero(page, sizeof(Page));
            munmap(page, sizeof(Page));
        }
        page = nullptr;
        unavailable = true;
    }

    bool Setup() {
        void* p =
            mmap(nullptr, sizeof(Page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return false;
        if (madvise(p, sizeof(Page), MADV_WIPEONFORK) != 0) {
            munmap(p, sizeof(Page));
            return false;
        }
        page = static_cast<Page*>(p);
        return true;
    }
};

Pool g_pool;

// A fork while another thread holds the lock would leave it held for good in
// the child: the forking thread takes it across the fork.
void LockForFork() { g_pool.lock.lock(); }
void UnlockAfterFork() { g_pool.lock.unlock(); }
// Registered as the module loads, before any thread can take the lock (a
// registration on first use could race with a fork); an unload removes them.
[[maybe_unused]] const bool g_forkHandled =
    pthread_atfork(LockForFork, UnlockAfterFork, UnlockAfterFork) == 0;

bool FillRandom(void* out, std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(out);
    while (size > 0) {
        ssize_t n = getrandom(bytes, size, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool Draw16(std::uint8_t out[16]) {
    Pool& pool = g_pool;
    std::lock_guard<std::mutex> hold(pool.lock);
    if (!pool.page && !pool.unavailable && !pool.Setup()) pool.unavailable = true;
    if (!pool.page) return FillRandom(out, 16);
    Pool::Page& page = *pool.page;
    if (page.left < 16) {
        if (!FillRandom(page.bytes, sizeof page.bytes)) {
            page.left = 0;
            return FillRandom(out, 16);
        }
        page.left = sizeof page.bytes & ~std::uint32_t{15};
    }
    page.left -= 16;
    std::memcpy(out, page.bytes + page.left, 16);
    // A byte handed out is never kept.
    std::memset(page.bytes + page.left, 0, 16);
    return true;
}

}  // namespace

RPC_STATUS CreateUuid(Uuid& uuid) {
    std::uint8_t raw[16];
    if (!Draw16(raw)) return kRpcUuidNoAddress;
    Uuid made;
    std::memcpy(&made, raw, sizeof made);
    made.data3 = static_cast<std::uint16_t>((made.data3 & 0x0FFF) | 0x4000);
    made.data4[0] = static_cast<std::uint8_t>((made.data4[0] & 0x3F) | 0x80);
    uuid = made;
    return kRpcOk;
}

std::string UuidToString(const Uuid& uuid) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text(36, '-');
    std::size_t at = 0;
    auto put = [&](std::uint32_t value, int digits) {
        for (int i = digits - 1; i >= 0; --i)
            text[at + static_cast<std::size_t>(i)] = kHex[value & 15], value >>= 4;
        at += static_cast<std::size_t>(digits);
    };
    put(uuid.data1, 8);
    ++at;
    put(uuid.data2, 4);
    ++at;
    put(uuid.data3, 4);
    ++at;
    put(uuid.data4[0], 2);
    put(uuid.data4[1], 2);
    ++at;
    for (int i = 2; i < 8; ++i) put(uuid.data4[i], 2);
    return text;
}

std::u16string UuidToWideString(const Uuid& uuid) {
    std::string narrow = UuidToString(uuid);
    return std::u16string(narrow.begin(), narrow.end());
}

}  // namespace os
