// The MS Reference Specialty font: the code point shown at each byte code, and the aliases.
#include "text/symbol_fonts.h"

namespace torvid::pal {

namespace {

// 1 code points, 0 where the font has no glyph.
// clang-format off
constexpr SymbolFontRow kRows[] = {
    {0x20, {     0, 0x25A1,      0,      0,      0,      0,      0,      0,
                 0,      0,      0,      0,      0,      0,      0,      0}},
};
// clang-format on

}  // namespace

constinit const SymbolFontTable kSymbolFontMSReferenceSpecialty{kRows, {}};

}  // namespace torvid::pal
