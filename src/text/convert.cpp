// Conversions between UTF-16, UTF-8, UTF-32 and the bytes of Windows code pages.
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define XELT_TEXT_SSSE3 1
#else
#define XELT_TEXT_SSSE3 0
#endif

#include "os/codepage.h"
#include "text/convert_internal.h"
#include "xelt/text.h"
#include "xelt/xelt.h"

namespace torvid::pal {

namespace {

constexpr unsigned int kOemCodePage = 1;
constexpr unsigned int kMacCodePage = 2;
constexpr unsigned int kUtf16LeCodePage = 1200;
constexpr unsigned int kUtf16BeCodePage = 1201;
constexpr unsigned int kUtf32LeCodePage = 12000;
constexpr unsigned int kUtf32BeCodePage = 12001;
constexpr unsigned int kUsAsciiCodePage = 20127;
constexpr unsigned int kUtf7CodePage = 65000;
constexpr unsigned int kUtf8CodePage = 65001;

inline bool IsHighSurrogate(std::uint32_t u) { return u - 0xD800 < 0x400; }
inline bool IsLowSurrogate(std::uint32_t u) { return u - 0xDC00 < 0x400; }

inline char32_t JoinSurrogates(std::uint32_t high, std::uint32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// Appends one code point as UTF-16. From 0x10000 on the two units are taken
// modulo 0x10000, so values beyond U+10FFFF still give two units.
inline void AppendUtf16(char32_t c, std::u16string& out) {
    if (c >= 0x10000) {
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        out += static_cast<char16_t>(c);
    }
}

// ---- UTF-8 ----
//
// The encoder writes through a pointer into a string sized in advance, in
// whole words: it stores more bytes than a code point or a word of units
// needs and advances by the bytes that count, leaving the rest to be
// overwritten. Every store stays within three bytes per unit consumed plus
// one, so k units always fit in 3k + 1 bytes.
//
// Runs of one kind of text go word by word: ASCII eight units at a time, and
// units below 0x800, three-byte units and surrogate pairs four at a time. Each
// run ends at the first unit of another kind, so that mixed text costs one
// mispredicted branch per change rather than per unit. Where SSSE3 is there,
// eight units below 0x800 of any mix go in one shuffle, which keeps Latin and
// Cyrillic text off that branch altogether.

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// A 16-bit value times kLanes is that value in each of a word's four units.
constexpr std::uint64_t kLanes = 0x0001000100010001;
constexpr std::uint64_t kAbove7F = 0xFF80 * kLanes;
constexpr std::uint64_t kLow7 = 0x007F * kLanes;
constexpr std::uint64_t kBit7 = 0x0080 * kLanes;
constexpr std::uint64_t kBit15 = 0x8000 * kLanes;

struct Cursor {
    const char16_t* in;
    char* out;
};

inline std::uint64_t Load4(const char16_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

inline void Store8(char* o, std::uint64_t v) { std::memcpy(o, &v, 8); }

// Stores v's bytes from its lowest on: the byte order of the UTF-8 sequence.
inline void Store2(char* o, std::uint32_t v) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(v),
                                    static_cast<unsigned char>(v >> 8)};
    std::memcpy(o, bytes, 2);
}

inline void Store4(char* o, std::uint32_t v) {
    if constexpr (!kLittleEndian)
        v = (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
    std::memcpy(o, &v, 4);
}

// 1..0x7FF, without a branch between one and two bytes.
inline char* Put12(char* o, std::uint32_t u) {
    const std::uint32_t isTwo = 0u - static_cast<std::uint32_t>(u >= 0x80);
    const std::uint32_t two = (0xC0 | (u >> 6)) | ((0x80 | (u & 0x3F)) << 8);
    Store2(o, u ^ ((u ^ two) & isTwo));
    return o + 1 + (isTwo & 1);
}

// 0x800..0xFFFF, surrogate values included.
inline char* Put3(char* o, std::uint32_t u) {
    Store4(o, (0xE0 | (u >> 12)) | ((0x80 | ((u >> 6) & 0x3F)) << 8) | ((0x80 | (u & 0x3F)) << 16));
    return o + 3;
}

inline char* PutPair(char* o, std::uint32_t high, std::uint32_t low) {
    const std::uint32_t c = JoinSurrogates(high, low);
    Store4(o, (0xF0 | (c >> 18)) | ((0x80 | ((c >> 12) & 0x3F)) << 8) |
                  ((0x80 | ((c >> 6) & 0x3F)) << 16) | ((0x80 | (c & 0x3F)) << 24));
    return o + 4;
}

inline bool IsThreeByte(std::uint32_t u) { return u - 0x800 < 0xD000 || u >= 0xE000; }

// One code point, any kind; false, consuming nothing, at a 0 unit. A high
// surrogate at stop - 1 reads the unit at stop.
inline bool Step(Cursor& c) {
    const std::uint32_t u = *c.in;
    if (u - 1 < 0x7FF) {
        c.out = Put12(c.out, u);
        ++c.in;
    } else if (u - 1 < 0xD7FF) {
        c.out = Put3(c.out, u);
        ++c.in;
    } else if (u == 0) {
        return false;
    } else if (IsHighSurrogate(u) && IsLowSurrogate(c.in[1])) {
        c.out = PutPair(c.out, u, c.in[1]);
        c.in += 2;
    } else {
        c.out = Put3(c.out, u);  // U+E000..U+FFFF, or an unpaired surrogate
        ++c.in;
    }
    return true;
}

// ---- Word-at-a-time runs (little-endian words) ----

// Per unit: non-zero unless the unit is in 1..0x7F. The masks keep every sum
// inside its unit.
inline std::uint64_t NotAscii(std::uint64_t w) {
    const std::uint64_t nonZero = ((w & kLow7) + kLow7) & kBit7;
    return (w & kAbove7F) | (~nonZero & kBit7);
}

// The units of a word as four bytes, first unit lowest; exact for ASCII units.
inline std::uint64_t Pack4(std::uint64_t w) {
    w |= w >> 8;
    return (w & 0xFFFF) | ((w >> 16) & 0xFFFF0000);
}

// Bit 15 of each unit that is in 1..0x7FF.
inline std::uint64_t Below800(std::uint64_t w) {
    const std::uint64_t highZero =
        ~(((w >> 11) & (0x1F * kLanes)) + 0x1F * kLanes) & (0x20 * kLanes);
    const std::uint64_t nonZero = ((w & (0x7FF * kLanes)) + 0x7FF * kLanes) & (0x800 * kLanes);
    return (highZero << 10) & (nonZero << 4);
}

// Bit 15 of each unit that takes three bytes and is no surrogate.
inline std::uint64_t ThreeByte(std::uint64_t w) {
    const std::uint64_t top = (w >> 11) & (0x1F * kLanes);  // 0: below 0x800, 0x1B: a surrogate
    const std::uint64_t notSurrogate = top ^ (0x1B * kLanes);
    return ((top + 0x1F * kLanes) & (notSurrogate + 0x1F * kLanes) & (0x20 * kLanes)) << 10;
}

// The units before the first whose bit 15 is clear.
inline int LeadingUnits(std::uint64_t bits15) { return std::countr_zero(~bits15 & kBit15) >> 4; }

// ASCII eight units at a time, up to the first other unit or fewer than eight left.
inline void AsciiRun(Cursor& c, const char16_t* stop) {
    while (stop - c.in >= 8) {
        const std::uint64_t a = Load4(c.in), b = Load4(c.in + 4);
        Store8(c.out, Pack4(a) | (Pack4(b) << 32));
        if (((a | b) & kAbove7F) == 0 && ((a + kLow7) & (b + kLow7) & kBit7) == kBit7) {
            c.in += 8;
            c.out += 8;
            continue;
        }
        const int inA = std::countr_zero(NotAscii(a)) >> 4;  // 4 when a is all ASCII
        const int ascii = inA + ((std::countr_zero(NotAscii(b)) >> 4) & -(inA == 4));
        c.in += ascii;
        c.out += ascii;
        return;
    }
}

// Units in 1..0x7FF four at a time, mixing one and two bytes without a branch;
// ends at a word holding anything else, or one of ASCII only.
inline void TwoByteRun(Cursor& c, const char16_t* stop) {
    while (stop - c.in >= 4) {
        const std::uint64_t w = Load4(c.in);
        if (Below800(w) != kBit15 || (w & kAbove7F) == 0) return;
        const std::uint64_t two =
            ((w >> 6) & (0x1F * kLanes)) | ((w & (0x3F * kLanes)) << 8) | (0x80C0 * kLanes);
        const std::uint64_t isTwo = (((w & (0x780 * kLanes)) + 0x7F80 * kLanes) >> 15) & kLanes;
        const std::uint64_t units = w ^ ((w ^ two) & (isTwo * 0xFFFF));
        char* o = c.out;
        for (int i = 0; i < 4; ++i) {
            Store2(o, static_cast<std::uint32_t>(units >> (16 * i)));
            o += 1 + ((isTwo >> (16 * i)) & 1);
        }
        c.out = o;
        c.in += 4;
    }
}

// A run of three-byte units or of pairs meets another unit: a unit below
// 0x800 (a space between words) is written and the run goes on when one of
// its own kind follows; anything else ends the run. kind is IsThreeByte or
// IsHighSurrogate.
template <bool (*kind)(std::uint32_t)>
inline bool Bridge(Cursor& c) {
    if constexpr (kind == IsHighSurrogate) {
        if (IsHighSurrogate(c.in[0]) && IsLowSurrogate(c.in[1])) {
            c.out = PutPair(c.out, c.in[0], c.in[1]);
            c.in += 2;
        }
    }
    const std::uint32_t u = *c.in;
    if (u - 1 >= 0x7FF) return false;
    c.out = Put12(c.out, u);
    ++c.in;
    return kind(*c.in);
}

// Three-byte units four at a time.
inline void ThreeByteRun(Cursor& c, const char16_t* stop) {
    while (stop - c.in >= 5) {
        const std::uint64_t w = Load4(c.in);
        const std::uint64_t lead = ((w >> 12) & (0xF * kLanes)) | (0xE0 * kLanes);
        const std::uint64_t middle = ((w >> 6) & (0x3F * kLanes)) | (0x80 * kLanes);
        const std::uint64_t last = (w & (0x3F * kLanes)) | (0x80 * kLanes);
        const std::uint64_t firstTwo = lead | (middle << 8);
        for (int i = 0; i < 4; ++i) {
            Store2(c.out + 3 * i, static_cast<std::uint32_t>(firstTwo >> (16 * i)));
            c.out[3 * i + 2] = static_cast<char>(last >> (16 * i));
        }
        const std::uint64_t three = ThreeByte(w);
        if (three == kBit15) {
            c.in += 4;
            c.out += 12;
            continue;
        }
        const int n = LeadingUnits(three);
        c.in += n;
        c.out += 3 * n;
        if (!Bridge<IsThreeByte>(c)) return;
    }
}

// Surrogate pairs two at a time.
inline void PairRun(Cursor& c, const char16_t* stop) {
    while (stop - c.in >= 5) {
        const std::uint64_t w = Load4(c.in);
        if ((w & (0xFC00 * kLanes)) == 0xDC00D800DC00D800) {
            // Per pair, in a 32-bit half: the code point is (high10 + 0x40) << 10 | low10.
            const std::uint64_t high = (w & 0x000003FF000003FF) + 0x0000004000000040;
            const std::uint64_t low = (w >> 16) & 0x000003FF000003FF;
            Store8(c.out, ((high >> 8) & 0x0000000700000007) | ((high << 6) & 0x00003F0000003F00) |
                              ((high << 20) & 0x0030000000300000) |
                              ((low << 10) & 0x000F0000000F0000) |
                              ((low << 24) & 0x3F0000003F000000) | 0x808080F0808080F0);
            c.in += 4;
            c.out += 8;
            continue;
        }
        if (!Bridge<IsHighSurrogate>(c)) return;
    }
}

#if XELT_TEXT_SSSE3
struct ShuffleRow {
    alignas(16) unsigned char index[16];
    unsigned char length;
};

// For each set of two-byte units among eight (bit i: unit i), the bytes of
// the eight units' 16-bit forms to keep, and how many.
constexpr std::array<ShuffleRow, 256> MakeShuffles() {
    std::array<ShuffleRow, 256> rows{};
    for (int twos = 0; twos < 256; ++twos) {
        int n = 0;
        for (int unit = 0; unit < 8; ++unit) {
            rows[twos].index[n++] = static_cast<unsigned char>(2 * unit);
            if (twos & (1 << unit))
                rows[twos].index[n++] = static_cast<unsigned char>(2 * unit + 1);
        }
        rows[twos].length = static_cast<unsigned char>(n);
        for (; n < 16; ++n) rows[twos].index[n] = 0x80;
    }
    return rows;
}
constexpr std::array<ShuffleRow, 256> kShuffles = MakeShuffles();

// Units in 1..0x7FF eight at a time, ASCII or not; at a word holding anything
// else, writes the units before it and ends.
__attribute__((target("ssse3"))) inline void SmallRunSsse3(Cursor& c, const char16_t* stop) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i all = _mm_set1_epi16(-1);
    while (stop - c.in >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.in));
        const __m128i small = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(-0x800)), zero);
        const __m128i bad = _mm_or_si128(_mm_cmpeq_epi16(v, zero), _mm_xor_si128(small, all));
        const __m128i isTwo = _mm_cmpgt_epi16(v, _mm_set1_epi16(0x7F));
        const __m128i two = _mm_or_si128(
            _mm_or_si128(_mm_srli_epi16(v, 6), _mm_set1_epi16(0xC0)),
            _mm_slli_epi16(
                _mm_or_si128(_mm_and_si128(v, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80)), 8));
        const __m128i units = _mm_or_si128(_mm_and_si128(isTwo, two), _mm_andnot_si128(isTwo, v));
        const int twos = _mm_movemask_epi8(_mm_packs_epi16(isTwo, zero));
        const ShuffleRow& row = kShuffles[static_cast<unsigned>(twos)];
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(c.out),
            _mm_shuffle_epi8(units, _mm_load_si128(reinterpret_cast<const __m128i*>(row.index))));
        const int badUnits = _mm_movemask_epi8(_mm_packs_epi16(bad, zero));
        if (badUnits == 0) {
            c.in += 8;
            c.out += row.length;
            continue;
        }
        // The bytes of the units before the first bad one are already in place.
        const int good = std::countr_zero(static_cast<unsigned>(badUnits));
        c.in += good;
        c.out += good + (kShuffles[static_cast<unsigned>(twos) & ((1u << good) - 1)].length - 8);
        return;
    }
}

