// Memory and string primitives, GDI character sets and code pages, and NextUTF16Char.
#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "os/codepage.h"
#include "xelt/text.h"
#include "xelt/xelt.h"

namespace {

const xelt_wchar kNewLineText[] = u"\r\n";
// Handed out as it stands: callers compare the address between calls.
const xelt_wchar* const g_newLine = kNewLineText;

constexpr unsigned char kDefaultCharset = 1;

struct CharsetRow {
    unsigned char charset;
    unsigned int codePage;
};

// GDI character sets and their code pages, both ways; DEFAULT_CHARSET is not
// here, as it stands for whatever the ANSI code page is. 1, 2 and 42 are the
// OEM, Macintosh and symbol pseudo code pages.
constexpr CharsetRow kCharsets[] = {
    {0, 1252},   {2, 42},     {77, 2},     {128, 932},  {129, 949},  {130, 1361},
    {134, 936},  {136, 950},  {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255},
    {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},  {238, 1250}, {255, 1},
};

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

// The memory functions have no result to report a bad argument with, and the
// C library's behaviour for a null pointer is undefined even with a count of
// 0; so a null region is taken as nothing to do.
extern "C" {

XELT_API void xelt_CopyMemory(void* destination, const void* source, size_t count) {
    if (destination == nullptr || source == nullptr || count == 0) return;
    std::memcpy(destination, source, count);
}

XELT_API void xelt_MoveMemory(void* destination, const void* source, size_t count) {
    if (destination == nullptr || source == nullptr || count == 0) return;
    std::memmove(destination, source, count);
}

XELT_API void xelt_ZeroMemory(void* destination, size_t count) {
    if (destination == nullptr || count == 0) return;
    std::memset(destination, 0, count);
}

XELT_API size_t xelt_StrLenA(const char* text) { return text ? std::strlen(text) : 0; }

// Aligned 16-byte reads never cross a page, so reading past the terminator
// is safe, though not to AddressSanitizer or ThreadSanitizer.
XELT_API __attribute__((no_sanitize("address", "thread"))) size_t xelt_StrLenW(
    const xelt_wchar* text) {
    if (text == nullptr) return 0;
    const xelt_wchar* end = text;
#ifdef __SSE2__
    if ((reinterpret_cast<std::uintptr_t>(end) & 1) == 0) {
        for (; reinterpret_cast<std::uintptr_t>(end) & 15; ++end)
            if (*end == 0) return static_cast<size_t>(end - text);
        for (;; end += 8) {
            __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(end));
            auto zero =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_setzero_si128())));
            if (zero) return static_cast<size_t>(end - text) + std::countr_zero(zero) / 2;
        }
    }
#endif
    while (*end) ++end;
    return static_cast<size_t>(end - text);
}

XELT_API const xelt_wchar* xelt_Environment_NewLine(void) { return g_newLine; }

}  // extern "C"

namespace torvid::pal {

XELT_API unsigned int CharsetToCodePage(unsigned char charset) {
    if (charset == kDefaultCharset) return os::AnsiCodePage();
    for (const CharsetRow& row : kCharsets)
        if (row.charset == charset) return row.codePage;
    return 0;
}

XELT_API unsigned char ExpandDefaultCharset() {
    const unsigned int ansi = os::AnsiCodePage();
    for (const CharsetRow& row : kCharsets)
        if (row.codePage == ansi) return row.charset;
    return kDefaultCharset;
}

XELT_API unsigned int GetActiveCodePage() { return os::AnsiCodePage(); }

XELT_API std::u16string NextUTF16Char(const char16_t* text) {
    std::u16string result;
    if (text == nullptr || text[0] == 0) return result;
    result += text[0];
    // A terminator after a high surrogate is no low surrogate, so text[1] is safe to read.
    if (IsHighSurrogate(text[0]) && IsLowSurrogate(text[1])) result += text[1];
    return result;
}

}  // namespace torvid::pal
