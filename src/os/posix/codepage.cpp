// Code pages on POSIX: the ANSI page, the entry points and the single-byte engines.
#include "os/posix/codepage_engines.h"

#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#ifdef XELT_TESTING
#include "os/test_seams.h"
#endif

namespace os {

namespace {

using std::size_t;
using std::uint32_t;
using std::uint8_t;

constexpr uint32_t kCpSymbol = 42;
constexpr uint32_t kCpMacintosh = 10000;
constexpr uint32_t kCpAscii = 20127;
constexpr uint32_t kCpGb18030 = 54936;
constexpr uint32_t kCpUtf7 = 65000;
constexpr uint32_t kCpUtf8 = 65001;

#ifdef XELT_TESTING
std::atomic<uint32_t> g_ansiOverride{0};
#endif

// ---- The ANSI and OEM code pages ----

struct CodesetRow {
    const char* name;  // upper case, without '-' and '_'
    uint32_t codePage;
};

// A codeset maps to the Windows page that decodes all its bytes the same way:
// the ANSI page where it is a superset, else the page of the same encoding.
constexpr CodesetRow kCodesets[] = {
    {"UTF8", kCpUtf8},
    {"ANSIX3.41968", kCpUtf8},
    {"ASCII", kCpUtf8},
    {"USASCII", kCpUtf8},
    {"CP874", 874},
    {"WINDOWS874", 874},
    {"TIS620", 874},
    {"ISO885911", 874},
    {"CP1250", 1250},
    {"CP1251", 1251},
    {"CP1252", 1252},
    {"CP1253", 1253},
    {"CP1254", 1254},
    {"CP1255", 1255},
    {"CP1256", 1256},
    {"CP1257", 1257},
    {"CP1258", 1258},
    {"WINDOWS1250", 1250},
    {"WINDOWS1251", 1251},
    {"WINDOWS1252", 1252},
    {"WINDOWS1253", 1253},
    {"WINDOWS1254", 1254},
    {"WINDOWS1255", 1255},
    {"WINDOWS1256", 1256},
    {"WINDOWS1257", 1257},
    {"WINDOWS1258", 1258},
    {"ISO88591", 1252},
    {"ISO88599", 1254},
    {"SHIFTJIS", 932},
    {"SJIS", 932},
    {"WINDOWS31J", 932},
    {"CP932", 932},
    {"GB2312", 936},
    {"EUCCN", 936},
    {"GBK", 936},
    {"CP936", 936},
    {"EUCKR", 949},
    {"CP949", 949},
    {"UHC", 949},
    {"BIG5", 950},
    {"BIG5HKSCS", 950},
    {"CP950", 950},
    {"JOHAB", 1361},
    {"ISO88592", 28592},
    {"ISO88593", 28593},
    {"ISO88594", 28594},
    {"ISO88595", 28595},
    {"ISO88596", 28596},
    {"ISO88597", 28597},
    {"ISO88598", 28598},
    {"ISO885913", 28603},
    {"ISO885915", 28605},
    {"KOI8R", 20866},
    {"KOI8U", 21866},
    {"EUCJP", 20932},
    {"GB18030", 54936},
    {"MACINTOSH", kCpMacintosh},
    {"IBM437", 437},
    {"CP437", 437},
    {"IBM850", 850},
    {"CP850", 850},
    {"IBM852", 852},
    {"CP852", 852},
    {"IBM866", 866},
    {"CP866", 866},
};

}  // namespace

uint32_t CodePageOfCodeset(const char* codeset) {
    char name[32];
    size_t n = 0;
    for (const char* c = codeset; *c && n + 1 < sizeof name; ++c) {
        if (*c == '-' || *c == '_') continue;
        name[n++] = (*c >= 'a' && *c <= 'z') ? static_cast<char>(*c - 'a' + 'A') : *c;
    }
    name[n] = 0;
    for (const CodesetRow& row : kCodesets)
        if (std::strcmp(row.name, name) == 0) return row.codePage;
    return kCpUtf8;
}

namespace {

uint32_t SystemAnsiCodePage() {
    locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return kCpUtf8;
    uint32_t cp = CodePageOfCodeset(nl_langinfo_l(CODESET, loc));
    freelocale(loc);
    return cp;
}

// The OEM page of the locales whose ANSI page this is. Without a table for
// that page (720 Arabic) or any hint (65001, 1252 of both 437 and 850
// locales), 437, the OEM page of US English.
uint32_t OemCodePage(uint32_t ansi) {
    switch (ansi) {
        case 874:
        case 932:
        case 936:
        case 949:
        case 950:
        case 1258:
            return ansi;
        case 20932:
            return 932;
        case 54936:
            return 936;
        case 1361:
            return 949;
        case 1250:
        case 28592:
            return 852;
        case 1251:
        case 28595:
        case 20866:
        case 21866:
            return 866;
        case 1253:
        case 28597:
            return 737;
        case 1254:
        case 28599:
            return 857;
        case 1255:
        case 28598:
            return 862;
        case 1257:
        case 28594:
        case 28603:
            return 775;
        case 28605:
            return 850;
        default:
            return 437;
    }
}

uint32_t Resolve(uint32_t codePage) {
    switch (codePage) {
        case 0:
        case 3:
            return AnsiCodePage();
        case 1:
            return OemCodePage(AnsiCodePage());
        case 2:
            return kCpMacintosh;
        default:
            return codePage;
    }
}

// ---- Single-byte pages with own tables ----

#ifdef __SSE2__
// Lanes of v that are their own byte, as in OwnBytePrefix8.
__m128i OwnByteLanes(__m128i v, bool latin1) {
    __m128i zero = _mm_setzero_si128();
    if (!latin1)
        return _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80))), zero);
    __m128i byte =
        _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF00))), zero);
    __m128i c1 = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFFE0))),
                                 _mm_set1_epi16(0x80));
    return _mm_andnot_si128(c1, byte);
}

