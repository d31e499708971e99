// Text without private-use characters: font markers, symbol-font resolution and the UTF-8 path.
#include <cstdint>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#define XELT_TEXT_SSE2 1
#else
#define XELT_TEXT_SSE2 0
#endif

#include "text/convert_internal.h"
#include "text/symbol_fonts.h"
#include "xelt/text.h"
#include "xelt/xelt.h"

namespace torvid::pal {

namespace {

constexpr unsigned int kUtf8CodePage = 65001;
constexpr char16_t kMarkerOpen = u'<';
constexpr char16_t kMarkerSign = 0x203D;  // the interrobang
constexpr char16_t kMarkerClose = u'>';
constexpr char32_t kReplacement = 0xFFFD;

inline bool IsHighSurrogate(std::uint32_t u) { return u - 0xD800 < 0x400; }
inline bool IsLowSurrogate(std::uint32_t u) { return u - 0xDC00 < 0x400; }
constexpr bool InRange(std::uint32_t u, std::uint32_t first, std::uint32_t last) {
    return u - first <= last - first;
}

struct Substitution {
    char32_t from;
    char32_t to;
};

// Small capitals to capitals (Q as o with ogonek; none for X), and symbols
// that common fonts lack to near ones or to U+FFFD.
constexpr Substitution kSubstitutions[] = {
    {0x1D00, 0x0041},  {0x0299, 0x0042},  {0x1D04, 0x0043},  {0x1D05, 0x0044},  {0x1D07, 0x0045},
    {0xA730, 0x0046},  {0x0262, 0x0047},  {0x029C, 0x0048},  {0x026A, 0x0049},  {0x1D0A, 0x004A},
    {0x1D0B, 0x004B},  {0x029F, 0x004C},  {0x1D0D, 0x004D},  {0x0274, 0x004E},  {0x1D0F, 0x004F},
    {0x1D18, 0x0050},  {0x01EB, 0x0051},  {0x0280, 0x0052},  {0xA731, 0x0053},  {0x1D1B, 0x0054},
    {0x1D1C, 0x0055},  {0x1D20, 0x0056},  {0x1D21, 0x0057},  {0x028F, 0x0059},  {0x1D22, 0x005A},
    {0x2023, 0x25B8},  {0x2205, 0x00D8},  {0x23D0, 0xFFFD},  {0x24CD, 0xFFFD},  {0x25A2, 0xFFFD},
    {0x25C6, 0x2666},  {0x25FC, 0x25A0},  {0x2605, 0x002A},  {0x2703, 0xFFFD},  {0x274D, 0x25CB},
    {0x2750, 0x25A1},  {0x2751, 0x25A1},  {0x2756, 0xFFFD},  {0x2781, 0x2461},  {0x27A2, 0x2B9A},
    {0x1F4EA, 0xFFFD}, {0x1F57F, 0xFFFD}, {0x1F582, 0xFFFD}, {0x1F5F8, 0xFFFD}, {0x1F661, 0xFFFD},
    {0x1F663, 0xFFFD},
};

// Spans that hold every key of the substitutions, so that most text never
// searches the map; a test checks that each key falls in one.
constexpr bool MayBeSubstituted(char32_t c) {
    return InRange(c, 0x01EB, 0x029F) || InRange(c, 0x1D00, 0x1D22) || c == 0x2023 || c == 0x2205 ||
           c == 0x23D0 || c == 0x24CD || InRange(c, 0x25A2, 0x27A2) || InRange(c, 0xA730, 0xA731) ||
           InRange(c, 0x1F4EA, 0x1F663);
}

char32_t Substitute(char32_t c) {
    if (!MayBeSubstituted(c)) return c;
    const auto& table = NoPrivatesSubstitutions();
    const auto it = table.find(c);
    return it == table.end() ? c : it->second;
}

// ---- Runs that need no more than copying or encoding ----

// A unit that ToNoPrivates looks at: a "<" or a private-use unit.
inline bool IsWideSpecial(std::uint32_t u) {
    return u == kMarkerOpen || InRange(u, 0xE000, 0xF8FF);
}

// A unit that the UTF-8 path looks at: as above, surrogates too, and
// without keepCharacters whatever may be substituted.
inline bool IsUtf8Special(std::uint32_t u, bool keep) {
    return u == kMarkerOpen || InRange(u, 0xD800, 0xF8FF) || (!keep && MayBeSubstituted(u));
}

#if XELT_TEXT_SSE2
// 0xFFFF in each unit of v within first..last.
inline __m128i UnitsIn(__m128i v, std::uint16_t first, std::uint16_t last) {
    const __m128i offset = _mm_sub_epi16(v, _mm_set1_epi16(static_cast<short>(first)));
    const __m128i beyond = _mm_subs_epu16(offset, _mm_set1_epi16(static_cast<short>(last - first)));
    return _mm_cmpeq_epi16(beyond, _mm_setzero_si128());
}

inline __m128i UnitsAre(__m128i v, std::uint16_t u) {
    return _mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<short>(u)));
}

