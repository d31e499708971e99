// Named shared memory on POSIX: shm_open, with flock holds telling live openers from stale blocks.
#include "os/shm.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "os/fs.h"
#include "os/test_faults.h"

namespace os {

namespace {

std::string NativeName(std::u16string_view name) {
    std::string native(1, '/');
    native += ToNative(name);
    return native;
}

std::string FolderPath(const std::string& native) { return kSharedFolder + native; }

int Flock(int fd, int op) {
    int rc;
    do rc = flock(fd, op);
    while (rc != 0 && errno == EINTR);
    return rc;
}

bool SameObject(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What was found under the name, for the refusal message.
std::string Describe(const std::string& path, const char* why) {
    std::string text = path;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        char buf[96];
        std::snprintf(buf, sizeof buf, " (owner uid %u, mode %04o, %lld bytes)",
                      static_cast<unsigned>(st.st_uid), static_cast<unsigned>(st.st_mode & 07777),
                      static_cast<long long>(st.st_size));
        text += buf;
    }
    text += ": ";
    text += why;
    return text;
}

// An object this user can trust: its own, and no one else may write it.
const char* Untrusted(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return "not a plain shared-memory object";
    if (st.st_uid != geteuid()) return "belongs to another user";
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return "others may write it";
    return nullptr;
}

enum class Opened { kOk, kFailed, kRefused };

// Opens the name, or creates it with the user's rights alone. A name taken
// by something else (a link, another user's object) is refused.
Opened OpenOrCreate(const std::string& name, int& fd, std::string* refusal) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        // glibc adds O_NOFOLLOW: a symbolic link under the name fails with ELOOP.
        fd = shm_open(name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            struct stat st {};
            if (fstat(fd, &st) != 0) {
                close(fd);
                fd = -1;
                return Opened::kFailed;
            }
            if (const char* why = Untrusted(st)) {
                if (refusal) *refusal = Describe(FolderPath(name), why);
                close(fd);
                fd = -1;
                return Opened::kRefused;
            }
            return Opened::kOk;
        }
        if (errno == ELOOP || errno == EACCES) {
            if (refusal)
                *refusal =
                    Describe(FolderPath(name),
                             errno == ELOOP ? "a symbolic link" : "not accessible to this user");
            return Opened::kRefused;
        }
        if (errno != ENOENT) {
            // A folder or a socket that anyone may make there fails to open
            // as well: it takes the name, as a foreign object does.
            struct stat st {};
            if (lstat(FolderPath(name).c_str(), &st) != 0 || S_ISREG(st.st_mode))
                return Opened::kFailed;
            if (refusal) *refusal = Describe(FolderPath(name), "not a plain shared-memory object");
            return Opened::kRefused;
        }
        fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) return Opened::kOk;
        if (errno != EEXIST) return Opened::kFailed;
        // Another opener created it between the two calls: open it again.
    }
    return Opened::kFailed;
}

}  // namespace

SharedOpen OpenShared(std::u16string_view name, std::size_t size, int& fd, void*& view,
                      std::string* refusal) {
    fd = -1;
    view = nullptr;
    const std::string native = NativeName(name);
    const std::string path = FolderPath(native);
    for (int attempt = 0; attempt < 8; ++attempt) {
        switch (OpenOrCreate(native, fd, refusal)) {
            case Opened::kFailed:
                return SharedOpen::kFailed;
            case Opened::kRefused:
                return SharedOpen::kRefused;
            case Opened::kOk:
                break;
        }
        testing::SharedOpenPause();

        // An exclusive hold succeeds only when no live opener holds the block:
        // it is new, or its makers are gone (a crash, a reused process id).
        SharedOpen kind = SharedOpen::kExisting;
        if (Flock(fd, LOCK_EX | LOCK_NB) == 0)
            kind = SharedOpen::kNew;
        else
            Flock(fd, LOCK_SH);  // waits while an initialiser still holds it exclusively

        // A closer that found no holder may have removed the name between our
        // open and our hold; a block no one else can find is worth nothing.
        struct stat mine {
        }, named{};
        if (fstat(fd, &mine) != 0) {
            close(fd);
            fd = -1;
            return SharedOpen::kFailed;
        }
        if (lstat(path.c_str(), &named) != 0 || !SameObject(mine, named)) {
            close(fd);
            fd = -1;
            continue;
        }
        if (kind == SharedOpen::kNew) {
            if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
                close(fd);
                fd = -1;
                return SharedOpen::kFailed;
            }
        } else if (mine.st_size != static_cast<off_t>(size)) {
            // Mapping a shorter object faults at the first access past its end.
            if (refusal) *refusal = Describe(path, "not the block's size");
            close(fd);
            fd = -1;
            return SharedOpen::kRefused;
        }
        if (!testing::FaultActive(testing::Fault::kMapSharedBlock)) {
            void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (p != MAP_FAILED) view = p;
        }
        return kind;
    }
    return SharedOpen::kFailed;
}

void PublishShared(int fd) {
    if (fd >= 0) Flock(fd, LOCK_SH);
}

void CloseShared(std::u16string_view name, int fd, void* view, std::size_t size) {
    if (view) {
        // Readers that loaded the address before the close now read zeros.
        // Replacing the mapping in place is atomic for them; unmapping is not.
        if (mmap(view, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
            MAP_FAILED)
            munmap(view, size);
    }
    if (fd < 0) return;
    // Remove the name only when it still names this block (a forked child has
    // its parent's block under another name) and nobody else holds it.
    const std::string native = NativeName(name);
    struct stat mine {
    }, named{};
    if (fstat(fd, &mine) == 0 && lstat(FolderPath(native).c_str(), &named) == 0 &&
        SameObject(mine, named) && Flock(fd, LOCK_EX | LOCK_NB) == 0)
        shm_unlink(native.c_str());
    close(fd);
}

int RemoveDeadShared(std::string_view prefix, const char* folder) {
    DIR* dir = opendir(folder);
    if (!dir) return 0;
    const int dfd = dirfd(dir);
    const uid_t me = geteuid();
    const pid_t self = getpid();
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strncmp(name, prefix.data(), prefix.size()) != 0) continue;
        // The process id as "%u" writes it: digits, no leading zero.
        const char* digits = name + prefix.size();
        if (digits[0] < '1' || digits[0] > '9') continue;
        long long pid = 0;
        const char* p = digits;
        for (; *p >= '0' && *p <= '9' && p - digits < 10; ++p) pid = pid * 10 + (*p - '0');
        if (*p != 0 || pid > 0x7FFFFFFF || pid == self) continue;
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
        // The cheap test first: most names belong to live processes.
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        if (fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != me)
            continue;
        const int fd = openat(dfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {
        }, again{};
        // No one holds it, it is what was looked at, and the name still names it.
        if (Flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && SameObject(held, st) &&
            fstatat(dfd, name, &again, AT_SYMLINK_NOFOLLOW) == 0 && SameObject(again, held) &&
            unlinkat(dfd, name, 0) == 0)
            ++removed;
        close(fd);
    }
    closedir(dir);
    return removed;
}

}  // namespace os