// Three-byte units eight at a time.
__attribute__((target("ssse3"))) inline void ThreeByteRunSsse3(Cursor& c, const char16_t* stop) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i x80 = _mm_set1_epi16(0x80);
    const __m128i x3F = _mm_set1_epi16(0x3F);
    // The three bytes of each 32-bit unit, packed.
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    while (stop - c.in >= 9) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.in));
        const __m128i top = _mm_and_si128(v, _mm_set1_epi16(-0x800));
        const __m128i bad = _mm_or_si128(_mm_cmpeq_epi16(top, zero),
                                         _mm_cmpeq_epi16(top, _mm_set1_epi16(-0x2800)));  // 0xD800
        const __m128i lead = _mm_or_si128(_mm_srli_epi16(v, 12), _mm_set1_epi16(0xE0));
        const __m128i middle = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 6), x3F), x80);
        const __m128i last = _mm_or_si128(_mm_and_si128(v, x3F), x80);
        const __m128i firstTwo = _mm_or_si128(lead, _mm_slli_epi16(middle, 8));
        const __m128i low = _mm_shuffle_epi8(_mm_unpacklo_epi16(firstTwo, last), pack);
        const __m128i high = _mm_shuffle_epi8(_mm_unpackhi_epi16(firstTwo, last), pack);
        // Exactly 24 bytes: the eight units' room.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c.out),
                         _mm_or_si128(low, _mm_slli_si128(high, 12)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(c.out + 16), _mm_srli_si128(high, 4));
        const int badUnits = _mm_movemask_epi8(_mm_packs_epi16(bad, zero));
        if (badUnits == 0) {
            c.in += 8;
            c.out += 24;
            continue;
        }
        const int good = std::countr_zero(static_cast<unsigned>(badUnits));
        c.in += good;
        c.out += 3 * good;
        if (!Bridge<IsThreeByte>(c)) return;
    }
}

