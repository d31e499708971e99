// The folder settings that look at the file system: the CMap folder, the application-data
// folders, and the shell's data folders with the "TorvidDocuments" folders beneath them.
#include <string>

#include "os/known_folders.h"
#include "platform/globals.h"
#include "platform/no_throw.h"
#include "xelt/xelt.h"

namespace {

constexpr char16_t kDataFolderName[] = u"TorvidDocuments";

bool IsFolder(const xelt_wchar* path) { return xelt_Directory_Exists(path) == 1; }

// The folder exists afterwards: 1 when it did or could be made.
int EnsureFolder(const xelt_wchar* path) {
    return IsFolder(path) ? 1 : xelt_Directory_CreateDirectory(path);
}

// A shell folder into the caller's buffer; nothing written when it fails.
int ShellFolder(const std::u16string& folder, xelt_wchar* buffer, size_t capacity) {
    if (!buffer || capacity == 0 || folder.empty()) return 0;
    return CopySetting(folder, buffer, capacity, 0);
}

int DataFolderBelow(const std::u16string& shellFolder, xelt_wchar* buffer, size_t capacity) {
    if (!ShellFolder(shellFolder, buffer, capacity)) return 0;
    if (!xelt_Path_Combine(buffer, kDataFolderName, capacity, buffer)) return 0;
    return EnsureFolder(buffer);
}

// The host executable's file name without extension, read as into 260 units.
bool ExecutableStem(xelt_wchar (&stem)[kSettingsPathCapacity]) {
    stem[0] = 0;
    return xelt_Path_GetExecutableFileName(stem, kSettingsPathCapacity) &&
           xelt_Path_GetFileNameWithoutExtension(stem, kSettingsPathCapacity, stem);
}

}  // namespace

std::u16string CXeltGlobals::GetAppDataDirectory() {
    if (!m_appDataDirectory.empty()) return m_appDataDirectory;
    xelt_wchar stem[kSettingsPathCapacity];
    xelt_wchar folder[kSettingsPathCapacity] = {};
    if (!ExecutableStem(stem) ||
        !xelt_Directory_GetTorvidDataDirectory(folder, kSettingsPathCapacity) ||
        !xelt_Path_Combine(folder, stem, kSettingsPathCapacity, folder))
        return m_appDataDirectory;
    if (!IsFolder(folder)) xelt_Directory_CreateDirectory(folder);  // the getter reports it
    const std::u16string computed = folder;
    Remember(m_defaultAppDataDirectory, computed);
    return computed;
}

extern "C" {

XELT_API int xelt_Directory_GetCMapDirectory(xelt_wchar* buffer, size_t capacity) {
    return NoThrow([&] {
        CXeltGlobals* globals = CXeltGlobals::GetInstance();
        if (!globals) return 0;
        if (!CopySetting(globals->GetCMapDirectory(), buffer, capacity, 0)) return 0;
        // The modules read CMaps from it: a folder that is not there is a failure.
        return IsFolder(buffer) ? 1 : 0;
    });
}

XELT_API int xelt_Directory_SetCMapDirectory(const xelt_wchar* folder) {
    return NoThrow([&] {
        if (!folder) return 0;
        CXeltGlobals* globals = CXeltGlobals::GetInstance();
        if (!globals || !IsFolder(folder)) return 0;
        globals->m_cmapDirectory = RemoveTrailingBackslash(folder);
        return 1;
    });
}

XELT_API int xelt_Directory_GetAppDataDirectory(xelt_wchar* buffer, size_t capacity) {
    return NoThrow([&] {
        if (!buffer) return 0;
        CXeltGlobals* globals = CXeltGlobals::GetInstance();
        if (!globals) return 0;
        const std::u16string folder = globals->GetAppDataDirectory();
        // Empty only when no folder is set and the default cannot be formed: a
        // failure, lest the host write its data into the working folder.
        if (!CopySetting(folder, buffer, capacity, 0) || folder.empty()) return 0;
        return EnsureFolder(buffer);
    });
}

XELT_API int xelt_Directory_GetDataDirectory(xelt_wchar* buffer, size_t capacity) {
    return NoThrow([&] {
        if (!buffer || capacity == 0) return 0;
        return ShellFolder(os::LocalAppDataFolder(), buffer, capacity);
    });
}

XELT_API int xelt_Directory_GetCommonDataDirectory(xelt_wchar* buffer, size_t capacity) {
    return NoThrow([&] {
        if (!buffer || capacity == 0) return 0;
        return ShellFolder(os::CommonAppDataFolder(), buffer, capacity);
    });
}

XELT_API int xelt_Directory_GetTorvidDataDirectory(xelt_wchar* buffer, size_t capacity) {
    return NoThrow([&] {
        if (!buffer || capacity == 0) return 0;
        return DataFolderBelow(os::LocalAppDataFolder(), buffer, capacity);
    });
}

XELT_API int xelt_Directory_GetTorvidCommonDataDirectory(xelt_wchar* buffer, size_t capacity) {
    return NoThrow([&] {
        if (!buffer || capacity == 0) return 0;
        return DataFolderBelow(os::CommonAppDataFolder(), buffer, capacity);
    });
}

XELT_API int xelt_Directory_GetAppCommonDataDirectory(xelt_wchar* buffer, size_t capacity) {
    return NoThrow([&] {
        xelt_wchar stem[kSettingsPathCapacity];
        if (!ExecutableStem(stem) ||
            !xelt_Directory_GetTorvidCommonDataDirectory(buffer, capacity) ||
            !xelt_Path_Combine(buffer, stem, capacity, buffer))
            return 0;
        return EnsureFolder(buffer);
    });
}

}  // extern "C"
