// Temporary folders and files on a shared /tmp: modes, owners, links and exclusive creation.
#include "os/temp.h"

#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "os/fs.h"

namespace os {

namespace {

constexpr mode_t kSharedMode = 01777;
constexpr mode_t kPrivateMode = 0700;

std::mutex g_nameLock;

// A fork while another thread holds the lock would leave it held for good in
// the child: the forking thread takes it across the fork.
void LockForFork() { g_nameLock.lock(); }
void UnlockAfterFork() { g_nameLock.unlock(); }
// Registered as the module loads, before any thread can take the lock (a
// registration on first use could race with a fork); an unload removes them.
[[maybe_unused]] const bool g_forkHandled =
    pthread_atfork(LockForFork, UnlockAfterFork, UnlockAfterFork) == 0;

// A folder of the caller's own (lstat, so never through a link).
bool OwnFolder(const std::string& native, struct stat& st) {
    return !native.empty() && lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == geteuid();
}

}  // namespace

bool TempDirectory(std::u16string& path) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) return false;
    path = FromNative(folder.native());
    return true;
}

bool ShareFolder(std::u16string_view path) {
    const std::string native = ToNative(path);
    struct stat st {};
    // chmod after mkdir, so the umask cannot strip the bits.
    return OwnFolder(native, st) &&
           ((st.st_mode & 07777) == kSharedMode || chmod(native.c_str(), kSharedMode) == 0);
}

bool IsTrustedSharedFolder(std::u16string_view path) {
    const std::string native = ToNative(path);
    struct stat st {};
    if (native.empty() || lstat(native.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) {
        if (st.st_uid != geteuid() && st.st_uid != 0) return false;
        if (stat(native.c_str(), &st) != 0) return false;
    }
    if (!S_ISDIR(st.st_mode)) return false;
    return st.st_uid == geteuid() || (st.st_mode & kSharedMode) == kSharedMode;
}

bool MakePrivateFolder(std::u16string_view path) {
    const std::string native = ToNative(path);
    return !native.empty() && mkdir(native.c_str(), kPrivateMode) == 0;
}

bool SecurePrivateFolder(std::u16string_view path) {
    const std::string native = ToNative(path);
    struct stat st {};
    if (!OwnFolder(native, st)) return false;
    return (st.st_mode & 07777) == kPrivateMode || chmod(native.c_str(), kPrivateMode) == 0;
}

bool IsOwnClosedFolder(std::u16string_view path) {
    const std::string native = ToNative(path);
    struct stat st {};
    return OwnFolder(native, st) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool IsOwnLink(std::u16string_view path) {
    const std::string native = ToNative(path);
    struct stat st {};
    return !native.empty() && lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
           st.st_uid == geteuid();
}

bool RenameFolder(std::u16string_view from, std::u16string_view to) {
    const std::string a = ToNative(from);
    const std::string b = ToNative(to);
    if (a.empty() || b.empty()) return false;
    if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: the caller has checked that the name is free.
    struct stat st {};
    if (lstat(b.c_str(), &st) == 0) return false;
    return rename(a.c_str(), b.c_str()) == 0;
}

std::mutex& TempNameLock() { return g_nameLock; }

NewFile CreateNewFile(std::u16string_view path) {
    const std::string native = ToNative(path);
    if (native.empty()) return NewFile::kFailed;
    const int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST ? NewFile::kNameTaken : NewFile::kFailed;
    close(fd);
    return NewFile::kMade;
}

}  // namespace os