// Surrogate pairs four at a time.
__attribute__((target("ssse3"))) inline void PairRunSsse3(Cursor& c, const char16_t* stop) {
    const __m128i tags = _mm_set1_epi32(static_cast<int>(0xDC00D800));
    const __m128i ten = _mm_set1_epi32(0x3FF);
    while (stop - c.in >= 9) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.in));
        const __m128i isPair = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(-0x400)), tags);
        // Per pair, in a 32-bit unit: the code point is (high10 + 0x40) << 10 | low10.
        const __m128i high = _mm_add_epi32(_mm_and_si128(v, ten), _mm_set1_epi32(0x40));
        const __m128i low = _mm_and_si128(_mm_srli_epi32(v, 16), ten);
        __m128i bytes = _mm_and_si128(_mm_srli_epi32(high, 8), _mm_set1_epi32(0x7));
        bytes = _mm_or_si128(bytes, _mm_and_si128(_mm_slli_epi32(high, 6), _mm_set1_epi32(0x3F00)));
        bytes =
            _mm_or_si128(bytes, _mm_and_si128(_mm_slli_epi32(high, 20), _mm_set1_epi32(0x300000)));
        bytes =
            _mm_or_si128(bytes, _mm_and_si128(_mm_slli_epi32(low, 10), _mm_set1_epi32(0xF0000)));
        bytes = _mm_or_si128(bytes, _mm_slli_epi32(_mm_and_si128(low, _mm_set1_epi32(0x3F)), 24));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c.out),
                         _mm_or_si128(bytes, _mm_set1_epi32(static_cast<int>(0x808080F0))));
        const int notPairs = ~_mm_movemask_epi8(isPair) & 0xFFFF;
        if (notPairs == 0) {
            c.in += 8;
            c.out += 16;
            continue;
        }
        // Whole pairs before the first unit out of place: four bytes a unit.
        const int good = std::countr_zero(static_cast<unsigned>(notPairs)) >> 2;
        c.in += 2 * good;
        c.out += 4 * good;
        if (!Bridge<IsHighSurrogate>(c)) return;
    }
}
#endif

