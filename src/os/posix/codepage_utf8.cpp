// The code-page service's UTF-8 engines: the system's encoder and a fast decoder.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#if defined(__x86_64__)
#include <tmmintrin.h>
#endif
#endif

#include "os/posix/codepage_engines.h"
#include "os/utf8.h"

namespace os::detail {

namespace {

using std::size_t;
using std::uint16_t;
using std::uint32_t;
using std::uint64_t;
using std::uint8_t;

uint64_t Load64(const void* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// UTF-16 to UTF-8 as the system writes it: a lone surrogate becomes U+FFFD.
template <bool kWrite>
size_t Utf16ToUtf8(const char16_t* s, const char16_t* end, uint8_t* out, size_t cap) {
    size_t k = 0;
    while (s < end) {
        // ASCII, four units at a time.
        while (end - s >= 4 && (!kWrite || cap - k >= 4) &&
               (Load64(s) & 0xFF80FF80FF80FF80u) == 0) {
            if (kWrite) {
                out[k] = static_cast<uint8_t>(s[0]);
                out[k + 1] = static_cast<uint8_t>(s[1]);
                out[k + 2] = static_cast<uint8_t>(s[2]);
                out[k + 3] = static_cast<uint8_t>(s[3]);
            }
            s += 4;
            k += 4;
        }
        if (s == end) break;
        uint32_t c = *s++;
        size_t len;
        if (c < 0x80) {
            len = 1;
        } else if (c < 0x800) {
            len = 2;
        } else if (!utf::IsSurrogate(c)) {
            len = 3;
        } else if (utf::IsHighSurrogate(c) && s < end && utf::IsLowSurrogate(*s)) {
            c = 0x10000 + ((c - 0xD800) << 10) + (*s++ - 0xDC00);
            len = 4;
        } else {
            c = 0xFFFD;
            len = 3;
        }
        if (kWrite) {
            if (cap - k < len) return kFailed;
            uint8_t* o = out + k;
            switch (len) {
                case 1:
                    o[0] = static_cast<uint8_t>(c);
                    break;
                case 2:
                    o[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
                    o[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
                    break;
                case 3:
                    o[0] = static_cast<uint8_t>(0xE0 | (c >> 12));
                    o[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
                    o[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
                    break;
                default:
                    o[0] = static_cast<uint8_t>(0xF0 | (c >> 18));
                    o[1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
                    o[2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
                    o[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
                    break;
            }
        }
        k += len;
    }
    return k;
}

// Second bytes a lead byte allows, as bits: for E0..EF bit (t1 >> 5), so E0
// takes A0..BF and ED 80..9F (no surrogates); for F0..F4 bit (t1 >> 4), so F0
// takes 90..BF (no overlongs) and F4 80..8F (nothing above U+10FFFF).
constexpr uint8_t kLead3Trail1[16] = {0x20, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30,
                                      0x30, 0x30, 0x30, 0x30, 0x30, 0x10, 0x30, 0x30};
constexpr uint16_t kLead4Trail1[5] = {0x0E00, 0x0F00, 0x0F00, 0x0F00, 0x0100};

bool IsTrail(uint8_t b) { return (b & 0xC0) == 0x80; }

// The number of ASCII bytes that start p[0..16).
size_t AsciiPrefix16(const uint8_t* p) {
#ifdef __SSE2__
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
    return mask ? static_cast<size_t>(std::countr_zero(mask)) : 16;
#else
    size_t n = 0;
    while (n < 16 && p[n] < 0x80) ++n;
    return n;
#endif
}

// True when the 64 bytes at p are all ASCII.
bool Ascii64(const uint8_t* p) {
    uint64_t any = 0;
    for (int i = 0; i < 64; i += 8) any |= Load64(p + i);
    return (any & 0x8080808080808080u) == 0;
}

// Widens n ASCII bytes (n <= 16) to units.
void WidenAscii(const uint8_t* p, size_t n, char16_t* out) {
#ifdef __SSE2__
    if (n == 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, zero));
        return;
    }
    if (n >= 8) {
        __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_unpacklo_epi8(v, _mm_setzero_si128()));
        p += 8;
        out += 8;
        n -= 8;
    }
#endif
    for (size_t i = 0; i < n; ++i) out[i] = p[i];
}

// One character at p, reading only below end: its code point (U+FFFD for an
// ill-formed subsequence) and how many bytes it takes.
struct Utf8Char {
    uint32_t c;
    size_t length;
};

inline Utf8Char ReadUtf8(const uint8_t* p, const uint8_t* end) {
    uint8_t b = p[0];
    size_t left = static_cast<size_t>(end - p);
    if (b < 0x80) return {b, 1};
    if (b < 0xE0) {
        if (b >= 0xC2 && left > 1 && IsTrail(p[1])) return {((b & 0x1Fu) << 6) | (p[1] & 0x3Fu), 2};
        return {0xFFFD, 1};
    }
    if (b < 0xF0) {
        if (left < 2 || !((kLead3Trail1[b & 0xF] >> (p[1] >> 5)) & 1)) return {0xFFFD, 1};
        if (left < 3 || !IsTrail(p[2])) return {0xFFFD, 2};
        return {((b & 0xFu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu), 3};
    }
    if (b > 0xF4 || left < 2 || !((kLead4Trail1[b - 0xF0] >> (p[1] >> 4)) & 1)) return {0xFFFD, 1};
    if (left < 3 || !IsTrail(p[2])) return {0xFFFD, 2};
    if (left < 4 || !IsTrail(p[3])) return {0xFFFD, 3};
    return {((b & 0x7u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu),
            4};
}

#ifdef __SSE2__
// Bits set in a 16-bit mask; std::popcount would call libgcc without -mpopcnt.
constexpr auto kPopcount8 = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 1; i < 256; ++i)
        t[static_cast<size_t>(i)] = static_cast<uint8_t>((i & 1) + t[static_cast<size_t>(i >> 1)]);
    return t;
}();

size_t Popcount16(unsigned m) { return kPopcount8[m & 0xFF] + kPopcount8[(m >> 8) & 0xFF]; }

// Copies n units (n <= 16) with fixed-size moves that may overlap but stay inside [out, out + n).
void CopyUnits(const uint16_t* from, size_t n, char16_t* out) {
    auto move = [&](size_t at, size_t size) { std::memcpy(out + at, from + at, size * 2); };
    if (n >= 8) {
        move(0, 8);
        move(n - 8, 8);
    } else if (n >= 4) {
        move(0, 4);
        move(n - 4, 4);
    } else if (n >= 2) {
        move(0, 2);
        move(n - 2, 2);
    } else if (n == 1) {
        move(0, 1);
    }
}

// A window of sixteen bytes of ASCII and two-byte characters (Latin, Greek,
// Cyrillic, Hebrew, Arabic ...). Windows never shift: a character whose lead
// byte ends one is completed by the next one's first byte (carry). Gives a bit
// per byte that starts a character; false when the window is all ASCII (the
// ASCII path is faster) or holds anything else.
[[gnu::always_inline]] inline bool CheckAlphabetic(__m128i v, unsigned carryIn, unsigned& starts,
                                                   unsigned& carryOut) {
    auto mask = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); };
    auto below = [&](int b) {
        return mask(_mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(b))));
    };
    unsigned high = mask(v);
    if (high == 0) return false;
    unsigned trail = below(-64);                                    // 80..BF
    unsigned other = (high & ~below(-32)) | (below(-62) & ~trail);  // E0..FF, C0, C1
    unsigned lead = high & ~trail;
    if (other || trail != (((lead << 1) | carryIn) & 0xFFFF)) return false;
    starts = ~trail & 0xFFFF;
    carryOut = lead >> 15;
    return true;
}

// The unit each byte of a checked window would start; next holds the bytes one further on.
[[gnu::always_inline]] inline void AlphabeticUnits(__m128i v, __m128i next, uint16_t units[16]) {
    __m128i zero = _mm_setzero_si128();
    auto half = [&](__m128i b, __m128i t, uint16_t* to) {
        __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b, _mm_set1_epi16(0x1F)), 6),
                                   _mm_and_si128(t, _mm_set1_epi16(0x3F)));
        __m128i isLead = _mm_cmpgt_epi16(b, _mm_set1_epi16(0xBF));
        __m128i u = _mm_or_si128(_mm_and_si128(isLead, two), _mm_andnot_si128(isLead, b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), u);
    };
    half(_mm_unpacklo_epi8(v, zero), _mm_unpacklo_epi8(next, zero), units);
    half(_mm_unpackhi_epi8(v, zero), _mm_unpackhi_epi8(next, zero), units + 8);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define XELT_UTF8_SSSE3 1
// For an 8-bit mask of 16-bit lanes to keep, the byte shuffle that moves them to the front.
alignas(16) constexpr auto kCompress8 = [] {
    std::array<std::array<uint8_t, 16>, 256> t{};
    for (int m = 0; m < 256; ++m) {
        int j = 0;
        for (int lane = 0; lane < 8; ++lane) {
            if (!((m >> lane) & 1)) continue;
            t[m][2 * j] = static_cast<uint8_t>(2 * lane);
            t[m][2 * j + 1] = static_cast<uint8_t>(2 * lane + 1);
            ++j;
        }
        for (int b = 2 * j; b < 16; ++b) t[m][b] = 0x80;
    }
    return t;
}();

bool HasSsse3() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}