#endif

// The number of units that start s[0..8) and are their own byte: ASCII, and
// with latin1 also U+00A0..U+00FF.
size_t OwnBytePrefix8(const char16_t* s, bool latin1) {
#ifdef __SSE2__
    __m128i own = OwnByteLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), latin1);
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(own)) ^ 0xFFFFu;
    return mask ? static_cast<size_t>(std::countr_zero(mask)) / 2 : 8;
#else
    size_t n = 0;
    while (n < 8 && (s[n] < 0x80 || (latin1 && s[n] >= 0xA0 && s[n] <= 0xFF))) ++n;
    return n;
#endif
}

// Narrows n units below U+0100 (n <= 8).
void NarrowUnits(const char16_t* s, size_t n, uint8_t* out) {
#ifdef __SSE2__
    if (n == 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v, v));
        return;
    }
#endif
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(s[i]);
}

// Whether u is a high surrogate with a low one after it (s points past u).
inline bool StartsPair(uint32_t u, const char16_t* s, const char16_t* end) {
    return (u & 0xFC00) == 0xD800 && s < end && (*s & 0xFC00) == 0xDC00;
}

// A single-byte page's encoder. With kWrite out must hold a byte per unit;
// without, it only counts. Units go eight at a time: straight through when
// they are their own bytes, else through the tables without a branch on
// what they map to, so that text with many characters the page lacks costs
// what any other text does.
template <bool kWrite>
size_t EncodeSingleByte(const detail::SingleBytePage& page, const char16_t* s, const char16_t* end,
                        uint8_t* out, char defaultChar, bool& used) {
    const uint8_t* blockOf = page.blockOf;
    const uint8_t(*blocks)[256] = page.blocks;
    const bool latin1 = page.latin1Upper;
    const auto fallback = static_cast<uint8_t>(defaultChar);
    uint32_t lacked = 0;
    size_t k = 0;
    while (s < end) {
        const char16_t* stop = end;
        if (end - s >= 8) {
            if (OwnBytePrefix8(s, latin1) == 8) {
                if (kWrite) NarrowUnits(s, 8, out + k);
                s += 8;
                k += 8;
                continue;
            }
            stop = s + 8;
        }
        while (s < stop) {
            uint32_t u = *s++;
            uint32_t b = blocks[blockOf[u >> 8]][u & 0xFF];
            // Arithmetic, not branches: lacking characters come at random.
            uint32_t lacking = static_cast<uint32_t>(b == 0) & static_cast<uint32_t>(u != 0);
            lacked |= lacking;
            if (kWrite) out[k] = static_cast<uint8_t>(b | (fallback & (0u - lacking)));
            ++k;
            // No page holds a surrogate; a pair takes one default.
            if (StartsPair(u, s, end)) ++s;
        }
    }
    used = used || lacked != 0;
    return k;
}

