// File-system services and the native path codec on POSIX.
#include "os/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "os/utf8.h"

#ifdef XELT_TESTING
#include <mutex>

#include "os/test_seams.h"
#endif

namespace os {

std::string ToNative(std::u16string_view path) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size();) {
        char32_t c = utf::NextCodePoint(path, i);
        if (c == u'\\')
            out += '/';
        else if (c >= 0xDC80 && c <= 0xDCFF)
            out += static_cast<char>(c - 0xDC00);
        else
            utf::AppendUtf8(c, out);
    }
    return out;
}

std::u16string FromNative(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        unsigned char b = p[i];
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++i;
            continue;
        }
        // Strict UTF-8: shortest form, no surrogates, at most U+10FFFF.
        int len = 0;
        char32_t c = 0, min = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2, c = b & 0x1F, min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3, c = b & 0x0F, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4, c = b & 0x07, min = 0x10000;
        }
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (p[i + k] & 0x3F);
        }
        ok = ok && c >= min && c <= 0x10FFFF && !utf::IsSurrogate(c);
        if (!ok) {
            out += static_cast<char16_t>(0xDC00 + b);
            ++i;
        } else if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            i += len;
        } else {
            out += static_cast<char16_t>(c);
            i += len;
        }
    }
    return out;
}

namespace {

// Opens for writing as Windows would: a read-only file is refused, and a
// pipe with no reader fails at once instead of waiting for one for ever.
// Writes then block again as usual (a regular file ignores O_NONBLOCK, so
// only other files are switched back). st receives what was opened.
int OpenForWriting(const std::string& native, int flags, struct stat& st) {
    int fd = open(native.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0 || (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0)) {
        close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        const int status = fcntl(fd, F_GETFL);
        if (status != -1) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    }
    return fd;
}

}  // namespace

bool AppendToFile(std::u16string_view path, std::string_view bytes) {
    struct stat st {};
    const int fd = OpenForWriting(ToNative(path), O_WRONLY | O_APPEND | O_CREAT, st);
    if (fd < 0) return false;
    // A pipe whose reader goes away would end the process with SIGPIPE; the
    // write only fails, as it does on Windows.
    const bool pipe = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
    sigset_t pipeSignal, saved;
    bool pending = false;
    if (pipe) {
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        sigset_t now;
        pending = sigpending(&now) == 0 && sigismember(&now, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &saved);
    }
    bool ok = true;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {  // a regular file takes it whole; the loop covers signals and full disks
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (pipe) {
        if (!ok && errno == EPIPE && !pending) {
            const timespec none{};
            sigtimedwait(&pipeSignal, nullptr, &none);  // the signal this write raised
        }
        pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    }
    close(fd);
    return ok;
}

void EmptyFileIfLarger(std::u16string_view path, std::uint32_t limit) {
    struct stat st {};
    const int fd = OpenForWriting(ToNative(path), O_RDWR, st);
    if (fd < 0) return;
    const auto low = static_cast<std::uint32_t>(st.st_size);
    if (low > limit && low != 0xFFFFFFFFu && ftruncate(fd, 0) != 0) {
        // Nothing to report: the log simply keeps growing.
    }
    close(fd);
}

bool CanReadAndWrite(std::u16string_view path) {
    const std::string native = ToNative(path);
    return access(native.c_str(), R_OK | W_OK) == 0;
}

bool ReadWholeFile(std::u16string_view path, std::string& bytes, std::size_t maxBytes) {
    const std::string native = ToNative(path);
    // Non-blocking: opening a FIFO for reading would wait for a writer for ever.
    int fd = open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bytes.clear();
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > maxBytes) {
        close(fd);
        return false;
    }
    bool ok = true;
    try {
        bytes.reserve(static_cast<std::size_t>(st.st_size));
        char buf[16384];
        for (;;) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            bytes.append(buf, static_cast<std::size_t>(n));
            if (bytes.size() > maxBytes) {  // grew while being read
                ok = false;
                break;
            }
        }
    } catch (...) {  // out of memory: the descriptor is still closed
        close(fd);
        throw;
    }
    close(fd);
    if (!ok) bytes.clear();
    return ok;
}