// Windows of ASCII and two-byte characters with their units packed by
// shuffles instead of a loop over the stretches between trail bytes, so mixed
// Latin text runs without a mispredicted branch per accented letter. Leaves
// at least 32 bytes to the caller, so the up to 8 units each store writes
// past its own are always overwritten by what follows. Stops after four ASCII
// windows in a row (the ASCII path is faster) and at anything else; advances p
// and keeps carry as the SSE2 loop does.
__attribute__((target("ssse3"))) size_t AlphabeticWindowsSsse3(const uint8_t*& pp,
                                                               const uint8_t* limit, char16_t* out,
                                                               unsigned& carry) {
    const uint8_t* p = pp;
    size_t k = 0;
    int asciiRun = 0;
    const __m128i zero = _mm_setzero_si128();
    auto load = [](const uint8_t* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    };
    while (limit - p >= 48) {
        const __m128i v = load(p);
        // CheckAlphabetic's test, but an ASCII window passes too: whether a
        // window is ASCII is as random as the accents, so it takes no branch.
        auto mask = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); };
        auto below = [&](int b) {
            return mask(_mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(b))));
        };
        const unsigned high = mask(v);
        const unsigned trail = below(-64);                                    // 80..BF
        const unsigned other = (high & ~below(-32)) | (below(-62) & ~trail);  // E0..FF, C0, C1
        const unsigned lead = high & ~trail;
        if (other || trail != (((lead << 1) | carry) & 0xFFFF)) break;
        asciiRun = high == 0 ? asciiRun + 1 : 0;
        if (asciiRun > 16) break;
        const unsigned starts = ~trail & 0xFFFF;
        const unsigned carryOut = lead >> 15;
        const __m128i next = load(p + 1);
        auto half = [&](__m128i b, __m128i t) {
            __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b, _mm_set1_epi16(0x1F)), 6),
                                       _mm_and_si128(t, _mm_set1_epi16(0x3F)));
            __m128i isLead = _mm_cmpgt_epi16(b, _mm_set1_epi16(0xBF));
            return _mm_or_si128(_mm_and_si128(isLead, two), _mm_andnot_si128(isLead, b));
        };
        const unsigned m0 = starts & 0xFF, m1 = starts >> 8;
        __m128i lo = half(_mm_unpacklo_epi8(v, zero), _mm_unpacklo_epi8(next, zero));
        __m128i hi = half(_mm_unpackhi_epi8(v, zero), _mm_unpackhi_epi8(next, zero));
        lo = _mm_shuffle_epi8(
            lo, _mm_load_si128(reinterpret_cast<const __m128i*>(kCompress8[m0].data())));
        hi = _mm_shuffle_epi8(
            hi, _mm_load_si128(reinterpret_cast<const __m128i*>(kCompress8[m1].data())));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), lo);
        k += kPopcount8[m0];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), hi);
        k += kPopcount8[m1];
        p += 16;
        carry = carryOut;
    }
    pp = p;
    return k;
}
#endif

