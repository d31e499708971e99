// The code-page service's multi-byte pages on generated tables: 932, 936, 949, 950, 1361, EUC.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "os/posix/codepage_engines.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace os::detail {

namespace {

using std::size_t;
using std::uint32_t;
using std::uint8_t;

// Bytes 0x00..0x7F are ASCII both ways in every multi-byte page (the
// generator checks it), so runs of them skip the tables.

// The number of units at s (at most n) below U+0080, narrowed into out when kWrite.
template <bool kWrite>
size_t AsciiUnits(const char16_t* s, size_t n, uint8_t* out) {
    size_t i = 0;
#ifdef __SSE2__
    for (; i + 8 <= n; i += 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i high = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80)));
        auto ascii =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())));
        if (ascii != 0xFFFF) break;
        if (kWrite) _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(v, v));
    }
#endif
    for (; i < n && s[i] < 0x80; ++i)
        if (kWrite) out[i] = static_cast<uint8_t>(s[i]);
    return i;
}

// The number of bytes at p (at most n) below 0x80, widened into out when kWrite.
template <bool kWrite>
size_t AsciiBytes(const uint8_t* p, size_t n, char16_t* out) {
    size_t i = 0;
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(v) != 0) break;
        if (kWrite) {
            __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(v, zero));
        }
    }
#endif
    for (; i < n && p[i] < 0x80; ++i)
        if (kWrite) out[i] = p[i];
    return i;
}

// The code of unit u, or the default's when the page lacks it.
// The encoder's tables, held apart from the page so that the compiler keeps
// them in registers across the byte stores.
struct Codes {
    const uint8_t* blockOf;
    const char16_t* codes;

    explicit Codes(const MultiBytePage& page) : blockOf(page.encodeBlockOf), codes(page.encode) {}

    // The code of unit u, or the default's when the page lacks it. Arithmetic,
    // not branches: lacking characters come at random.
    uint32_t Of(uint32_t u, uint32_t fallback, uint32_t& lacked) const {
        uint32_t code = codes[static_cast<size_t>(blockOf[u >> 8]) << 8 | (u & 0xFF)];
        uint32_t lacking = code == MultiBytePage::kNoCode;
        lacked |= lacking;
        return code ^ ((code ^ fallback) & (0u - lacking));
    }
};

// Whether u is a high surrogate and next a low one: no page holds a
// surrogate, so the pair takes one default. A branch, not arithmetic: it
// would make each unit's address wait for the unit before.
inline bool PairAt(uint32_t u, uint32_t next) {
    return (u & 0xFC00) == 0xD800 && (next & 0xFC00) == 0xDC00;
}

// 2 for a code above 0xFF, else 1, by arithmetic: a compare would become a
// branch, and one- and two-byte characters may come at random.
inline size_t TwoOrOne(uint32_t code) { return 1 + ((code + 0xFF00) >> 16); }

// Whether a code stands for EUC-JP's three bytes 8F, low byte, high byte | 0x80.
inline uint32_t IsThreeBytes(uint32_t code) {
    return static_cast<uint32_t>(code >= 0x100) & static_cast<uint32_t>((code & 0x8000) == 0);
}

// The bytes of a code into out (room for three); returns how many. A
// one-byte code writes a spare byte, which the next code overwrites.
template <bool kThree>
inline size_t PutCode(uint32_t code, uint8_t* out) {
    if (kThree) {
        // Without a branch too: EUC-JP's two sets mix at random. Two spare
        // bytes at most, as above.
        const uint32_t three = IsThreeBytes(code);
        const uint32_t mask = 0u - three;
        const uint32_t shifted = code << 8 | 0x8F;  // 8F, low byte, high byte
        const uint32_t bytes = ((shifted | 0x800000) & mask) | (code & ~mask);
        out[0] = static_cast<uint8_t>(bytes);
        out[1] = static_cast<uint8_t>(bytes >> 8);
        out[2] = static_cast<uint8_t>(bytes >> 16);
        return TwoOrOne(code) + three;
    }
    std::uint16_t bytes = static_cast<std::uint16_t>(code);
    if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap16(bytes);
    std::memcpy(out, &bytes, 2);
    return TwoOrOne(code);
}

template <bool kThree>
inline size_t CodeLength(uint32_t code) {
    return TwoOrOne(code) + (kThree ? static_cast<size_t>(IsThreeBytes(code)) : 0);
}

