// The library's own module: its start-up hook, its handle and its file path; the load order.
#pragma once

#include <string>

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
