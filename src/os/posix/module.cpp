// The library's own module on POSIX: dladdr gives the link_map that stands for its handle.
#include "os/module.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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
std::atomic<UINT> g_errorMode{0};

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

// A relative name made absolute. The system resolves ".." after following a
// link, so the folder of a name that climbs is asked of the system; any other
// name is only tidied.
std::string Absolute(const std::string& joined) {
    const std::string tidy = Lexical(joined);
    if (joined.find("/../") == std::string::npos) return tidy;
    const std::size_t slash = joined.rfind('/');
    char folder[PATH_MAX];
    if (!realpath(joined.substr(0, slash + 1).c_str(), folder)) return tidy;
    std::string out = folder;
    if (out != "/") out += '/';
    return out + joined.substr(slash + 1);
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
        if (getcwd(cwd, sizeof cwd)) path = Absolute(std::string(cwd) + "/" + name);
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

UINT SetErrorMode(UINT mode) { return g_errorMode.exchange(mode); }
UINT GetErrorMode() { return g_errorMode.load(); }

namespace {

// The loader opens and reads the file of a path it does not know: a pipe or
// a device there would block it or be read. A module is a regular file.
bool CannotBeAModule(const std::string& path) {
    struct stat info {};
    return path.find('/') != std::string::npos && stat(path.c_str(), &info) == 0 &&
           !S_ISREG(info.st_mode);
}

}  // namespace

HMODULE LoadModule(std::u16string_view name, bool) {
    // dlopen("") would give the main program, which no name stands for.
    if (name.empty()) return nullptr;
    const std::string native = ToNative(name);
    if (CannotBeAModule(native)) return nullptr;
    return dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
}

HMODULE MainProgram() { return dlopen(nullptr, RTLD_LAZY); }

namespace {

// The handle of a loaded object without keeping a reference: NOLOAD counts
// as one, so it is given back at once.
HMODULE HandleOfLoaded(const std::string& file) {
    if (CannotBeAModule(file)) return nullptr;
    void* handle = dlopen(file.c_str(), RTLD_NOLOAD | RTLD_LAZY);
    if (handle) dlclose(handle);
    return handle;
}

std::string_view BaseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

HMODULE FindLoadedModule(std::u16string_view name) {
    const std::string native = ToNative(name);
    if (native.empty()) return nullptr;
    const std::string withExtension = native + ToNative(kModuleExtension);
    // A path names one file, with the extension as a bare name does: the path
    // of a module loaded without its extension finds that module.
    if (native.find('/') != std::string::npos) {
        if (HMODULE handle = HandleOfLoaded(native)) return handle;
        return HandleOfLoaded(withExtension);
    }
    // Collected first: no loader call is made while the loader's list is walked.
    std::vector<std::string> files;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            static_cast<std::vector<std::string>*>(out)->emplace_back(
                info->dlpi_name ? info->dlpi_name : "");
            return 0;
        },
        &files);
    const std::string program = ToNative(ExecutablePath());
    for (const std::string& file : files) {
        const std::string_view base = BaseName(file.empty() ? program : file);
        if (base.empty() || (base != native && base != withExtension)) continue;
        if (file.empty()) return MainProgram();
        if (HMODULE handle = HandleOfLoaded(file)) return handle;
    }
    return nullptr;
}

const RcDataEntry* RcDataDirectory(HMODULE module) {
    void* handle = module ? module : MainProgram();
    if (!handle) return nullptr;
    link_map* own = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &own) != 0 || !own) return nullptr;
    dlerror();
    void* table = dlsym(handle, "xelt_rcdata_directory");
    if (!table) return nullptr;
    // dlsym also searches the module's dependencies, and for the main
    // program every global module: the table must lie in the module itself.
    Dl_info info{};
    link_map* holder = nullptr;
    if (dladdr1(table, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) == 0 ||
        holder != own)
        return nullptr;
    return static_cast<const RcDataEntry*>(table);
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