// Fifteen bytes of five three-byte characters, the usual run in Chinese and
// Japanese text: counted, and their units written with kWrite. False for
// anything else, E0 and ED leads included (they need the finer checks).
template <bool kWrite>
[[gnu::always_inline]] inline bool ThreeByteBlock(const uint8_t* p, char16_t* out) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i pattern =
        _mm_setr_epi8('\xF0', '\xC0', '\xC0', '\xF0', '\xC0', '\xC0', '\xF0', '\xC0', '\xC0',
                      '\xF0', '\xC0', '\xC0', '\xF0', '\xC0', '\xC0', 0);
    const __m128i expected =
        _mm_setr_epi8('\xE0', '\x80', '\x80', '\xE0', '\x80', '\x80', '\xE0', '\x80', '\x80',
                      '\xE0', '\x80', '\x80', '\xE0', '\x80', '\x80', 0);
    __m128i shape = _mm_cmpeq_epi8(_mm_and_si128(v, pattern), expected);
    __m128i special = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\xE0')),
                                   _mm_cmpeq_epi8(v, _mm_set1_epi8('\xED')));
    if (_mm_movemask_epi8(shape) != 0xFFFF || (_mm_movemask_epi8(special) & 0x1249)) return false;
    if (kWrite) {
        __m128i zero = _mm_setzero_si128();
        auto three = [&](__m128i b, __m128i t1, __m128i t2) {
            __m128i six = _mm_set1_epi16(0x3F);
            return _mm_or_si128(
                _mm_or_si128(_mm_slli_epi16(b, 12), _mm_slli_epi16(_mm_and_si128(t1, six), 6)),
                _mm_and_si128(t2, six));
        };
        __m128i next1 = _mm_srli_si128(v, 1);
        __m128i next2 = _mm_srli_si128(v, 2);
        __m128i lo = three(_mm_unpacklo_epi8(v, zero), _mm_unpacklo_epi8(next1, zero),
                           _mm_unpacklo_epi8(next2, zero));
        __m128i hi = three(_mm_unpackhi_epi8(v, zero), _mm_unpackhi_epi8(next1, zero),
                           _mm_unpackhi_epi8(next2, zero));
        out[0] = static_cast<char16_t>(_mm_extract_epi16(lo, 0));
        out[1] = static_cast<char16_t>(_mm_extract_epi16(lo, 3));
        out[2] = static_cast<char16_t>(_mm_extract_epi16(lo, 6));
        out[3] = static_cast<char16_t>(_mm_extract_epi16(hi, 1));
        out[4] = static_cast<char16_t>(_mm_extract_epi16(hi, 4));
    }
    return true;
}