// Encodes the units from c.in up to stop, or up to a 0 unit, where it stops
// with c.in on the 0. The unit at stop must be readable: a high surrogate just
// before stop is joined with it when it is a low surrogate.
template <bool kSsse3>
inline Cursor EncodeUtf8(Cursor c, const char16_t* stop) {
    while (c.in < stop) {
        if constexpr (kLittleEndian) {
#if XELT_TEXT_SSSE3
            if constexpr (kSsse3)
                SmallRunSsse3(c, stop);
            else
                AsciiRun(c, stop);
#else
            AsciiRun(c, stop);
#endif
            if (stop - c.in >= 5) {
                const std::uint32_t u = *c.in;
                if (u - 0x80 < 0x780) {
                    // A single accented letter in ASCII text goes by itself, as
                    // does every such unit near the end after the SSSE3 run.
                    if (kSsse3 || c.in[1] - 1u < 0x7F) {
                        c.out = Put12(c.out, u);
                        ++c.in;
                        continue;
                    }
                    TwoByteRun(c, stop);
                } else if (IsThreeByte(u)) {
#if XELT_TEXT_SSSE3
                    if constexpr (kSsse3)
                        ThreeByteRunSsse3(c, stop);
                    else
#endif
                        ThreeByteRun(c, stop);
                } else if (IsHighSurrogate(u)) {
#if XELT_TEXT_SSSE3
                    if constexpr (kSsse3)
                        PairRunSsse3(c, stop);
                    else
#endif
                        PairRun(c, stop);
                }
            }
        }
        if (c.in < stop && !Step(c)) break;
    }
    return c;
}

