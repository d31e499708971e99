// Library start-up and identity: the start-up hook, the module handle and debugger output.
#include "platform/library.h"

#include "os/module.h"
#include "os/ui.h"
#include "os/utf8.h"
#include "platform/no_throw.h"
#include "xelt/xelt.h"

#ifdef XELT_TESTING
#include "os/test_seams.h"
#endif

os::HMODULE g_libraryModule = nullptr;

os::HMODULE GetLibraryModuleHandle() { return g_libraryModule; }

os::BOOL RawDllMain(os::HINSTANCE module, os::DWORD reason, void*) {
    if (reason == os::kProcessAttach) g_libraryModule = module;
#ifdef XELT_TESTING
    os::testing::RecordLoadStep(reason == os::kProcessAttach ? 'H' : 'h');
#endif
    return 1;
}

XELT_LIBRARY_ENTRY(RawDllMain)

extern "C" {

// A text that cannot be converted for want of memory is dropped.
XELT_API void xelt_OutputDebugStringA(const char* text) {
    NoThrow([&] {
        if (text) os::DebugOutput(text);
    });
}

XELT_API void xelt_OutputDebugStringW(const xelt_wchar* text) {
    NoThrow([&] {
        if (text) os::DebugOutput(os::utf::ToSystemUtf8(text));
    });
}

}  // extern "C"