// Sixteen bytes of four four-byte characters (emoji, historic scripts, rare
// CJK): counted, and their eight units written with kWrite. False for
// anything else.
template <bool kWrite>
[[gnu::always_inline]] inline bool FourByteBlock(const uint8_t* p, char16_t* out) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i shape = _mm_cmpeq_epi32(_mm_and_si128(v, _mm_set1_epi32(static_cast<int>(0xC0C0C0F8))),
                                    _mm_set1_epi32(static_cast<int>(0x808080F0)));
    if (_mm_movemask_epi8(shape) != 0xFFFF) return false;
    // Each little-endian lane holds one character, its lead byte lowest.
    auto bits = [&](int mask, int shift) {
        __m128i m = _mm_and_si128(v, _mm_set1_epi32(mask));
        return shift >= 0 ? _mm_slli_epi32(m, shift) : _mm_srli_epi32(m, -shift);
    };
    __m128i c = _mm_or_si128(_mm_or_si128(bits(0x07, 18), bits(0x3F00, 4)),
                             _mm_or_si128(bits(0x3F0000, -10), bits(0x3F000000, -24)));
    // No overlongs, nothing above U+10FFFF.
    __m128i bad = _mm_or_si128(_mm_cmplt_epi32(c, _mm_set1_epi32(0x10000)),
                               _mm_cmpgt_epi32(c, _mm_set1_epi32(0x10FFFF)));
    if (_mm_movemask_epi8(bad)) return false;
    if (kWrite) {
        __m128i high = _mm_add_epi32(_mm_srli_epi32(c, 10), _mm_set1_epi32(0xD7C0));
        __m128i low = _mm_or_si128(_mm_and_si128(c, _mm_set1_epi32(0x3FF)), _mm_set1_epi32(0xDC00));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_or_si128(high, _mm_slli_epi32(low, 16)));
    }
    return true;
}
#endif

