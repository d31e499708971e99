// Named shared memory on POSIX: shm_open, with flock holds telling live openers from stale blocks.
#include "os/shm.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/fs.h"
#include "os/test_faults.h"

namespace os {

namespace {

std::string NativeName(std::u16string_view name) {
    std::string native(1, '/');
    native += ToNative(name);
    return native;
}

int OpenOrCreate(const std::string& name) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != ENOENT) return fd;
        fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
        // Another opener created it between the two calls: open it again.
    }
    return -1;
}

int Flock(int fd, int op) {
    int rc;
    do rc = flock(fd, op);
    while (rc != 0 && errno == EINTR);
    return rc;
}

}  // namespace

SharedOpen OpenShared(std::u16string_view name, std::size_t size, int& fd, void*& view) {
    fd = -1;
    view = nullptr;
    const std::string native = NativeName(name);
    fd = OpenOrCreate(native);
    if (fd < 0) return SharedOpen::kFailed;

    // An exclusive hold succeeds only when no live opener holds the block: it
    // is new, or its makers are gone (a crash, a reused process id).
    SharedOpen kind = SharedOpen::kExisting;
    if (Flock(fd, LOCK_EX | LOCK_NB) == 0) {
        kind = SharedOpen::kNew;
        if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
            close(fd);
            fd = -1;
            return SharedOpen::kFailed;
        }
    } else {
        // Waits while an initialiser still holds it exclusively.
        Flock(fd, LOCK_SH);
    }
    if (!testing::FaultActive(testing::Fault::kMapSharedBlock)) {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED) view = p;
    }
    return kind;
}

void PublishShared(int fd) {
    if (fd >= 0) Flock(fd, LOCK_SH);
}

void CloseShared(std::u16string_view name, int fd, void* view, std::size_t size) {
    if (view) munmap(view, size);
    if (fd < 0) return;
    // Remove the name only when it still names this block (a forked child has
    // its parent's block under another name) and nobody else holds it.
    const std::string native = NativeName(name);
    int named = shm_open(native.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (named >= 0) {
        struct stat mine {
        }, theirs{};
        if (fstat(fd, &mine) == 0 && fstat(named, &theirs) == 0 && mine.st_ino == theirs.st_ino &&
            mine.st_dev == theirs.st_dev && Flock(fd, LOCK_EX | LOCK_NB) == 0)
            shm_unlink(native.c_str());
        close(named);
    }
    close(fd);
}

}  // namespace os
