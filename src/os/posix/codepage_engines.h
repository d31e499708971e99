// Engines of the POSIX code-page service, shared by its implementation files (private).
#pragma once

#include <cstddef>
#include <cstdint>

#include "os/codepage.h"

namespace os::detail {

// The engines of the POSIX implementation. Each converts n units or bytes
// into out, at most cap of them, or only counts when out is null; the result
// is the size, or kFailed when the output does not fit or the page is not the
// engine's (iconv).
inline constexpr std::size_t kFailed = SIZE_MAX;

// UTF-8 as the system writes it (a lone surrogate => EF BF BD), and read with
// one U+FFFD per maximal ill-formed subsequence.
std::size_t EncodeUtf8(const char16_t* text, std::size_t n, char* out, std::size_t cap);
std::size_t DecodeUtf8(const char* bytes, std::size_t n, char16_t* out, std::size_t cap);

// The pages glibc's iconv converts (GB18030, UTF-7). A character the page lacks becomes
// defaultChar and sets usedDefault, but for UTF-7, which takes no default.
std::size_t EncodeIconv(std::uint32_t codePage, const char16_t* text, std::size_t n, char* out,
                        std::size_t cap, char defaultChar, bool& usedDefault);
std::size_t DecodeIconv(std::uint32_t codePage, const char* bytes, std::size_t n, char16_t* out,
                        std::size_t cap);

// The units a character the page lacks takes from the text: a surrogate pair
// is one character, so it gets one default.
inline std::size_t LackingUnits(const char16_t* s, const char16_t* end) {
    return s[0] >= 0xD800 && s[0] <= 0xDBFF && end - s > 1 && s[1] >= 0xDC00 && s[1] <= 0xDFFF ? 2
                                                                                               : 1;
}

// A single-byte page with generated tables. Bytes 0x00..0x7F are ASCII in every page.
struct SingleBytePage {
    std::uint32_t codePage;
    const char16_t* toWide;             // 256 units, one per byte
    const std::uint8_t* blockOf;        // unit >> 8 => the block that maps it
    const std::uint8_t (*blocks)[256];  // [block][unit & 0xFF] => byte; 0 => none (but U+0000)
    bool latin1Upper;                   // A0..FF are U+00A0..U+00FF, as in 1252
};

// The page's tables, or null when it has none.
const SingleBytePage* FindSingleBytePage(std::uint32_t codePage);

// A multi-byte page with generated tables.
struct MultiBytePage {
    std::uint32_t codePage;
    const char16_t* single;          // 256: the unit of each byte that is a character alone
    const std::uint8_t* leadOf;      // 256: 0 a character alone, kNoCharacter, kThreeBytes, else
                                     // the 1-based block of the pairs it leads
    const std::uint8_t* thirdOf;     // EUC-JP: after 8F, second byte => block of the third
    const std::uint8_t* validTrail;  // 256: 1 where an unmapped pair is still one character
    const char16_t* pairs;           // [block - 1][trail - trailLow]; 0 => no character
    std::uint8_t trailLow;
    std::uint16_t trailSpan;
    const std::uint8_t* encodeBlockOf;  // 256: unit >> 8 => block of encode
    const char16_t* encode;  // [block][unit & 0xFF] => code, the bytes first byte lowest:
                             // below 0x100 one byte, else two; with thirdOf, a code whose
                             // top bit is clear is 8F, low byte, high byte | 0x80;
                             // kNoCode: not in the page
    char defaultByte;
    char16_t defaultUnit;

    static constexpr std::uint8_t kNoCharacter = 0xFF;
    static constexpr std::uint8_t kThreeBytes = 0xFE;
    static constexpr char16_t kNoCode = 0xFFFF;
};

// The page's tables, or null when it has none.
const MultiBytePage* FindMultiBytePage(std::uint32_t codePage);

// The multi-byte engine. Counts only when out is null; kFailed when cap is too small.
std::size_t EncodeMultiByte(const MultiBytePage& page, const char16_t* text, std::size_t n,
                            char* out, std::size_t cap, char defaultChar, bool& usedDefault);
std::size_t DecodeMultiByte(const MultiBytePage& page, const char* bytes, std::size_t n,
                            char16_t* out, std::size_t cap);

}  // namespace os::detail
