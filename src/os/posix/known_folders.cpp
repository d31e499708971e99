// Known folders on POSIX: XDG data home for local data, fixed system folders for the rest.
#include "os/known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "os/fs.h"

#ifdef XELT_TESTING
#include <mutex>
#include <optional>

#include "os/test_seams.h"
#endif

namespace os {

namespace {

#ifdef XELT_TESTING
std::mutex g_overrideLock;
// Indexed by KnownFolder cast to int, so its values must stay within 0 to 2. An empty optional
// means no override; an empty string is an override like any other.
std::optional<std::u16string> g_overrides[3];

// Leaves folder untouched when it returns false. An override is handed back as it was set, without
// the length check of Bounded.
bool Overridden(testing::KnownFolder which, std::u16string& folder) {
    std::lock_guard<std::mutex> lock(g_overrideLock);
    const auto& o = g_overrides[static_cast<int>(which)];
    if (!o) return false;
    folder = *o;
    return true;
}
#endif

// Trailing slashes go, as a shell folder has none; the root stays "/".
std::string WithoutFinalSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool IsAbsolute(const char* path) { return path && path[0] == '/'; }

std::string HomeFromPasswd() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit, hence the fallback size.
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    // A user without an entry is no error: the call returns 0 and leaves found null.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found) return {};
    // pw_dir points into buf, so it must be copied before buf goes.
    return IsAbsolute(found->pw_dir) ? std::string(found->pw_dir) : std::string();
}

// The limit counts UTF-16 units, after conversion. A longer path gives an empty result, never a
// shortened one that would name another folder.
std::u16string Bounded(const std::string& native) {
    if (native.empty()) return {};
    std::u16string folder = FromNative(native);
    if (folder.size() > kKnownFolderMaxLength) return {};
    return folder;
}

}  // namespace

std::u16string FontsFolder() {
#ifdef XELT_TESTING
    std::u16string folder;
    if (Overridden(testing::KnownFolder::kFonts, folder)) return folder;
#endif
    return u"/usr/share/fonts";
}

std::u16string LocalAppDataFolder() {
#ifdef XELT_TESTING
    std::u16string folder;
    if (Overridden(testing::KnownFolder::kLocalAppData, folder)) return folder;
#endif
    // The XDG rules: a relative XDG_DATA_HOME or HOME is ignored.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // Once absolute, this value decides: if it is too long the result is empty, and HOME is not
    // tried.
    if (IsAbsolute(dataHome)) return Bounded(WithoutFinalSlashes(dataHome));
    const char* home = std::getenv("HOME");
    std::string base = IsAbsolute(home) ? std::string(home) : HomeFromPasswd();
    if (base.empty()) return {};
    base = WithoutFinalSlashes(base);
    // "/home/u//" gives "/home/u/.local/share"; the root already ends in a slash and gives
    // "/.local/share".
    if (base != "/") base += '/';
    return Bounded(base + ".local/share");
}

std::u16string CommonAppDataFolder() {
#ifdef XELT_TESTING
    std::u16string folder;
    if (Overridden(testing::KnownFolder::kCommonAppData, folder)) return folder;
#endif
    return u"/var/lib";
}

#ifdef XELT_TESTING
// A null folder removes the override.
void testing::SetKnownFolderOverride(KnownFolder which, const std::u16string* folder) {
    std::lock_guard<std::mutex> lock(g_overrideLock);
    auto& o = g_overrides[static_cast<int>(which)];
    if (folder)
        o = *folder;
    else
        o.reset();
}
#endif

}  // namespace os
