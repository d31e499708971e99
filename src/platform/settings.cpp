// The flat interface's folder settings that stay in memory: getters, setters and scanned-page
// detection.
#include <algorithm>
#include <string>

#include "platform/globals.h"
#include "platform/no_throw.h"
#include "xelt/xelt.h"

// Getters share the fit rule: nothing is written unless the text and its
// terminator fit; emptyResult is the result for an empty text.
int CopySetting(const std::u16string& text, xelt_wchar* buffer, size_t capacity, int emptyResult) {
    // The capacity must count the terminator: a text of 3 units needs 4, and a capacity of 3 gives
    // 0 with the buffer untouched. A null buffer takes the same way out, before anything is
    // written.
    if (!buffer || capacity <= text.size()) return 0;
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    // An empty text still writes its terminator. With emptyResult 0, the result alone doesn't tell
    // an empty setting from a failed call.
    return text.empty() ? emptyResult : 1;
}

namespace {

// The pointer to member picks which string of the globals is read, so the plain getters share one
// body and differ only in the member and in emptyResult. A null instance gives 0 before the buffer
// is touched.
int GetMember(std::u16string CXeltGlobals::*member, xelt_wchar* buffer, size_t capacity,
              int emptyResult) {
    return NoThrow([&] {
        CXeltGlobals* globals = CXeltGlobals::GetInstance();
        if (!globals) return 0;
        return CopySetting(globals->*member, buffer, capacity, emptyResult);
    });
}

// Null text is turned down before the globals are fetched and leaves the stored value as it was.
// An empty text isn't turned down here: it goes through RemoveTrailingBackslash and is stored, so
// the result is 1.
int SetMember(std::u16string CXeltGlobals::*member, const xelt_wchar* text) {
    return NoThrow([&] {
        if (!text) return 0;
        CXeltGlobals* globals = CXeltGlobals::GetInstance();
        if (!globals) return 0;
        globals->*member = RemoveTrailingBackslash(text);
        return 1;
    });
}

}  // namespace

extern "C" {

XELT_API int xelt_Directory_GetSupportDirectory(xelt_wchar* buffer, size_t capacity) {
    return GetMember(&CXeltGlobals::m_supportDirectory, buffer, capacity, 1);
}

XELT_API int xelt_Directory_GetSupportResourcesDirectory(xelt_wchar* buffer, size_t capacity) {
    return NoThrow([&] {
        CXeltGlobals* globals = CXeltGlobals::GetInstance();
        if (!globals) return 0;
        const std::u16string& support = globals->m_supportDirectory;
        if (!buffer || capacity <= support.size()) return 0;
        // Worked in the caller's buffer, as the capacity is the caller's.
        std::copy(support.begin(), support.end(), buffer);
        // From here on the buffer holds the bare support folder. If a later step fails, the result
        // is 0 but the buffer has already changed, unlike in the getters built on CopySetting.
        buffer[support.size()] = 0;
        // The buffer is both source and destination of this call and the next. The check above
        // covers the support folder alone: C:\s passes with a capacity of 5, though C:\s\Resources
        // and its terminator take 15, so this result has to be tested too.
        if (!xelt_Path_Combine(buffer, u"Resources", capacity, buffer)) return 0;
        return xelt_Path_GetFullPath(buffer, capacity, buffer);
    });
}

XELT_API int xelt_Directory_GetFontDirectory(xelt_wchar* buffer, size_t capacity) {
    return GetMember(&CXeltGlobals::m_fontDirectory, buffer, capacity, 1);
}

XELT_API int xelt_Directory_SetFontDirectory(const xelt_wchar* folder) {
    return SetMember(&CXeltGlobals::m_fontDirectory, folder);
}

XELT_API int xelt_Path_GetFontsDataBaseFile(xelt_wchar* buffer, size_t capacity) {
    return GetMember(&CXeltGlobals::m_fontsDataBaseFile, buffer, capacity, 1);
}

// The file path goes through the same trailing-backslash removal as the folders.
XELT_API int xelt_Path_SetFontsDataBaseFile(const xelt_wchar* file) {
    return SetMember(&CXeltGlobals::m_fontsDataBaseFile, file);
}

// Here an empty setting gives 0, where the other getters of this file give 1. The buffer then
// holds an empty text if it had room for the terminator.
XELT_API int xelt_Directory_GetIRISBinaryDirectory(xelt_wchar* buffer, size_t capacity) {
    return GetMember(&CXeltGlobals::m_irisBinaryDirectory, buffer, capacity, 0);
}

XELT_API int xelt_Directory_SetIRISBinaryDirectory(const xelt_wchar* folder) {
    return SetMember(&CXeltGlobals::m_irisBinaryDirectory, folder);
}

XELT_API int xelt_Directory_GetTesseractDataDirectory(xelt_wchar* buffer, size_t capacity) {
    return NoThrow([&] {
        CXeltGlobals* globals = CXeltGlobals::GetInstance();
        if (!globals) return 0;
        // Computed, and traced, before the buffer is looked at.
        return CopySetting(globals->GetTesseractDataDirectory(), buffer, capacity, 1);
    });
}

// It makes the checks of SetMember in the same order, but hands the text to the globals' own
// setter instead of assigning a member.
XELT_API int xelt_Directory_SetTesseractDataDirectory(const xelt_wchar* folder) {
    return NoThrow([&] {
        if (!folder) return 0;
        CXeltGlobals* globals = CXeltGlobals::GetInstance();
        if (!globals) return 0;
        globals->SetTesseractDataDirectory(RemoveTrailingBackslash(folder));
        return 1;
    });
}

// Reading goes through a method of the globals, while the setter below assigns the member
// directly. Whoever changes how this folder is kept must look at both.
XELT_API int xelt_Directory_GetColorProfileDirectory(xelt_wchar* buffer, size_t capacity) {
    return NoThrow([&] {
        CXeltGlobals* globals = CXeltGlobals::GetInstance();
        if (!globals) return 0;
        return CopySetting(globals->GetColorProfileDirectory(), buffer, capacity, 1);
    });
}

XELT_API int xelt_Directory_SetColorProfileDirectory(const xelt_wchar* folder) {
    return SetMember(&CXeltGlobals::m_colorProfileDirectory, folder);
}

XELT_API int xelt_Directory_SetAppDataDirectory(const xelt_wchar* folder) {
    return SetMember(&CXeltGlobals::m_appDataDirectory, folder);
}

// The result says whether the flag could be read, not what it is: 1 with *value false means
// detection is off. On 0, nothing is written.
XELT_API int xelt_GetScannedPageDetection(bool* value) {
    return NoThrow([&] {
        CXeltGlobals* globals = CXeltGlobals::GetInstance();
        if (!globals || !value) return 0;
        *value = globals->m_scannedPageDetection;
        return 1;
    });
}

XELT_API int xelt_SetScannedPageDetection(bool value) {
    return NoThrow([&] {
        CXeltGlobals* globals = CXeltGlobals::GetInstance();
        if (!globals) return 0;
        globals->m_scannedPageDetection = value;
        return 1;
    });
}

}  // extern "C"