// ---- The symbol page and US-ASCII ----

// 42 holds U+0000..001F and U+F020..F0FF, as the low byte.
int SymbolByte(uint32_t u) {
    if (u < 0x20) return static_cast<int>(u);
    if (u >= 0xF020 && u <= 0xF0FF) return static_cast<int>(u & 0xFF);
    return -1;
}

// Any page, one unit at a time; byteOf gives -1 for a unit the page lacks.
// Counts only when out is null.
template <typename ByteOf>
size_t EncodeByUnit(ByteOf byteOf, const char16_t* s, const char16_t* end, char* out, size_t cap,
                    char defaultChar, bool& used) {
    size_t k = 0;
    while (s < end) {
        int b = byteOf(*s);
        if (b >= 0) {
            ++s;
        } else {
            used = true;
            b = static_cast<unsigned char>(defaultChar);
            s += detail::LackingUnits(s, end);
        }
        if (out) {
            if (k == cap) return detail::kFailed;
            out[k] = static_cast<char>(b);
        }
        ++k;
    }
    return k;
}

// ---- Entry points ----

// The units before the terminator. Aligned 16-byte reads never cross a page,
// so reading past the terminator is safe, though not to AddressSanitizer or
// ThreadSanitizer.
__attribute__((no_sanitize("address", "thread"))) size_t Length(const char16_t* s) {
    const char16_t* p = s;
#ifdef __SSE2__
    if ((reinterpret_cast<uintptr_t>(p) & 1) == 0) {
        for (; reinterpret_cast<uintptr_t>(p) & 15; ++p)
            if (*p == 0) return static_cast<size_t>(p - s);
        for (;; p += 8) {
            __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
            auto zero =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_setzero_si128())));
            if (zero) return static_cast<size_t>(p - s) + std::countr_zero(zero) / 2;
        }
    }
#endif
    while (*p) ++p;
    return static_cast<size_t>(p - s);
}

int ToResult(size_t n) { return n == detail::kFailed || n > INT_MAX ? 0 : static_cast<int>(n); }

bool IsRefused(uint32_t codePage) {
    return codePage == 1200 || codePage == 1201 || codePage == 12000 || codePage == 12001;
}

}  // namespace

uint32_t AnsiCodePage() {
#ifdef XELT_TESTING
    if (uint32_t cp = g_ansiOverride.load(std::memory_order_relaxed)) return cp;
#endif
    return SystemAnsiCodePage();
}