Cursor EncodeUtf8Portable(Cursor c, const char16_t* stop) { return EncodeUtf8<false>(c, stop); }

#if XELT_TEXT_SSSE3
// flatten: the shared code is compiled once more for SSSE3, the shuffle run inlined.
__attribute__((target("ssse3"), flatten)) Cursor EncodeUtf8Ssse3(Cursor c, const char16_t* stop) {
    return EncodeUtf8<true>(c, stop);
}

bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

// Bytes that the units take at most; a surrogate pair is counted as six.
std::size_t Utf8Bound(const char16_t* p, const char16_t* end) {
    std::size_t bound = 0;
    for (; p < end; ++p) {
        const std::uint32_t u = *p;
        bound += 1 + (u >= 0x80) + (u >= 0x800);
    }
    return bound;
}

// Resizes to exactly size bytes, keeping the first used ones; a plain resize
// would double the capacity.
void GrowTo(std::string& out, std::size_t used, std::size_t size) {
    std::string bigger;
    bigger.resize(size);
    std::memcpy(bigger.data(), out.data(), used);
    out.swap(bigger);
}

// ---- The other own encoders ----

std::string Utf16Bytes(const char16_t* text, std::size_t n, bool bigEndian) {
    std::string out;
    out.resize(2 * n);
    char* o = out.data();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t u = text[i];
        o[2 * i + (bigEndian ? 1 : 0)] = static_cast<char>(u & 0xFF);
        o[2 * i + (bigEndian ? 0 : 1)] = static_cast<char>(u >> 8);
    }
    return out;
}

