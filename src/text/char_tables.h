// Internal: the built-in Unicode 5.1.0 property and case tables and the lookups over them.
#pragma once

#include <cstdint>

namespace torvid::pal {

// Property table: per slot a sorted list of inclusive (first, last) code-point pairs.
// g_propertyOffsets[s] is where slot s begins in g_propertyRanges (0xFFFF: slot empty);
// entry g_propertyCount is the number of values in g_propertyRanges.
extern const std::uint32_t g_propertyCount;
extern const std::uint16_t g_propertyOffsets[52];
extern const std::uint32_t g_propertyRanges[];

// Case table: triples in three sections sorted by code, upper (code, lower, title), then
// lower (code, upper, title), then title (code, upper, lower). g_caseSectionLengths holds
// the lengths of the first two in u32 units; the title section is the rest.
extern const std::uint32_t g_caseMapSize;
extern const std::uint16_t g_caseSectionLengths[2];
extern const std::uint32_t g_caseMap[];

inline constexpr std::uint16_t kEmptySlot = 0xFFFF;

// 1 when code lies in one of slot's ranges, else 0.
int LookupProperty(std::uint32_t code, std::uint32_t slot);
// 1 when code lies in a slot selected by mask1 (slots 0-31) or mask2 (slots 32-50), else 0.
int HasProperties(std::uint32_t code, std::uint32_t mask1, std::uint32_t mask2);
// Field 1 or 2 of code's triple among the triples starting at first..last (u32 indexes),
// or code itself when that section has none.
std::uint32_t LookupCase(std::uint32_t code, int first, int last, int field);

}  // namespace torvid::pal
