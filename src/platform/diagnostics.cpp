// Alert and assertion boxes, and the current conversion path they name.
#include <cstring>
#include <string>

#include "os/ui.h"
#include "platform/conversion_path.h"
#include "platform/no_throw.h"
#include "platform/tracer.h"
#include "platform/wide_string.h"
#include "xelt/diagnostics.h"

namespace {

constexpr char16_t kAssertCaption[] = u"Torvid Release Assertion";
constexpr int kTraceLevel = 4;

std::u16string_view OrEmpty(const xelt_wchar* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

std::u16string FileNameOf(std::u16string_view path) {
    std::u16string name;
    wide_string::GetFileName(std::u16string(path), name);  // empty when there is none
    return name;
}

// "n > 0 in 'reader' at line 120", then " converting 'input.pdf'" while a conversion path is set.
std::u16string AssertionText(const xelt_wchar* expression, const xelt_wchar* file, int line) {
    std::u16string text(OrEmpty(expression));
    text += u" in '";
    text += FileNameOf(OrEmpty(file));
    text += u"' at line ";
    const std::string number = std::to_string(line);
    text.append(number.begin(), number.end());
    if (!g_conversionPath.empty()) {
        text += u" converting '";
        text += FileNameOf(g_conversionPath);
        text += u"'";
    }
    return text;
}

}  // namespace

extern "C" {

// Out of memory a box or trace line may be missing, but the call still returns 0.

XELT_API int xelt_Alert(const xelt_wchar* text, const xelt_wchar* caption) {
    return NoThrow(0, [&] {
        os::MessageBox(OrEmpty(text), OrEmpty(caption), os::kMessageBoxIconHand);
        return 0;
    });
}

XELT_API int xelt_Assert(const xelt_wchar* expression, const xelt_wchar* file, int line) {
    return NoThrow(0, [&] {
        const std::u16string text = AssertionText(expression, file, line);
        os::MessageBox(text, kAssertCaption, os::kMessageBoxIconHand);
        g_tracer.Trace(kTraceLevel, (u"RELEASE ASSERT: " + text).c_str());
        return 0;
    });
}

XELT_API int xelt_GetCurrentConversionPath(size_t capacity, xelt_wchar* buffer) {
    const std::u16string& path = g_conversionPath;
    if (path.empty() || !buffer || capacity <= path.size()) return 0;
    std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(xelt_wchar));
    return 1;
}

XELT_API int xelt_SetCurrentConversionPath(const xelt_wchar* path) {
    try {
        g_conversionPath.assign(OrEmpty(path));
    } catch (...) {
        // No room for the copy: no path rather than the previous document's.
        g_conversionPath.clear();
    }
    return 0;
}

}  // extern "C"
