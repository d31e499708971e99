// The path family of the flat interface, the library's own path and relative paths.
#include "platform/paths.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "os/fs.h"
#include "os/measure.h"
#include "os/module.h"
#include "platform/library.h"
#include "platform/no_throw.h"
#include "platform/path_grammar.h"
#include "xelt/xelt.h"

namespace g = path_grammar;

namespace {

constexpr char16_t kSeparatorText[] = u"\\";
constexpr std::u16string_view kEllipsis = u"...";

// A null path reads as an empty one, so the functions below can test both with a single empty().
std::u16string_view ViewOf(const xelt_wchar* text) {
    return text ? std::u16string_view(text, xelt_StrLenW(text)) : std::u16string_view();
}

// Writes text with its terminator when it fits; the text is always a copy or
// a view the caller has finished reading, so the buffer may be an input's storage.
int Put(std::u16string_view text, size_t capacity, xelt_wchar* buffer) {
    // The terminator needs a unit of its own: a text of 3 units needs a capacity of 4, and
    // capacity 0 is always refused. On refusal the buffer is left untouched.
    if (!buffer || text.size() >= capacity) return 0;
    std::copy(text.begin(), text.end(), buffer);  // forwards: safe when text starts at buffer
    buffer[text.size()] = 0;
    return 1;
}

// A view into the input may overlap the buffer at another offset; copy first.
int PutCopy(std::u16string_view text, size_t capacity, xelt_wchar* buffer) {
    return Put(std::u16string(text), capacity, buffer);
}

// An empty path fails, but an empty part does not: the extension of "a" writes an empty text and
// returns 1.
template <typename Part>
int PutPart(const xelt_wchar* path, size_t capacity, xelt_wchar* buffer, Part part) {
    const std::u16string_view p = ViewOf(path);
    if (p.empty()) return 0;
    return PutCopy(part(p), capacity, buffer);
}

constexpr bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::u16string CurrentDirectoryText() { return os::CurrentDirectory(); }

// Shortens text until it measures at most width: middle elements give way to
// "..." from the end first, then the end is cut behind "...". Never longer.
bool Compact(void* dc, std::u16string& text, unsigned width) {
    auto fits = [&](std::u16string_view t) { return os::TextWidth(dc, t) <= width; };
    if (fits(text)) return true;
    // Candidates are cut from this copy, because text is overwritten by each shorter one.
    const std::u16string original = text;
    // Keep the root and the file name (with the separator before it).
    const std::size_t root = g::RootPath(original).size();
    // Stepping back over the separators keeps them with the name: for C:\one\three\f.txt the kept
    // end is \f.txt.
    std::size_t nameStart = original.size() - g::FileName(original).size();
    while (nameStart > root && g::IsSeparator(original[nameStart - 1])) --nameStart;
    if (nameStart > root) {
        // Element boundaries of the middle part: positions after each separator run.
        std::vector<std::size_t> cuts;
        for (std::size_t i = root; i < nameStart; ++i)
            if (g::IsSeparator(original[i]) && !g::IsSeparator(original[i + 1]))
                cuts.push_back(i + 1);
        cuts.insert(cuts.begin(), root);
        for (std::size_t k = cuts.size(); k-- > 0;) {
            std::u16string candidate = original.substr(0, cuts[k]);
            candidate += kEllipsis;
            candidate.append(original, nameStart);
            // Replacing a short element by three dots can make the text longer; such a candidate
            // is passed over.
            if (candidate.size() >= text.size()) continue;
            text = candidate;
            if (fits(text)) return true;
        }
    }
    // Cut the end behind an ellipsis.
    const std::u16string shortest = text;
    // Continues from the shortest form so far: C:\...\f.txt has 12 units, so the first cut that
    // makes it shorter keeps 8 and gives C:\...\f... with 11.
    for (std::size_t keep = shortest.size(); keep-- > 0;) {
        if (keep + kEllipsis.size() >= shortest.size()) continue;
        // Never between the two units of a surrogate pair.
        if (keep > 0 && IsHighSurrogate(shortest[keep - 1]) && IsLowSurrogate(shortest[keep]))
            continue;
        std::u16string candidate = shortest.substr(0, keep);
        candidate += kEllipsis;
        text = candidate;
        if (fits(text)) return true;
    }
    // Even the shortest form is too wide. Text is now "..." alone, or unchanged if it had 3 units
    // or fewer.
    return false;
}

}  // namespace

// A longer path is cut, not refused, so the result with its terminator always fits
// kLibraryPathCapacity units.
std::u16string GetLibraryPath() {
    std::u16string path = os::ModuleFileName(GetLibraryModuleHandle());
    if (path.size() >= kLibraryPathCapacity) path.resize(kLibraryPathCapacity - 1);
    return path;
}

