// The library's own module on POSIX: dladdr gives the link_map that stands for its handle.
#include "os/module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "os/fs.h"

#ifdef XELT_TESTING
#include <mutex>
#include <optional>

#include "os/test_seams.h"
#endif

namespace os {

namespace {
// Constant-initialised: written by the start-up hook before any constructor runs.
HMODULE g_library = nullptr;
char g_libraryPath[4096];

// "/w/./a/../b" => "/w/b": the loader hands back a relative name as it was
// given, where Windows reports the full path it resolved.
std::string Lexical(const std::string& absolute) {
    std::string out;
    std::size_t i = 0;
    while (i < absolute.size()) {
        std::size_t end = absolute.find('/', i);
        if (end == std::string::npos) end = absolute.size();
        const std::string_view element(absolute.data() + i, end - i);
        if (element == "..") {
            std::size_t cut = out.rfind('/');
            out.resize(cut == std::string::npos ? 0 : cut);
        } else if (!element.empty() && element != ".") {
            out += '/';
            out += element;
        }
        i = end + 1;
    }
    return out.empty() ? "/" : out;
}

#ifdef XELT_TESTING
std::mutex g_overrideLock;
std::optional<std::u16string> g_libraryPathOverride;
#endif
}  // namespace

HMODULE ModuleOf(const void* address) {
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
        return nullptr;
    return map;
}

HMODULE detail::OnLibraryLoad(const void* anchor) {
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(anchor, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
        return nullptr;
    g_library = map;
    // The main program has an empty name; its path is read from /proc when asked.
    const char* name = map && map->l_name ? map->l_name : "";
    std::string path = name;
    if (name[0] != '\0' && name[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) path = Lexical(std::string(cwd) + "/" + name);
    }
    if (path.size() < sizeof g_libraryPath) path.copy(g_libraryPath, path.size());
    return g_library;
}

HMODULE detail::LoadedLibrary() { return g_library; }

std::u16string ModuleFileName(HMODULE module) {
    if (!module) return ExecutablePath();
#ifdef XELT_TESTING
    if (module == g_library) {
        std::lock_guard<std::mutex> lock(g_overrideLock);
        if (g_libraryPathOverride) return *g_libraryPathOverride;
    }
#endif
    if (module == g_library) return g_libraryPath[0] ? FromNative(g_libraryPath) : ExecutablePath();
    const auto* map = static_cast<const link_map*>(module);
    if (!map->l_name || map->l_name[0] == '\0') return ExecutablePath();
    return FromNative(map->l_name);
}

#ifdef XELT_TESTING
void testing::SetLibraryPathOverride(const std::u16string* path) {
    std::lock_guard<std::mutex> lock(g_overrideLock);
    if (path)
        g_libraryPathOverride = *path;
    else
        g_libraryPathOverride.reset();
}
#endif

}  // namespace os