// Four bytes with p[0] in the low byte.
uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}

// Decodes the bytes [p, limit) with no output check: no character makes more
// units than it has bytes, so the caller bounds limit - p by the room left.
// Stops when fewer than 4 bytes are left (a character might reach beyond
// limit), and advances p. Without kWrite it only counts. Runs of one script
// take the block paths; other characters are tested four bytes at once, and
// what is ill-formed goes to ReadUtf8.
template <bool kWrite>
size_t DecodeUtf8Run(const uint8_t*& pp, const uint8_t* limit, char16_t* out) {
    const uint8_t* p = pp;
    size_t k = 0;
    auto put = [&](uint32_t unit) {
        if (kWrite) out[k] = static_cast<char16_t>(unit);
        ++k;
    };
    // ASCII or C2..DF with a trail byte: one unit, without a branch per kind.
    auto oneOrTwo = [&](uint32_t w) {
        uint32_t ascii = (w & 0x80) == 0;
        uint32_t two = (w & 0xC0E0) == 0x80C0 && (w & 0x1E) != 0;
        if (!(ascii | two)) return false;
        put(ascii ? (w & 0x7F) : ((w & 0x1F) << 6) | ((w >> 8) & 0x3F));
        p += 1 + two;
        return true;
    };
    auto three = [&](uint32_t w) {
        if ((w & 0xC0C0F0) != 0x8080E0) return false;
        uint32_t c = ((w & 0x0F) << 12) | ((w & 0x3F00) >> 2) | ((w >> 16) & 0x3F);
        if (c < 0x800 || (c & 0xF800) == 0xD800) return false;
        put(c);
        p += 3;
        return true;
    };
    auto four = [&](uint32_t w) {
        if ((w & 0xC0C0C0F8) != 0x808080F0) return false;
        uint32_t c =
            ((w & 0x07) << 18) | ((w & 0x3F00) << 4) | ((w >> 10) & 0xFC0) | ((w >> 24) & 0x3F);
        if (c - 0x10000 >= 0x100000) return false;
        put(0xD7C0 + (c >> 10));
        put(0xDC00 | (c & 0x3FF));
        p += 4;
        return true;
    };
    // Each kind of character loops on itself, since texts come in runs of one script.
    while (limit - p >= 4) {
        uint32_t w = Load32(p);
        if ((w & 0x80) == 0 && limit - p >= 16) {
            while (limit - p >= 64 && Ascii64(p)) {
                if (kWrite)
                    for (int i = 0; i < 64; i += 16) WidenAscii(p + i, 16, out + k + i);
                p += 64;
                k += 64;
            }
            if (limit - p < 16) continue;
            size_t n = AsciiPrefix16(p);
            if (kWrite) WidenAscii(p, n, out + k);
            p += n;
            k += n;
            continue;
        }
#ifdef __SSE2__
        auto load = [](const uint8_t* at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        };
        unsigned starts, carry = 0, carryOut;
        bool windows = false;
#ifdef XELT_UTF8_SSSE3
        if constexpr (kWrite) {
            if (limit - p >= 48 && HasSsse3()) {
                const uint8_t* from = p;
                k += AlphabeticWindowsSsse3(p, limit, out + k, carry);
                windows = p != from;
            }
        }
#endif
        while (limit - p >= 17 && CheckAlphabetic(load(p), carry, starts, carryOut)) {
            windows = true;
            if (!kWrite) {
                k += Popcount16(starts);
            } else {
                uint16_t units[16];
                AlphabeticUnits(load(p), load(p + 1), units);
                if (Popcount16(starts) >= 14) {
                    // Few trail bytes, as in most Latin texts: copy the stretches between.
                    while (starts) {
                        int at = std::countr_zero(starts);
                        int n = std::countr_one(starts >> at);
                        CopyUnits(units + at, static_cast<size_t>(n), out + k);
                        k += static_cast<size_t>(n);
                        starts &= ~(((1u << n) - 1) << at);
                    }
                } else {
                    for (; starts; starts &= starts - 1) out[k++] = units[std::countr_zero(starts)];
                }
            }
            p += 16;
            carry = carryOut;
        }
        if (carry) {
            // The last window's final character took this byte unchecked.
            if (IsTrail(*p)) {
                ++p;
            } else {
                --p;
                --k;
            }
        }
        if (windows) continue;
#endif
        if (oneOrTwo(w)) continue;
        if (three(w)) {
            for (;;) {
#ifdef __SSE2__
                while (limit - p >= 16 && ThreeByteBlock<kWrite>(p, kWrite ? out + k : nullptr)) {
                    p += 15;
                    k += 5;
                }
#endif
                if (limit - p < 4) break;
                const uint32_t next = Load32(p);
                if (three(next)) continue;
                // A blank or a stop between words of three-byte text stays in this loop.
                if ((next & 0x80) != 0 || ((next >> 8) & 0xF0) != 0xE0) break;
                put(next & 0x7F);
                ++p;
            }
        } else if (four(w)) {
            do {
#ifdef __SSE2__
                while (limit - p >= 16 && FourByteBlock<kWrite>(p, kWrite ? out + k : nullptr)) {
                    p += 16;
                    k += 8;
                }
#endif
            } while (limit - p >= 4 && four(Load32(p)));
        } else {
            Utf8Char ch = ReadUtf8(p, limit);
            p += ch.length;
            if (ch.length == 4) {
                put(0xD7C0 + (ch.c >> 10));
                put(0xDC00 | (ch.c & 0x3FF));
            } else {
                put(ch.c);
            }
        }
    }
    pp = p;
    return k;
}

