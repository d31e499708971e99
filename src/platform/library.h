// The library's identity: its module handle and start-up hook.
#pragma once

#include "os/types.h"

// The library's own module, recorded by the start-up hook; null before it.
extern os::HMODULE g_libraryModule;

os::HMODULE GetLibraryModuleHandle();

// The raw start-up hook: called before the static constructors at load and
// after the exit-time destructors at unload. Records the module on attach.
os::BOOL RawDllMain(os::HINSTANCE module, os::DWORD reason, void* reserved);
