// The Bookshelf Symbol 7 font: the code point shown at each byte code, and the aliases.
#include "text/symbol_fonts.h"

namespace torvid::pal {

namespace {

// 45 code points, 0 where the font has no glyph.
// clang-format off
constexpr SymbolFontRow kRows[] = {
    {0x20, {0x0020, 0x01CE,      0,      0,      0, 0x0106,      0,      0,
                 0,      0, 0x2109, 0x01F4,      0,      0,      0, 0x01D0}},
    {0x30, {     0, 0x1E3E,      0, 0x01F8, 0x1E54, 0x1E55,      0,      0,
                 0,      0,      0,      0,      0,      0, 0x1E6D,      0}},
    {0x40, {     0,      0, 0x0233,      0,      0,      0,      0,      0,
            0x1D1C,      0,      0,      0,      0,      0,      0,      0}},
    {0x50, {     0,      0,      0,      0,      0,      0,      0,      0,
            0x02A4, 0x014B,      0,      0,      0,      0,      0,      0}},
    {0x60, {     0,      0,      0, 0x2669, 0x1D110, 0x1D111, 0x266E, 0x1D15D,
            0x1D11E, 0x1D12A, 0x0024, 0x2213, 0x2253,      0, 0x2198, 0x2197}},
    {0x70, {0x2713, 0x2512, 0x2034, 0x2508, 0x2721, 0x2042,      0, 0x2665,
            0x2660, 0x2040, 0x203F, 0xFE37,      0,      0, 0x25FC,      0}},
    {0x80, {     0, 0x303D, 0xFE45, 0x25E6, 0x2022, 0x26E9,      0,      0,
                 0,      0,      0,      0,      0,      0,      0, 0x303B}},
};
// clang-format on

}  // namespace

constinit const SymbolFontTable kSymbolFontBookshelfSymbolSeven{kRows, {}};

}  // namespace torvid::pal