#ifdef XELT_TESTING
namespace {
std::mutex g_exeMutex;
std::u16string g_exeOverride;
}  // namespace

void testing::SetExecutablePathOverride(const std::u16string& path) {
    std::lock_guard lock(g_exeMutex);
    g_exeOverride = path;
}
#endif

std::u16string ExecutablePath() {
#ifdef XELT_TESTING
    {
        std::lock_guard lock(g_exeMutex);
        if (!g_exeOverride.empty()) return g_exeOverride;
    }
#endif
    std::string target(256, '\0');
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", target.data(), target.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            break;
        }
        target.resize(target.size() * 2);
    }
    // A binary replaced while running reads back with this suffix.
    constexpr std::string_view kDeleted = " (deleted)";
    struct stat st {};
    if (target.size() > kDeleted.size() && target.ends_with(kDeleted) &&
        lstat(target.c_str(), &st) != 0)
        target.resize(target.size() - kDeleted.size());
    return FromNative(target);
}

std::u16string CurrentDirectory() {
    std::string buf(256, '\0');
    for (;;) {
        if (getcwd(buf.data(), buf.size())) {
            buf.resize(std::char_traits<char>::length(buf.c_str()));
            break;
        }
        if (errno != ERANGE) return {};
        buf.resize(buf.size() * 2);
    }
    // Linux marks a folder that no longer exists; Windows fails then.
    if (buf.empty() || buf[0] != '/') return {};
    // A backslash in a name would read back as a separator, so the text
    // would name another folder: such a folder cannot be given as a path.
    if (buf.find('\\') != std::string::npos) return {};
    return FromNative(buf);
}

}  // namespace os