int WideToMultiByte(uint32_t codePage, const char16_t* text, int count, char* out, int outCap,
                    const char* defaultChar, bool* usedDefault) {
    if (usedDefault) *usedDefault = false;
    if (!text || count == 0 || count < -1 || outCap < 0) return 0;
    uint32_t cp = Resolve(codePage);
    if (IsRefused(cp)) return 0;
    size_t n = count == -1 ? Length(text) + 1 : static_cast<size_t>(count);
    const char16_t* end = text + n;
    if (outCap == 0) out = nullptr;  // a size query
    size_t cap = out ? static_cast<size_t>(outCap) : 0;
    char fallback = defaultChar ? *defaultChar : '?';
    bool used = false;
    size_t size;

    if (cp == kCpUtf8) {
        size = detail::EncodeUtf8(text, n, out, cap);
    } else if (const detail::SingleBytePage* page = detail::FindSingleBytePage(cp)) {
        auto o = reinterpret_cast<uint8_t*>(out);
        if (!out) {
            size = EncodeSingleByte<false>(*page, text, end, nullptr, fallback, used);
        } else if (cap >= n) {
            size = EncodeSingleByte<true>(*page, text, end, o, fallback, used);
        } else {
            auto byteOf = [page](uint32_t u) {
                uint8_t b = page->blocks[page->blockOf[u >> 8]][u & 0xFF];
                return b != 0 || u == 0 ? b : -1;
            };
            size = EncodeByUnit(byteOf, text, end, out, cap, fallback, used);
        }
    } else if (const detail::MultiBytePage* mb = detail::FindMultiBytePage(cp)) {
        // The page's own default, as its table gives it, unless the caller gave one.
        size = detail::EncodeMultiByte(*mb, text, n, out, cap,
                                       defaultChar ? *defaultChar : mb->defaultByte, used);
    } else if (cp == kCpSymbol) {
        size = EncodeByUnit(SymbolByte, text, end, out, cap, fallback, used);
    } else if (cp == kCpAscii) {
        auto byteOf = [](uint32_t u) { return u < 0x80 ? static_cast<int>(u) : -1; };
        size = EncodeByUnit(byteOf, text, end, out, cap, fallback, used);
    } else {
        size = detail::EncodeIconv(cp, text, n, out, cap, fallback, used);
    }
    if (usedDefault) *usedDefault = used;
    return ToResult(size);
}

int MaxBytesPerUnit(uint32_t codePage) {
    uint32_t cp = Resolve(codePage);
    if (IsRefused(cp)) return 0;
    if (cp == kCpUtf8) return 3;  // a pair takes four bytes, two a unit
    if (cp == kCpSymbol || cp == kCpAscii || detail::FindSingleBytePage(cp)) return 1;
    if (const detail::MultiBytePage* mb = detail::FindMultiBytePage(cp)) return mb->thirdOf ? 3 : 2;
    if (cp == kCpGb18030) return 4;
    return cp == kCpUtf7 ? 5 : 0;
}

int MultiByteToWide(uint32_t codePage, const char* bytes, int count, char16_t* out, int outCap) {
    if (!bytes || count == 0 || count < -1 || outCap < 0) return 0;
    uint32_t cp = Resolve(codePage);
    if (IsRefused(cp)) return 0;
    size_t n = count == -1 ? std::strlen(bytes) + 1 : static_cast<size_t>(count);
    auto p = reinterpret_cast<const uint8_t*>(bytes);
    if (outCap == 0) out = nullptr;  // a size query
    size_t cap = out ? static_cast<size_t>(outCap) : 0;

    if (cp == kCpUtf8) return ToResult(detail::DecodeUtf8(bytes, n, out, cap));
    const detail::SingleBytePage* page = detail::FindSingleBytePage(cp);
    if (!page)
        if (const detail::MultiBytePage* mb = detail::FindMultiBytePage(cp))
            return ToResult(detail::DecodeMultiByte(*mb, bytes, n, out, cap));
    if (!page && cp != kCpSymbol && cp != kCpAscii)
        return ToResult(detail::DecodeIconv(cp, bytes, n, out, cap));
    // Every byte is a character of its own.
    if (!out) return ToResult(n);
    if (cap < n) return 0;
    if (page) {
        const char16_t* toWide = page->toWide;
        size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            out[i] = toWide[p[i]];
            out[i + 1] = toWide[p[i + 1]];
            out[i + 2] = toWide[p[i + 2]];
            out[i + 3] = toWide[p[i + 3]];
        }
        for (; i < n; ++i) out[i] = toWide[p[i]];
    } else if (cp == kCpSymbol) {
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<char16_t>(p[i] < 0x20 ? p[i] : 0xF000 | p[i]);
    } else {
        // 20127 drops the high bit of bytes above 0x7F.
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<char16_t>(p[i] & 0x7F);
    }
    return ToResult(n);
}

#ifdef XELT_TESTING
namespace testing {
void SetAnsiCodePageOverride(uint32_t codePage) {
    g_ansiOverride.store(codePage, std::memory_order_relaxed);
}
}  // namespace testing
#endif

}  // namespace os
