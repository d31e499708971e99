// The Marlett font: the code point shown at each byte code, and the aliases.
#include "text/symbol_fonts.h"

namespace torvid::pal {

namespace {

// 20 code points, 0 where the font has no glyph.
// clang-format off
constexpr SymbolFontRow kRows[] = {
    {0x30, {0x1F5D5, 0x1F5D6, 0x1F5D7, 0x23F4, 0x23F5, 0x23F6, 0x23F7,      0,
            0x1F782, 0x1F783,      0,      0,      0,      0,      0,      0}},
    {0x60, {     0, 0x2714, 0x2713,      0,      0,      0,      0, 0x25A0,
            0x2022, 0x25CF,      0,      0,      0,      0, 0x2B24,      0}},
    {0x70, {     0, 0x2500, 0x274C,      0, 0x2BC5, 0x2BC6,      0, 0x1F780,
                 0,      0,      0,      0,      0,      0,      0,      0}},
};
// clang-format on

}  // namespace

constinit const SymbolFontTable kSymbolFontMarlett{kRows, {}};

}  // namespace torvid::pal
