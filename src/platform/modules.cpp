// Module loading: the default extension, rooted names, the support folder and the error mode.
#include <cstdio>
#include <cstring>
#include <string>

#include "os/module.h"
#include "platform/paths.h"
#include "xelt/modules.h"
#include "xelt/paths.h"
#include "xelt/settings.h"
#include "xelt/text.h"

namespace {

// The name in a zeroed buffer of kMaxPath units; false when it does not fit.
bool CopyName(const xelt_wchar* name, xelt_wchar (&buffer)[kMaxPath]) {
    const std::size_t length = std::char_traits<char16_t>::length(name);
    if (length >= kMaxPath) return false;
    std::memcpy(buffer, name, length * sizeof(xelt_wchar));
    return true;
}

void* LoadFromBuffer(xelt_wchar (&buffer)[kMaxPath]) {
    // Set for every name, even one that turns out too long to load.
    os::SetErrorMode(os::kSemFailCriticalErrors);
    xelt_wchar extension[kMaxPath] = {};
    // A failed query leaves the extension empty, as the zeroed buffer is.
    xelt_Path_GetExtension(buffer, kMaxPath, extension);
    if (extension[0] == 0) {
        const std::size_t length = std::char_traits<char16_t>::length(buffer);
        const std::size_t added = std::char_traits<char16_t>::length(os::kModuleExtension);
        if (length + added >= kMaxPath) return nullptr;
        std::memcpy(buffer + length, os::kModuleExtension, added * sizeof(xelt_wchar));
    }
    return os::LoadModule(buffer, xelt_Path_IsRooted(buffer) != 0);
}

}  // namespace

extern "C" {

XELT_API void* xelt_GetModuleHandleW(const xelt_wchar* name) {
    if (!name) {
        std::perror("GetModuleHandle called without a filename!");
        return nullptr;
    }
    os::SetErrorMode(os::kSemFailCriticalErrors);
    try {
        return os::FindLoadedModule(name);
    } catch (...) {
        return nullptr;
    }
}

XELT_API void* xelt_GetModuleHandleA(const char* name) {
    if (!name) {
        std::perror("GetModuleHandle called without a filename!");
        return nullptr;
    }
    try {
        const std::u16string wide = torvid::pal::ToUCS2(name, 0);
        return xelt_GetModuleHandleW(wide.c_str());
    } catch (...) {
        return nullptr;
    }
}

XELT_API void* xelt_LoadLibraryW(const xelt_wchar* name) {
    if (!name) {
        std::perror("LoadLibrary called without a filename!");
        return nullptr;
    }
    xelt_wchar buffer[kMaxPath] = {};
    if (!CopyName(name, buffer)) {
        os::SetErrorMode(os::kSemFailCriticalErrors);
        return nullptr;
    }
    try {
        return LoadFromBuffer(buffer);
    } catch (...) {
        return nullptr;
    }
}

XELT_API void* xelt_LoadLibraryA(const char* name) {
    if (!name) {
        std::perror("LoadLibrary called without a filename!");
        return nullptr;
    }
    try {
        const std::u16string wide = torvid::pal::ToUCS2(name, 0);
        return xelt_LoadLibraryW(wide.c_str());
    } catch (...) {
        return nullptr;
    }
}

XELT_API void* xelt_LoadSupportLibrary(const xelt_wchar* name) {
    if (!name) return nullptr;
    xelt_wchar buffer[kMaxPath] = {};
    if (!CopyName(name, buffer)) {
        os::SetErrorMode(os::kSemFailCriticalErrors);
        return nullptr;
    }
    try {
        if (!xelt_Path_IsRooted(buffer)) {
            xelt_wchar folder[kMaxPath] = {};
            if (!xelt_Directory_GetSupportDirectory(folder, kMaxPath)) folder[0] = 0;
            xelt_wchar joined[kMaxPath] = {};
            // An empty folder, or a join that does not fit, leaves the name as it was.
            if (folder[0] != 0 && xelt_Path_Combine(folder, buffer, kMaxPath, joined))
                std::memcpy(buffer, joined, sizeof buffer);
        }
        return LoadFromBuffer(buffer);
    } catch (...) {
        return nullptr;
    }
}

}  // extern "C"