std::string Utf32Bytes(const char16_t* text, bool bigEndian) {
    const std::u32string codePoints = UTF16ToUTF32(text);
    std::string out;
    out.resize(4 * codePoints.size());
    char* o = out.data();
    for (const char32_t c : codePoints) {
        for (int i = 0; i < 4; ++i)
            o[bigEndian ? 3 - i : i] = static_cast<char>((c >> (8 * i)) & 0xFF);
        o += 4;
    }
    return out;
}

// One byte per unit up to limit; any other unit takes defaultChar, or without
// one ends the conversion with an empty result.
std::string SingleBytes(const char16_t* text, std::size_t n, char16_t limit, char defaultChar) {
    std::string out;
    out.resize(n);
    char* o = out.data();
    // The limit is one less than a power of two, so the units' OR is within
    // it exactly when every unit is; both loops vectorise.
    char16_t any = 0;
    for (std::size_t i = 0; i < n; ++i) any |= text[i];
    if (any <= limit) {
        for (std::size_t i = 0; i < n; ++i) o[i] = static_cast<char>(text[i]);
        return out;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t u = text[i];
        if (u <= limit)
            o[i] = static_cast<char>(u);
        else if (defaultChar != 0)
            o[i] = defaultChar;
        else
            return {};
    }
    return out;
}

std::string SystemBytes(const char16_t* text, unsigned int codePage, char defaultChar) {
    bool usedDefault = false;
    const char* defaultPointer = defaultChar != 0 ? &defaultChar : nullptr;
    bool* usedPointer = &usedDefault;
    if (codePage == kUtf7CodePage) {
        // UTF-7 can write every character, and the system takes neither pointer for it.
        defaultPointer = nullptr;
        usedPointer = nullptr;
    }
    // A buffer of the most bytes a unit can take holds any text, so the text
    // is converted into one, and the size is asked for only where the page
    // gives no such bound (it is refused): one pass instead of a sizing pass
    // and a conversion.
    const std::size_t n = xelt_StrLenW(text);
    const int bound = os::MaxBytesPerUnit(codePage);
    std::string out;
    int written = 0;
    if (bound > 0 && n < static_cast<std::size_t>(INT_MAX / bound - 1)) {
        const int cap = bound * static_cast<int>(n) + 1;
        out.resize(static_cast<std::size_t>(cap));
        written = os::WideToMultiByte(codePage, text, static_cast<int>(n + 1), out.data(), cap,
                                      defaultPointer, usedPointer);
    }
    if (written <= 0) {
        const int size =
            os::WideToMultiByte(codePage, text, -1, nullptr, 0, defaultPointer, usedPointer);
        if (size <= 0) return {};
        out.assign(static_cast<std::size_t>(size), '\0');
        os::WideToMultiByte(codePage, text, -1, out.data(), size, defaultPointer, usedPointer);
    }
    if (defaultChar == 0 && usedDefault) return {};
    out.resize(std::strlen(out.c_str()));
    // Text of narrower characters than the bound leaves room unused: a large
    // surplus is given back rather than held by the caller's string.
    if (out.capacity() - out.size() > out.size() && out.capacity() > 4096) out.shrink_to_fit();
    return out;
}

