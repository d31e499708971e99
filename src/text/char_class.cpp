// Unicode character classes and simple case mapping over the built-in Unicode 5.1.0 tables.
#include "xelt/char_class.h"

#include "os/nls.h"
#include "text/char_tables.h"

namespace torvid::pal {

namespace {

constexpr std::uint32_t kSlotLu = 14;
constexpr std::uint32_t kSlotLl = 15;
constexpr std::uint32_t kMaskLt = 1u << 16;
// Pd, Ps, Pe, Po (slots 20-23) and Pi, Pf (slots 47-48); Pc stays out.
constexpr std::uint32_t kPunctMask1 = 0xF00000;
constexpr std::uint32_t kPunctMask2 = 0x18000;
// Zs (slot 6) and the empty Cn slot (13).
constexpr std::uint32_t kSpaceMask1 = 0x2040;

}  // namespace

int LookupProperty(std::uint32_t code, std::uint32_t slot) {
    if (slot >= g_propertyCount) return 0;
    int l = g_propertyOffsets[slot];
    if (l == kEmptySlot) return 0;
    // The slot ends where the next non-empty slot begins.
    std::uint32_t next = slot + 1;
    while (next < g_propertyCount && g_propertyOffsets[next] == kEmptySlot) ++next;
    int r = g_propertyOffsets[next] - 1;
    while (l <= r) {
        const int m = ((l + r) / 2) & ~1;  // start of a (first, last) pair
        if (code > g_propertyRanges[m + 1]) {
            l = m + 2;
        } else if (code >= g_propertyRanges[m]) {
            return 1;
        } else {
            r = m - 2;
        }
    }
    return 0;
}

int HasProperties(std::uint32_t code, std::uint32_t mask1, std::uint32_t mask2) {
    if (mask1 != 0) {
        for (std::uint32_t slot = 0; slot < 32; ++slot) {
            if ((mask1 >> slot & 1) != 0 && LookupProperty(code, slot) == 1) return 1;
        }
    }
    if (mask2 == 0) return 0;
    for (std::uint32_t slot = 32; slot < g_propertyCount; ++slot) {
        if ((mask2 >> (slot - 32) & 1) != 0 && LookupProperty(code, slot) == 1) return 1;
    }
    return 0;
}

std::uint32_t LookupCase(std::uint32_t code, int first, int last, int field) {
    while (first <= last) {
        int m = (first + last) / 2;
        m -= m % 3;  // start of a triple; sections start at multiples of 3
        if (code > g_caseMap[m]) {
            first = m + 3;
        } else if (code < g_caseMap[m]) {
            last = m - 3;
        } else {
            return g_caseMap[m + field];
        }
    }
    return code;
}

int IsCJKDigit0to9(int c) { return c >= 0xFF10 && c <= 0xFF19 ? 1 : 0; }

int IsDigit0to9(int c) { return c >= '0' && c <= '9' ? 1 : 0; }

int IsWAlpha(int c) { return os::IsAlphaUnit(static_cast<char16_t>(c & 0xFFFF)); }

int IsWLower(int c) { return LookupProperty(static_cast<std::uint32_t>(c), kSlotLl); }

int IsWUpper(int c) { return LookupProperty(static_cast<std::uint32_t>(c), kSlotLu); }

int IsWPunct(int c) {
    return HasProperties(static_cast<std::uint32_t>(c), kPunctMask1, kPunctMask2);
}

int IsWSpace(int c) { return HasProperties(static_cast<std::uint32_t>(c), kSpaceMask1, 0); }

bool IsWhiteSpace(char16_t c) {
    return c == 0x0020 || c == 0x00A0 || (c >= 0x2002 && c <= 0x200B) || c == 0x3000 || c == 0x303F;
}

bool IsWhiteSpace(const std::u16string& s) { return s.size() == 1 && IsWhiteSpace(s[0]); }

// The category picks the section; a code point that is neither Lu, Ll nor Lt keeps its value
// even when it has a triple (U+24B6, U+0345).
int WToLower(int c) {
    const auto code = static_cast<std::uint32_t>(c);
    const int upperLen = g_caseSectionLengths[0];
    const int lowerLen = g_caseSectionLengths[1];
    if (LookupProperty(code, kSlotLu) == 1) {
        return static_cast<int>(LookupCase(code, 0, upperLen - 3, 1));
    }
    if (HasProperties(code, kMaskLt, 0) == 1) {
        return static_cast<int>(
            LookupCase(code, upperLen + lowerLen, static_cast<int>(g_caseMapSize) - 3, 2));
    }
    return c;
}

int WToUpper(int c) {
    const auto code = static_cast<std::uint32_t>(c);
    const int upperLen = g_caseSectionLengths[0];
    const int lowerLen = g_caseSectionLengths[1];
    if (LookupProperty(code, kSlotLl) == 1) {
        return static_cast<int>(LookupCase(code, upperLen, upperLen + lowerLen - 3, 1));
    }
    if (HasProperties(code, kMaskLt, 0) == 1) {
        return static_cast<int>(
            LookupCase(code, upperLen + lowerLen, static_cast<int>(g_caseMapSize) - 3, 1));
    }
    return c;
}

}  // namespace torvid::pal