// Drops the leading elements both paths share, climbs one ".." for each element left in from, then
// goes down the rest of to. From C:\a\b to C:\a\c three elements are shared, giving ..\c; two
// equal paths give an empty text.
std::u16string MakeRelativePath(const std::u16string& from, const std::u16string& to) {
    const std::vector<g::View> a = g::Elements(from);
    const std::vector<g::View> b = g::Elements(to);
    std::size_t same = 0;
    while (same < a.size() && same < b.size() && g::ElementsEqual(a[same], b[same])) ++same;
    std::u16string out;
    for (std::size_t i = same; i < a.size(); ++i) g::Append(out, u"..");
    // With different roots nothing is shared, and Append discards the ".." steps once it meets the
    // new root name: from C:\a to D:\b the result is D:\b.
    for (std::size_t i = same; i < b.size(); ++i) g::Append(out, b[i]);
    return out;
}

extern "C" {

XELT_API int xelt_PathAddBackslash(const xelt_wchar* path, size_t capacity, xelt_wchar* buffer) {
    return NoThrow([&] {
        const std::u16string_view p = ViewOf(path);
        if (p.empty()) return 0;
        std::u16string text(p);
        if (text.back() != u'\\') text += u'\\';
        return Put(text, capacity, buffer);
    });
}

// Edits path in place. The result points at the last unit, which is now the terminator if a
// backslash was removed and the unchanged last character otherwise; an empty path gives null.
XELT_API xelt_wchar* xelt_PathRemoveBackslash(xelt_wchar* path) {
    return NoThrow([&]() -> xelt_wchar* {
        const size_t length = xelt_StrLenW(path);
        if (length == 0) return nullptr;
        xelt_wchar* last = path + length - 1;
        if (*last == u'\\') *last = 0;
        return last;
    });
}

XELT_API int xelt_PathQuoteSpaces(const xelt_wchar* path, size_t capacity, xelt_wchar* buffer) {
    return NoThrow([&] {
        const std::u16string_view p = ViewOf(path);
        if (p.empty()) return 0;
        if (p.find(u' ') == std::u16string_view::npos) {
            Put(p, capacity, buffer);  // copied, but the answer is "no blank"
            return 0;
        }
        // The path contains a blank here, so the two quotes cannot be one and the same unit. A
        // path already quoted is copied as it is.
        if (p.front() == u'"' && p.back() == u'"') return Put(p, capacity, buffer);
        std::u16string text;
        text.reserve(p.size() + 2);
        text += u'"';
        text += p;
        text += u'"';
        return Put(text, capacity, buffer);
    });
}

XELT_API int xelt_PathCompactPath(void* deviceContext, const xelt_wchar* source, unsigned int width,
                                  size_t capacity, xelt_wchar* buffer) {
    return NoThrow([&] {
        if (!source || !buffer) return 0;
        std::u16string text(ViewOf(source));
        // Capacity must hold the full source, not just the shortened text. Compact never lengthens
        // it, so the Put below has room.
        if (text.size() >= capacity) return 0;
        const bool fits = Compact(deviceContext, text, width);
        // Written even when the text is still too wide; the return value tells the two cases
        // apart.
        Put(text, capacity, buffer);
        return fits ? 1 : 0;
    });
}

XELT_API int xelt_Path_ChangeExtension(const xelt_wchar* path, const xelt_wchar* extension,
                                       size_t capacity, xelt_wchar* buffer) {
    return NoThrow([&] {
        if (!path) return 0;
        const std::u16string_view p = ViewOf(path);
        if (p.empty()) return Put(u"", capacity, buffer);
        const std::size_t old = g::Extension(p).size();
        if (old >= kMaxPath) return 0;
        std::u16string text(p.substr(0, p.size() - old));
        // A null extension removes the old one, while an empty one leaves a bare dot: a.txt
        // becomes a or a. respectively.
        if (extension) {
            const std::u16string_view e = ViewOf(extension);
            if (e.empty() || e.front() != u'.') text += u'.';
            text += e;
        }
        return Put(text, capacity, buffer);
    });
}

// The result is composed in a separate string before anything is written, so buffer may be either
// input; xelt_Path_GetFullPath relies on this.
XELT_API int xelt_Path_Combine(const xelt_wchar* first, const xelt_wchar* second, size_t capacity,
                               xelt_wchar* buffer) {
    return NoThrow([&] {
        const std::u16string_view a = ViewOf(first);
        const std::u16string_view b = ViewOf(second);
        std::u16string text;
        if (a.empty()) {
            if (b.empty()) return 0;
            text = b;
        } else if (!second || b.empty()) {
            // A rooted second path replaces the first entirely: C:\a with \b gives \b, where
            // path_grammar::Append would keep the drive. C:x counts as rooted too.
            text = a;
        } else if (g::IsRooted(b)) {
            text = b;
        } else {
            text.reserve(a.size() + 1 + b.size());
            text = a;
            if (!g::IsSeparator(a.back())) text += u'\\';
            text += b;
        }
        return Put(text, capacity, buffer);
    });
}

XELT_API xelt_wchar xelt_Path_DirectorySeparatorChar(void) {
    return NoThrow([] { return u'\\'; });
}

XELT_API const xelt_wchar* xelt_Path_DirectorySeparatorChar_ToString(void) {
    return NoThrow([] { return kSeparatorText; });
}

XELT_API int xelt_Path_GetDirectoryName(const xelt_wchar* path, size_t capacity,
                                        xelt_wchar* buffer) {
    return NoThrow([&] { return PutPart(path, capacity, buffer, g::ParentPath); });
}

XELT_API int xelt_Path_GetExtension(const xelt_wchar* path, size_t capacity, xelt_wchar* buffer) {
    return NoThrow([&] { return PutPart(path, capacity, buffer, g::Extension); });
}

XELT_API int xelt_Path_GetFileName(const xelt_wchar* path, size_t capacity, xelt_wchar* buffer) {
    return NoThrow([&] { return PutPart(path, capacity, buffer, g::FileName); });
}

XELT_API int xelt_Path_GetFileNameWithoutExtension(const xelt_wchar* path, size_t capacity,
                                                   xelt_wchar* buffer) {
    return NoThrow([&] { return PutPart(path, capacity, buffer, g::Stem); });
}

XELT_API int xelt_Path_GetFullPath(const xelt_wchar* path, size_t capacity, xelt_wchar* buffer) {
    return NoThrow([&] {
        if (!path || !buffer) return 0;
        // The path goes into the buffer first, so that it is already the answer when it is rooted
        // or when no current folder can be used.
        if (!PutCopy(ViewOf(path), capacity, buffer)) return 0;
        if (g::IsRooted(ViewOf(buffer))) return 1;
        const std::u16string current = CurrentDirectoryText();
        // As read into a work buffer of 260 units: a longer folder cannot be read.
        if (current.empty() || current.size() >= kMaxPath) return 1;
        // If the joined text does not fit, this returns 0 and the buffer still holds the path as
        // given. The join is textual: "." and ".." elements stay.
        return xelt_Path_Combine(current.c_str(), buffer, capacity, buffer);
    });
}

XELT_API int xelt_Path_IsRooted(const xelt_wchar* path) {
    return NoThrow([&] { return g::IsRooted(ViewOf(path)) ? 1 : 0; });
}

XELT_API int xelt_Path_IsValid(const xelt_wchar* path) {
    return NoThrow([&] {
        const std::u16string_view p = ViewOf(path);
        if (p.empty()) return 0;
        return !g::ParentPath(p).empty() || !g::FileName(p).empty() || !g::Extension(p).empty() ||
                       g::IsAbsolute(p)
                   ? 1
                   : 0;
    });
}

XELT_API int xelt_Path_RelativeTo(const xelt_wchar* first, const xelt_wchar* second,
                                  xelt_wchar* buffer, size_t capacity) {
    return NoThrow([&] {
        // Two equal non-empty paths are a success: the buffer receives an empty text and the
        // result is 1.
        if (!first || !second || !buffer || capacity == 0) return 0;
        const std::u16string from(ViewOf(first));
        const std::u16string text = MakeRelativePath(from, std::u16string(ViewOf(second)));
        // Nothing was composed that differs from where the way starts (two empty paths).
        if (text == from) return 0;
        return Put(text, capacity, buffer);
    });
}

XELT_API int xelt_Path_GetExecutablePath(xelt_wchar* buffer, size_t capacity) {
    return NoThrow([&] {
        // Capacity 0 must be ruled out here, because capacity - 1 below would wrap to the largest
        // size_t.
        if (!buffer || capacity == 0) return 0;
        const std::u16string path = os::ExecutablePath();
        if (path.empty()) return 0;
        // Cut rather than refused, as the system's module-name query does.
        return Put(std::u16string_view(path).substr(0, capacity - 1), capacity, buffer);
    });
}

XELT_API int xelt_Path_GetExecutableFileName(xelt_wchar* buffer, size_t capacity) {
    return NoThrow([&] {
        // The full path goes through this local buffer, so the caller's buffer needs room only for
        // the file name and its terminator.
        xelt_wchar path[kMaxPath];
        if (!xelt_Path_GetExecutablePath(path, kMaxPath)) return 0;
        return xelt_Path_GetFileName(path, capacity, buffer);
    });
}

XELT_API int xelt_Directory_GetCurrentDirectory(xelt_wchar* buffer, size_t capacity) {
    return NoThrow([&] {
        const std::u16string current = CurrentDirectoryText();
        // An empty folder text counts as a failure and leaves the buffer untouched.
        if (current.empty()) return 0;
        return Put(current, capacity, buffer);
    });
}

XELT_API int xelt_Directory_GetHomeDirectory(xelt_wchar* buffer, size_t capacity) {
    return NoThrow([&] { return xelt_Directory_GetCurrentDirectory(buffer, capacity); });
}

}  // extern "C"