inline __m128i Load8(const char16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline __m128i WideSpecials(__m128i v) {
    return _mm_or_si128(UnitsAre(v, kMarkerOpen), UnitsIn(v, 0xE000, 0xF8FF));
}

inline __m128i Utf8Specials(__m128i v, bool keep) {
    __m128i hit = _mm_or_si128(UnitsAre(v, kMarkerOpen), UnitsIn(v, 0xD800, 0xF8FF));
    if (keep) return hit;
    hit = _mm_or_si128(hit, _mm_or_si128(UnitsIn(v, 0x01EB, 0x029F), UnitsIn(v, 0xA730, 0xA731)));
    // The rest lie among punctuation and symbols, which most text has little of.
    const __m128i near = UnitsIn(v, 0x1D00, 0x27A2);
    if (_mm_movemask_epi8(near) == 0) return hit;
    __m128i keys = _mm_or_si128(UnitsIn(v, 0x1D00, 0x1D22), UnitsIn(v, 0x25A2, 0x27A2));
    keys = _mm_or_si128(keys, _mm_or_si128(UnitsAre(v, 0x2023), UnitsAre(v, 0x2205)));
    keys = _mm_or_si128(keys, _mm_or_si128(UnitsAre(v, 0x23D0), UnitsAre(v, 0x24CD)));
    return _mm_or_si128(hit, keys);
}

// The first of sixteen units that specials marks, or 16.
template <class Specials>
inline std::size_t FirstOf16(const char16_t* p, Specials specials) {
    const int low = _mm_movemask_epi8(specials(Load8(p)));
    const int high = _mm_movemask_epi8(specials(Load8(p + 8)));
    const unsigned mask = static_cast<unsigned>(low) | (static_cast<unsigned>(high) << 16);
    return mask == 0 ? 16 : static_cast<std::size_t>(__builtin_ctz(mask)) / 2;
}
#endif

// The units of p[0..n) before the first that specials marks, sixteen at a
// time; the last few by one more block that ends at n, overlapping units
// already looked at.
template <class Specials, class IsSpecial>
inline std::size_t Run(const char16_t* p, std::size_t n, Specials specials, IsSpecial isSpecial) {
    std::size_t i = 0;
#if XELT_TEXT_SSE2
    if (n >= 16) {
        for (; i + 16 <= n; i += 16) {
            const std::size_t k = FirstOf16(p + i, specials);
            if (k < 16) return i + k;
        }
        if (i == n) return n;
        const std::size_t k = FirstOf16(p + n - 16, specials);
        return k < 16 ? n - 16 + k : n;
    }
#else
    (void)specials;
#endif
    while (i < n && !isSpecial(p[i])) ++i;
    return i;
}

// The units before the first that ToNoPrivates looks at.
std::size_t WideRun(const char16_t* p, std::size_t n) {
#if XELT_TEXT_SSE2
    return Run(p, n, WideSpecials, IsWideSpecial);
#else
    return Run(p, n, nullptr, IsWideSpecial);
#endif
}

// The units before the first that the UTF-8 path looks at.
std::size_t Utf8Run(const char16_t* p, std::size_t n, bool keep) {
    const auto isSpecial = [keep](std::uint32_t u) { return IsUtf8Special(u, keep); };
#if XELT_TEXT_SSE2
    return Run(
        p, n, [keep](__m128i v) { return Utf8Specials(v, keep); }, isSpecial);
#else
    return Run(p, n, nullptr, isSpecial);
#endif
}

// ---- UTF-8 ----

// Never more than four bytes: past U+10FFFF the replacement character.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        const char bytes[] = {static_cast<char>(0xC0 | (c >> 6)),
                              static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 2);
    } else if (c < 0x10000) {
        const char bytes[] = {static_cast<char>(0xE0 | (c >> 12)),
                              static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                              static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 3);
    } else if (c <= 0x10FFFF) {
        const char bytes[] = {
            static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 4);
    } else {
        AppendUtf8(out, kReplacement);
    }
}