// Counts only without kWrite; with it, fails once more than cap bytes are due.
// Units go eight at a time: straight through when all are ASCII, else through
// the tables without a branch on what they map to, while there is room for
// what eight can write; the rest one by one, with the room checked.
template <bool kWrite, bool kThree>
size_t Encode(const MultiBytePage& page, const char16_t* s, const char16_t* end, uint8_t* out,
              size_t cap, uint8_t defaultByte, bool& usedDefault) {
    const Codes codes(page);
    uint32_t lacked = 0;
    size_t k = 0;
    // More than eight units left, so the unit after each of them can be read,
    // and room for what eight write, spare bytes included.
    constexpr size_t kRoom = kThree ? 8 * 3 : 8 * 2;
    while (end - s > 8 && (!kWrite || cap - k >= kRoom)) {
        if (AsciiUnits<kWrite>(s, 8, kWrite ? out + k : nullptr) == 8) {
            s += 8;
            k += 8;
            continue;
        }
        const char16_t* stop = s + 8;
        while (s < stop) {
            uint32_t u = s[0];
            uint32_t code = codes.Of(u, defaultByte, lacked);
            ++s;
            if (PairAt(u, *s)) ++s;
            if (kWrite)
                k += PutCode<kThree>(code, out + k);
            else
                k += CodeLength<kThree>(code);
        }
    }
    while (s < end) {
        uint32_t u = *s++;
        uint32_t code = codes.Of(u, defaultByte, lacked);
        if (s < end && PairAt(u, *s)) ++s;
        if (!kWrite) {
            k += CodeLength<kThree>(code);
        } else if (cap - k >= 3) {
            k += PutCode<kThree>(code, out + k);  // spare bytes, if any, within the room
        } else {
            uint8_t bytes[3];
            const size_t n = PutCode<kThree>(code, bytes);
            if (cap - k < n) return kFailed;
            for (size_t i = 0; i < n; ++i) out[k + i] = bytes[i];
            k += n;
        }
    }
    usedDefault = usedDefault || lacked != 0;
    return k;
}

// One unit per character; out, when kWrite, holds a unit per byte.
template <bool kWrite>
size_t Decode(const MultiBytePage& page, const uint8_t* p, const uint8_t* end, char16_t* out) {
    const uint8_t* leadOf = page.leadOf;
    const char16_t* pairs = page.pairs;
    const uint8_t* validTrail = page.validTrail;
    const uint32_t trailLow = page.trailLow;
    const uint32_t span = page.trailSpan;
    const char16_t fallback = page.defaultUnit;
    size_t k = 0;
    while (p < end) {
        uint8_t b = *p;
        if (b < 0x80) {
            size_t n =
                AsciiBytes<kWrite>(p, static_cast<size_t>(end - p), kWrite ? out + k : nullptr);
            p += n;
            k += n;
            continue;
        }
        const size_t left = static_cast<size_t>(end - p);
        const uint8_t lead = leadOf[b];
        char16_t u;
        if (lead == 0) {
            u = page.single[b];
            ++p;
        } else if (lead == MultiBytePage::kNoCharacter) {
            u = fallback;
            ++p;
        } else if (lead == MultiBytePage::kThreeBytes) {
            // EUC-JP's 8F: a two-byte code of the supplementary set follows.
            uint8_t third = left > 2 ? page.thirdOf[p[1]] : 0;
            uint32_t t = left > 2 ? p[2] - trailLow : span;
            if (third != 0 && t < span && (u = pairs[(third - 1) * span + t]) != 0) {
                p += 3;
            } else {
                u = fallback;
                p += left > 2 && validTrail[p[1]] && validTrail[p[2]] ? 3 : 1;
            }
        } else {
            uint32_t t = left > 1 ? p[1] - trailLow : span;
            if (t < span && (u = pairs[(lead - 1) * span + t]) != 0) {
                p += 2;
            } else {
                // A lead byte with a byte that may follow it is one unmapped
                // character; EUC-JP's 8E (half-width kana) takes only A1..DF.
                u = fallback;
                bool pair = left > 1 && validTrail[p[1]] &&
                            !(page.thirdOf != nullptr && b == 0x8E && p[1] > 0xDF);
                p += pair ? 2 : 1;
            }
        }
        if (kWrite) out[k] = u;
        ++k;
    }
    return k;
}

}  // namespace

size_t EncodeMultiByte(const MultiBytePage& page, const char16_t* text, size_t n, char* out,
                       size_t cap, char defaultChar, bool& usedDefault) {
    auto o = reinterpret_cast<uint8_t*>(out);
    auto b = static_cast<uint8_t>(defaultChar);
    const char16_t* end = text + n;
    if (page.thirdOf) {
        if (!out) return Encode<false, true>(page, text, end, nullptr, 0, b, usedDefault);
        return Encode<true, true>(page, text, end, o, cap, b, usedDefault);
    }
    if (!out) return Encode<false, false>(page, text, end, nullptr, 0, b, usedDefault);
    return Encode<true, false>(page, text, end, o, cap, b, usedDefault);
}

size_t DecodeMultiByte(const MultiBytePage& page, const char* bytes, size_t n, char16_t* out,
                       size_t cap) {
    auto p = reinterpret_cast<const uint8_t*>(bytes);
    // No page makes more units than bytes, so a unit per byte always fits.
    if (out && cap < n) {
        size_t size = Decode<false>(page, p, p + n, nullptr);
        if (size > cap) return kFailed;
    }
    if (!out) return Decode<false>(page, p, p + n, nullptr);
    return Decode<true>(page, p, p + n, out);
}

}  // namespace os::detail
