// File-system services and the native path codec on POSIX.
#include "os/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/utf8.h"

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

bool AppendToFile(std::u16string_view path, std::string_view bytes) {
    const std::string native = ToNative(path);
    int fd = open(native.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = true;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left >
           0) {  // a regular file takes it whole; the loop only covers signals and full disks
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    close(fd);
    return ok;
}

void EmptyFileIfLarger(std::u16string_view path, std::uint32_t limit) {
    const std::string native = ToNative(path);
    int fd = open(native.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (fstat(fd, &st) == 0) {
        const auto low = static_cast<std::uint32_t>(st.st_size);
        if (low > limit && low != 0xFFFFFFFFu && ftruncate(fd, 0) != 0) {
            // Nothing to report: the log simply keeps growing.
        }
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
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[16384];
    bool ok = true;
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
    close(fd);
    if (!ok) bytes.clear();
    return ok;
}

std::u16string ExecutablePath() {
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

}  // namespace os