// Units without surrogates, markers or anything to resolve or substitute.
void AppendPlainUtf8(std::string& out, const char16_t* p, std::size_t n) {
    // Below this the encoder's own string costs more than it saves.
    constexpr std::size_t kLongRun = 64;
    if (n >= kLongRun) {
        out += Utf8FromUtf16(p, n, true);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) AppendUtf8(out, p[i]);
}

// ---- Font markers ----

// The font name of the markers met so far; null before the first.
class CurrentFont {
  public:
    const char16_t* Name() const { return m_known ? m_name.c_str() : nullptr; }

    // At a "<" at i: when a marker starts there, takes its name and moves i
    // past it (to n when it has no ">") and returns true.
    bool TakeMarker(const char16_t* text, std::size_t n, std::size_t& i) {
        if (i + 1 >= n || text[i + 1] != kMarkerSign) return false;
        const std::size_t start = i + 2;
        std::size_t close = start;
        while (close < n && text[close] != kMarkerClose) ++close;
        m_name.assign(text + start, close - start);
        m_known = true;
        i = close < n ? close + 1 : n;
        return true;
    }

  private:
    std::u16string m_name;
    bool m_known = false;
};

}  // namespace

const std::map<char32_t, char32_t>& NoPrivatesSubstitutions() {
    static const std::map<char32_t, char32_t> table = [] {
        std::map<char32_t, char32_t> made;
        for (const Substitution& s : kSubstitutions) made.emplace(s.from, s.to);
        return made;
    }();
    return table;
}

XELT_API std::u16string ToNoPrivates(const char16_t* text) {
    std::u16string out;
    if (text == nullptr) return out;
    const std::size_t n = xelt_StrLenW(text);
    std::size_t i = WideRun(text, n);
    if (i == n) return out.assign(text, n);
    out.reserve(n);
    out.append(text, i);
    CurrentFont font;
    while (i < n) {
        const char16_t u = text[i];
        if (u == kMarkerOpen) {
            if (!font.TakeMarker(text, n, i)) {
                out += u;
                ++i;
            }
        } else {
            const char32_t c = ResolveSymbolFontChar(u, font.Name());
            if (c < 0x10000) {
                out += static_cast<char16_t>(c);
            } else {
                char16_t high, low;
                UTF32ToUTF16Surrogate(c, high, low);
                out += high;
                out += low;
            }
            ++i;
        }
        const std::size_t run = WideRun(text + i, n - i);
        out.append(text + i, run);
        i += run;
    }
    return out;
}

std::string ToUTF8NoPrivates(const char16_t* text, bool keepCharacters) {
    if (text == nullptr) return {};
    const std::size_t n = xelt_StrLenW(text);
    std::size_t i = Utf8Run(text, n, keepCharacters);
    if (i == n) return Utf8FromUtf16(text, n, true);
    std::string out;
    out.reserve(n + n / 2);
    AppendPlainUtf8(out, text, i);
    CurrentFont font;
    while (i < n) {
        const char16_t u = text[i];
        if (u != kMarkerOpen || !font.TakeMarker(text, n, i)) {
            char32_t c;
            if (IsHighSurrogate(u)) {
                if (i + 1 == n) {
                    AppendUtf8(out, kReplacement);
                    break;
                }
                if (IsLowSurrogate(text[i + 1])) {
                    c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                        (text[i + 1] - 0xDC00);
                    i += 2;
                } else {
                    // Unpaired: the replacement character, and the next unit as usual.
                    c = kReplacement;
                    ++i;
                }
            } else {
                c = ResolveSymbolFontChar(u, font.Name());
                ++i;
            }
            AppendUtf8(out, keepCharacters ? c : Substitute(c));
        }
        const std::size_t run = Utf8Run(text + i, n - i, keepCharacters);
        AppendPlainUtf8(out, text + i, run);
        i += run;
    }
    return out;
}

XELT_API std::string ToMBCSNoPrivates(const char16_t* text, unsigned int codePage,
                                      bool keepCharacters, char defaultChar) {
    if (codePage == kUtf8CodePage) return ToUTF8NoPrivates(text, keepCharacters);
    return ToMBCS(text, codePage, defaultChar);
}

XELT_API std::string ToMBCSNoPrivates(const std::u16string& text, unsigned int codePage,
                                      bool keepCharacters, char defaultChar) {
    return ToMBCSNoPrivates(text.c_str(), codePage, keepCharacters, defaultChar);
}

}  // namespace torvid::pal
