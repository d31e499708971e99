// The library's own module: its start-up hook, its handle and its file path; the load order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "os/types.h"

namespace os {

constexpr DWORD kProcessDetach = 0;
constexpr DWORD kProcessAttach = 1;

namespace detail {
// Records the module that holds anchor as the library and remembers its
// absolute path while the load-time working folder still holds.
HMODULE OnLibraryLoad(const void* anchor);
HMODULE LoadedLibrary();
}  // namespace detail

// The module that contains address (the main program for its own code).
HMODULE ModuleOf(const void* address);
// The file of a module; the library's own as it was loaded, made absolute.
std::u16string ModuleFileName(HMODULE module);

// ---- Loading and finding modules ----

// The extension a module name without one gets: ".so" here, ".dll" on Windows.
constexpr char16_t kModuleExtension[] = u".so";

// The process error mode. It has no effect on Linux and is only kept, so
// that the library's rule (fail critical errors, never restored) shows.
constexpr UINT kSemFailCriticalErrors = 1;
UINT SetErrorMode(UINT mode);  // => the mode before
UINT GetErrorMode();

// Loads a module with every symbol bound now, its symbols kept to itself.
// A name with a separator is a path (relative ones against the current
// folder), a bare name is searched for by the system. The dependencies of a
// module come from its own folder first only when it was linked with
// RUNPATH=$ORIGIN: alteredSearchPath changes nothing here. Null on failure,
// dlerror() telling why; null at once for a path to a pipe, a device or a
// folder, which the loader would otherwise open and wait on or read.
HMODULE LoadModule(std::u16string_view name, bool alteredSearchPath);
// A module already loaded, its reference count as it was; null when none is
// loaded by that name. A name with a separator is compared as a file, a bare
// name with the file names of the loaded modules, case-sensitively; both as
// they stand and with kModuleExtension: u"libc.so.6", u"libm" and
// u"/lib/mylib" for a loaded /lib/mylib.so => found.
HMODULE FindLoadedModule(std::u16string_view name);
// The host executable.
HMODULE MainProgram();

// A module's table of raw-data resources (the exported xelt_rcdata_directory
// that the build's rcdata helper writes), ending with an entry whose name and
// data are null. Null when the module has no table of its own (a table found
// in one of its dependencies does not count).
struct RcDataEntry {
    const char16_t* name;  // null: an entry by id
    unsigned int id;
    const unsigned char* data;
    std::size_t size;
};
const RcDataEntry* RcDataDirectory(HMODULE module);

}  // namespace os

// Defines the library's start-up hook: hook(module, reason, reserved) runs
// with kProcessAttach before every static constructor of the library, and
// with kProcessDetach after every exit-time destructor.
#define XELT_LIBRARY_ENTRY(hook)                                                             \
    __attribute__((constructor(101))) static void XeltLibraryAttach() {                      \
        hook(::os::detail::OnLibraryLoad(reinterpret_cast<const void*>(&XeltLibraryAttach)), \
             ::os::kProcessAttach, nullptr);                                                 \
    }                                                                                        \
    __attribute__((destructor(101))) static void XeltLibraryDetach() {                       \
        hook(::os::detail::LoadedLibrary(), ::os::kProcessDetach, nullptr);                  \
    }

// Places a namespace-scope object at a step of the library's load sequence:
// objects are made in ascending step order (after the start-up hook) and, as
// their destructors are registered as they are made, destroyed in reverse.
#define XELT_LOAD_STEP(step) __attribute__((init_priority(step)))
