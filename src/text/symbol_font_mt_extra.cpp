// The MT Extra font: the code point shown at each byte code, and the aliases.
#include "text/symbol_fonts.h"

namespace torvid::pal {

namespace {

// 22 code points, 0 where the font has no glyph.
// clang-format off
constexpr SymbolFontRow kRows[] = {
    {0x20, {     0,      0,      0,      0, 0x2038, 0x007E,      0,      0,
                 0,      0,      0,      0,      0,      0,      0,      0}},
    {0x30, {     0,      0,      0,      0,      0,      0,      0,      0,
                 0,      0,      0,      0, 0x22B2,      0, 0x22B3,      0}},
    {0x40, {     0,      0,      0, 0x2210,      0,      0,      0,      0,
                 0, 0x2229,      0, 0x2026,      0, 0x205D, 0x22F0, 0x22F1}},
    {0x50, {     0,      0,      0,      0,      0, 0x222A,      0,      0,
                 0,      0,      0,      0,      0,      0,      0,      0}},
    {0x60, {     0,      0,      0,      0,      0,      0,      0,      0,
                 0,      0,      0,      0, 0x2113, 0x2213,      0, 0x2218}},
    {0x70, {     0,      0, 0x2192, 0x2190, 0x2194, 0x2013, 0x21C0, 0x21BC,
                 0,      0,      0, 0x23DF,      0, 0x23DE,      0,      0}},
};

constexpr SymbolFontAlias kAliases[] = {
    {0x223C, 0x007E}, {0x1D459, 0x2113},
};
// clang-format on

}  // namespace

constinit const SymbolFontTable kSymbolFontMTExtra{kRows, kAliases};

}  // namespace torvid::pal