// Every code page but UTF-8, whose callers know the length.
std::string ToMBCSOther(const char16_t* text, unsigned int codePage, char defaultChar) {
    switch (codePage) {
        case kUtf16LeCodePage:
        case kUtf16BeCodePage:
            return Utf16Bytes(text, xelt_StrLenW(text), codePage == kUtf16BeCodePage);
        case kUtf32LeCodePage:
        case kUtf32BeCodePage:
            return Utf32Bytes(text, codePage == kUtf32BeCodePage);
        case kUsAsciiCodePage:
            return SingleBytes(text, xelt_StrLenW(text), 0x7F, defaultChar);
        case kOemCodePage:
        case kMacCodePage:
            return SingleBytes(text, xelt_StrLenW(text), 0xFF, defaultChar);
        default:
            return SystemBytes(text, codePage, defaultChar);
    }
}

}  // namespace

std::string Utf8FromUtf16(const char16_t* text, std::size_t n, bool vectors) {
    // Chunks too small to be worth another round.
    constexpr std::size_t kMinChunk = 32;
    // Beyond the exact bound, room for the widest store past the last byte.
    constexpr std::size_t kStoreSlack = 16;
    Cursor (*encode)(Cursor, const char16_t*) = EncodeUtf8Portable;
#if XELT_TEXT_SSSE3
    if (vectors && HasSsse3()) encode = EncodeUtf8Ssse3;
#else
    (void)vectors;
#endif
    std::string out;
    if (n == 0) return out;
    // Two bytes per unit hold most texts; mostly three-byte text grows once, to
    // the size of what is left.
    out.resize(2 * n);
    const char16_t* const end = text + n;
    Cursor c{text, out.data()};
    for (;;) {
        const std::size_t used = static_cast<std::size_t>(c.out - out.data());
        const std::size_t left = static_cast<std::size_t>(end - c.in);
        const std::size_t room = out.size() - used;
        const std::size_t fits = room > 0 ? (room - 1) / 3 : 0;
        const char16_t* stop = end;
        if (fits < left) {
            if (fits >= kMinChunk) {
                stop = c.in + fits;
            } else {
                const std::size_t need = Utf8Bound(c.in, end) + kStoreSlack;
                if (need > room) GrowTo(out, used, used + need);
                c.out = out.data() + used;
            }
        }
        c = encode(c, stop);
        if (c.in == end || *c.in == 0) break;
    }
    out.resize(static_cast<std::size_t>(c.out - out.data()));
    return out;
}

int UTF32ToUTF8Sequence(std::uint32_t c, unsigned char* out, int capacity) {
    static constexpr unsigned char kLead[] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    int length;
    if (c < 0x80)
        length = 1;
    else if (c < 0x800)
        length = 2;
    else if (c < 0x10000)
        length = 3;
    else if (c < 0x200000)
        length = 4;
    else if (c < 0x4000000)
        length = 5;
    else if (c <= 0x7FFFFFFF)
        length = 6;
    else
        return 0;
    // Room for one byte more than the sequence, though no terminator is written.
    if (capacity <= length) return -1;
    for (int i = length - 1; i > 0; --i) {
        out[i] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        c >>= 6;
    }
    out[0] = static_cast<unsigned char>(kLead[length] | c);
    return length;
}

XELT_API std::string ToMBCS(const char16_t* text, unsigned int codePage, char defaultChar) {
    if (text == nullptr) return {};
    if (codePage == kUtf8CodePage) return Utf8FromUtf16(text, xelt_StrLenW(text), true);
    return ToMBCSOther(text, codePage, defaultChar);
}

XELT_API std::string ToMBCS(const std::u16string& text, unsigned int codePage, char defaultChar) {
    // The UTF-8 encoder ends at the first 0 unit itself, so no length is taken first.
    if (codePage == kUtf8CodePage) return Utf8FromUtf16(text.c_str(), text.size(), true);
    return ToMBCSOther(text.c_str(), codePage, defaultChar);
}

XELT_API std::string ToUTF8(const char16_t* text) { return ToMBCS(text, kUtf8CodePage, 0); }