namespace os {

namespace {

// The last name of a native path ("/a/b/" => "b").
std::string_view LastName(std::string_view native) {
    while (native.size() > 1 && native.back() == '/') native.remove_suffix(1);
    const std::size_t slash = native.rfind('/');
    return slash == std::string_view::npos ? native : native.substr(slash + 1);
}

bool IsHiddenName(std::string_view name) {
    return !name.empty() && name[0] == '.' && name != "." && name != "..";
}

bool ReadOnlyMode(mode_t mode) { return (mode & S_IWUSR) == 0; }

// A final "/" makes the system resolve a link, so a link is looked for
// without it ("/t/link/" => "/t/link"); true when that names a link.
bool NamesLinkWithoutFinalSlash(const std::string& native, std::string& bare) {
    if (native.size() < 2 || native.back() != '/') return false;
    bare = native;
    while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
    struct stat st {};
    return lstat(bare.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// An existing file that may not be written: Windows refuses to open a
// read-only file for writing, and root would not be stopped by its mode.
bool IsReadOnlyFile(const std::string& native) {
    struct stat st {};
    return stat(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ReadOnlyMode(st.st_mode);
}

}  // namespace

bool GetFileAttributes(std::u16string_view path, FileAttributes& attributes) {
    const std::string native = ToNative(path);
    struct stat st {};
    if (native.empty() || lstat(native.c_str(), &st) != 0) return false;
    attributes = {};
    attributes.hidden = IsHiddenName(LastName(native));
    std::string bare;
    if (S_ISLNK(st.st_mode)) {
        attributes.link = true;
        struct stat target {};
        if (stat(native.c_str(), &target) != 0) return true;  // dangling: a file
        st = target;
    } else if (NamesLinkWithoutFinalSlash(native, bare)) {
        attributes.link = true;  // st is already the target's
    }
    attributes.folder = S_ISDIR(st.st_mode);
    attributes.readOnly = ReadOnlyMode(st.st_mode);
    return true;
}

bool CreateDirectories(std::u16string_view path) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(ToNative(path)), ec);
    return !ec;
}

bool ListFolder(std::u16string_view folder, std::vector<std::u16string>& names) {
    names.clear();
    const std::string native = ToNative(folder);
    DIR* dir = opendir(native.empty() ? "" : native.c_str());
    if (!dir) return false;
    bool ok = true;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (!entry) {
            ok = errno == 0;
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        names.push_back(FromNative(name));
    }
    closedir(dir);
    if (!ok) names.clear();
    return ok;
}

bool RemovePath(std::u16string_view path) {
    const std::string native = ToNative(path);
    if (native.empty()) return false;
    struct stat st {};
    if (lstat(native.c_str(), &st) != 0) return false;
    // Never through a link: a link is unlinked, a folder only when empty.
    std::string bare;
    if (S_ISDIR(st.st_mode) && NamesLinkWithoutFinalSlash(native, bare))
        return unlink(bare.c_str()) == 0;
    return (S_ISDIR(st.st_mode) ? rmdir(native.c_str()) : unlink(native.c_str())) == 0;
}

bool DeleteFile(std::u16string_view path) {
    const std::string native = ToNative(path);
    struct stat st {};
    if (native.empty() || lstat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    if (!S_ISLNK(st.st_mode) && ReadOnlyMode(st.st_mode)) return false;
    return unlink(native.c_str()) == 0;
}

bool CopyFile(std::u16string_view source, std::u16string_view destination, bool failIfExists) {
    const std::string from = ToNative(source);
    const std::string to = ToNative(destination);
    struct stat src {};
    if (from.empty() || to.empty() || stat(from.c_str(), &src) != 0 || S_ISDIR(src.st_mode))
        return false;
    struct stat dst {};
    if (stat(to.c_str(), &dst) == 0) {
        if (failIfExists || S_ISDIR(dst.st_mode) || ReadOnlyMode(dst.st_mode)) return false;
    }
    std::error_code ec;
    const auto options = failIfExists ? std::filesystem::copy_options::none
                                      : std::filesystem::copy_options::overwrite_existing;
    if (!std::filesystem::copy_file(from, to, options, ec) || ec) return false;
    // The copy keeps the source's modification time, as Windows' copy does.
    const timespec times[2] = {{0, UTIME_OMIT}, src.st_mtim};
    utimensat(AT_FDCWD, to.c_str(), times, 0);
    return true;
}

std::int64_t FileSize(std::u16string_view path) {
    const std::string native = ToNative(path);
    struct stat st {};
    if (native.empty() || stat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool SetReadOnly(std::u16string_view path, bool readOnly) {
    const std::string native = ToNative(path);
    struct stat st {};
    if (native.empty() || stat(native.c_str(), &st) != 0) return false;
    const mode_t mode = st.st_mode & 07777;
    const mode_t changed = readOnly ? mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
    return chmod(native.c_str(), changed) == 0;
}

bool WriteFile(std::u16string_view path, std::string_view bytes, bool append) {
    const std::string native = ToNative(path);
    if (native.empty() || IsReadOnlyFile(native)) return false;
    std::FILE* file = std::fopen(native.c_str(), append ? "ab+e" : "wbe");
    if (!file) return false;
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

bool OpenFilebuf(std::filebuf& buffer, std::u16string_view path, std::ios::openmode mode) {
    const std::string native = ToNative(path);
    if (native.empty()) return false;
    // Linux opens a folder for reading, which Windows refuses; it reads
    // nothing and seeks to an end near 2^63.
    struct stat st {};
    if (stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
    if ((mode & std::ios::out) && IsReadOnlyFile(native)) return false;
    return buffer.open(native.c_str(), mode) != nullptr;
}

}  // namespace os

namespace os {

bool ExistsAsFile(std::u16string_view path) {
    const std::string native = ToNative(path);
    struct stat st {};
    if (stat(native.c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
    return lstat(native.c_str(), &st) == 0;  // a dangling link is a file
}

}  // namespace os