// UTF-8 to UTF-16, one U+FFFD per maximal ill-formed subsequence (Unicode's
// recommended practice). Without kWrite it only counts.
template <bool kWrite>
size_t Utf8ToUtf16(const uint8_t* p, const uint8_t* end, char16_t* out, size_t cap) {
    size_t k = 0;
    // Unchecked runs as long as their room can be proven, then a checked tail.
    for (;;) {
        size_t run = static_cast<size_t>(end - p);
        if (kWrite && cap - k < run) run = cap - k;
        if (run < 16) break;
        k += DecodeUtf8Run<kWrite>(p, p + run, kWrite ? out + k : nullptr);
    }
    while (p < end) {
        Utf8Char ch = ReadUtf8(p, end);
        p += ch.length;
        size_t units = ch.length == 4 ? 2 : 1;
        if (kWrite) {
            if (cap - k < units) return kFailed;
            if (units == 2) {
                out[k] = static_cast<char16_t>(0xD7C0 + (ch.c >> 10));
                out[k + 1] = static_cast<char16_t>(0xDC00 | (ch.c & 0x3FF));
            } else {
                out[k] = static_cast<char16_t>(ch.c);
            }
        }
        k += units;
    }
    return k;
}

}  // namespace

size_t EncodeUtf8(const char16_t* text, size_t n, char* out, size_t cap) {
    if (!out) return Utf16ToUtf8<false>(text, text + n, nullptr, 0);
    return Utf16ToUtf8<true>(text, text + n, reinterpret_cast<uint8_t*>(out), cap);
}

size_t DecodeUtf8(const char* bytes, size_t n, char16_t* out, size_t cap) {
    auto p = reinterpret_cast<const uint8_t*>(bytes);
    if (!out) return Utf8ToUtf16<false>(p, p + n, nullptr, 0);
    return Utf8ToUtf16<true>(p, p + n, out, cap);
}

}  // namespace os::detail