XELT_API std::string ToUTF8(const std::u16string& text) { return ToMBCS(text, kUtf8CodePage, 0); }

XELT_API std::u16string ToUCS2(const char* bytes, unsigned int codePage) {
    std::u16string out;
    if (bytes == nullptr) return out;
    // No page gives more units than bytes, so a buffer of one unit per byte
    // and the terminator usually saves the sizing pass; when it does not fit,
    // the size is asked for as usual.
    const std::size_t n = xelt_StrLenA(bytes);
    int written = 0;
    if (n < static_cast<std::size_t>(INT_MAX)) {
        const int count = static_cast<int>(n + 1);
        out.resize(n + 1);
        written = os::MultiByteToWide(codePage, bytes, count, out.data(), count);
        if (written <= 0 && n > 0) {
            const int size = os::MultiByteToWide(codePage, bytes, count, nullptr, 0);
            if (size > 0) {
                out.assign(static_cast<std::size_t>(size), u'\0');
                written = os::MultiByteToWide(codePage, bytes, count, out.data(), size);
            }
        }
    }
    if (written > 0) {
        // The text up to its first 0 unit. Only US-ASCII (0x80, a unit a
        // byte) and UTF-7 ("+AAA-") decode anything but the terminator to one.
        std::size_t len = static_cast<std::size_t>(written) - 1;
        if (codePage == kUsAsciiCodePage) {
            if (const void* zero = std::memchr(bytes, 0x80, n))
                len = static_cast<std::size_t>(static_cast<const char*>(zero) - bytes);
        } else if (codePage == kUtf7CodePage) {
            len = std::u16string_view(out.data(), len).find(u'\0');
        }
        out.resize(len == std::u16string_view::npos ? static_cast<std::size_t>(written) - 1 : len);
    } else {
        out.clear();
    }
    if (out.empty()) {
        // Refused or empty: each byte becomes the unit of the same value.
        out.resize(n);
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(bytes[i]);
        return out;
    }
    if (codePage == kUtf8CodePage && (out[0] == 0xFEFF || out[0] == 0xFFFE)) out.erase(0, 1);
    return out;
}

XELT_API std::u16string ToUCS2(const std::string& bytes, unsigned int codePage) {
    return ToUCS2(bytes.c_str(), codePage);
}

XELT_API std::u32string UTF16ToUTF32(const char16_t* text) {
    std::u32string out;
    if (text == nullptr) return out;
    out.resize(xelt_StrLenW(text));
    char32_t* o = out.data();
    for (const char16_t* p = text; *p;) {
        const std::uint32_t u = *p++;
        // The terminator is no low surrogate, so p[0] is readable after a high one.
        if (IsHighSurrogate(u) && IsLowSurrogate(*p))
            *o++ = JoinSurrogates(u, *p++);
        else
            *o++ = u;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

XELT_API char32_t UTF32FromSurrogatePair(char16_t high, char16_t low) {
    if (!IsHighSurrogate(high) || !IsLowSurrogate(low)) return 0;
    return static_cast<char32_t>(high) * 0x400 + low - 0x35FDC00;
}

XELT_API std::u16string UTF32ToUTF16(const char32_t* text) {
    std::u16string out;
    if (text == nullptr || text[0] == 0) return out;
    std::size_t n = 0;
    while (text[n]) ++n;
    return UTF32ToUTF16(text, n);
}

XELT_API std::u16string UTF32ToUTF16(const char32_t* text, std::size_t count) {
    std::u16string out;
    if (text == nullptr || count == 0) return out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) AppendUtf16(text[i], out);
    return out;
}

XELT_API void UTF32ToUTF16Surrogate(char32_t c, char16_t& high, char16_t& low) {
    if (c < 0x10000) {
        high = static_cast<char16_t>(c);
        low = 0;
        return;
    }
    // In 16 bits, as callers have always had it: past U+10FFFF the plane
    // number wraps instead of giving the pair of UTF32ToUTF16.
    const auto planeLess1 = static_cast<std::uint16_t>(((c >> 16) & 0x1F) - 1);
    high = static_cast<char16_t>(0xD800 | static_cast<std::uint16_t>(planeLess1 << 6) |
                                 ((c & 0xFFFF) >> 10));
    low = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
}

}  // namespace torvid::pal
