// The symbol-font converters, the font names that select them, and the resolver.
#include "text/symbol_fonts.h"

#include <algorithm>
#include <iterator>

namespace torvid::pal {

// Turns private-use characters, which symbol fonts use for their byte codes, into the code points
// those bytes show. A marker's font name is matched to an id, the id to a converter, and the
// converter's map from code point to byte is searched in reverse for the low byte of the
// character. Each converter fills its map from its font's constant table when it is constructed,
// which happens on the first request for it. When the name or the byte leads nowhere, a small
// table that ignores the font decides, and a character missing there too comes back unchanged.
void CUnicodeToCP::Fill(const SymbolFontTable& table) {
    MainMap& main = *this;
    for (const SymbolFontRow& row : table.rows) {
        for (int i = 0; i < 16; ++i) {
            // A 0 cell means no glyph; storing it would let U+0000 pass for the code point of that
            // byte. Otherwise the byte is the row's first code plus the column: Marlett's 0x2714
            // in row 0x60, column 1, is stored with 0x61.
            if (row.cells[i] != 0)
                main.emplace(row.cells[i], static_cast<unsigned char>(row.first + i));
        }
    }
    for (const SymbolFontAlias& alias : table.aliases) m_aliases.emplace(alias.from, alias.to);
}

// Pasting u"" before the name makes the whole literal char16_t, so GetConverterName returns a
// pointer to static storage that nobody frees.
#define XELT_SYMBOL_CONVERTER(Class, table, name) \
    Class::Class() { Fill(table); }               \
    const char16_t* Class::GetConverterName() const { return u"" name; }

XELT_SYMBOL_CONVERTER(CUnicode2SymbolCP, kSymbolFontSymbol, "CUnicode2SymbolCP")
XELT_SYMBOL_CONVERTER(CUnicode2WingdingsCP, kSymbolFontWingdings, "CUnicode2WingdingsCP")
XELT_SYMBOL_CONVERTER(CUnicode2Wingdings2CP, kSymbolFontWingdings2, "CUnicode2Wingdings2CP")
XELT_SYMBOL_CONVERTER(CUnicode2Wingdings3CP, kSymbolFontWingdings3, "CUnicode2Wingdings3CP")
// The name as the font's converter has always given it, blanks and all.
XELT_SYMBOL_CONVERTER(CUnicode2WebdingsCP, kSymbolFontWebdings,
                      "CUnicode2                          CP")
XELT_SYMBOL_CONVERTER(CUnicode2ZapfDingbatsCP, kSymbolFontZapfDingbats, "CUnicode2ZapfDingbatsCP")
XELT_SYMBOL_CONVERTER(CUnicode2MarlettCP, kSymbolFontMarlett, "CUnicode2MarlettCP")
XELT_SYMBOL_CONVERTER(CUnicode2MTExtraCP, kSymbolFontMTExtra, "CUnicode2MTExtraCP")
XELT_SYMBOL_CONVERTER(CUnicode2BookshelfSymbolSevenCP, kSymbolFontBookshelfSymbolSeven,
                      "CUnicode2BookshelfSymbolSevenCP")
XELT_SYMBOL_CONVERTER(CUnicode2MSReferenceSpecialtyCP, kSymbolFontMSReferenceSpecialty,
                      "CUnicode2MSReferenceSpecialtyCP")

#undef XELT_SYMBOL_CONVERTER

namespace {

struct FontName {
    const char16_t* name;
    SymbolFontId id;
};

// No name selects ZapfDingbats (6): its text has always taken the fallback.
constexpr FontName kFontNames[] = {
    {u"Symbol", 1},
    {u"Wingdings", 2},
    {u"Wingdings2", 3},
    {u"Wingdings 2", 3},
    {u"Wingdings3", 4},
    {u"Wingdings 3", 4},
    {u"Webdings", 5},
    {u"Marlett", 7},
    {u"MTExtra", 8},
    {u"MT Extra", 8},
    {u"MT-Extra", 8},
    {u"Bookshelf Symbol 7", 9},
    {u"Bookshelf Symbol Seven", 9},
    {u"BookshelfSymbolSeven", 9},
    {u"MS Reference Specialty", 10},
    {u"MSReferenceSpecialty", 10},
};

// Exact and case-sensitive. The terminator takes part in the comparison, so "Wingdings" against
// "Wingdings2" stops at 0 against '2', and neither string is read past its end.
bool SameName(const char16_t* a, const char16_t* b) {
    for (; *a == *b; ++a, ++b) {
        if (*a == 0) return true;
    }
    return false;
}

struct Fallback {
    char16_t from;
    char16_t to;
};

// What the commonest private-use characters show in whatever font, for text
// whose font is unknown or lacks the byte. Sorted by from.
constexpr Fallback kFallbacks[] = {
    {0xF020, 0x0020}, {0xF026, 0x0026}, {0xF028, 0x0028}, {0xF029, 0x0029}, {0xF02A, 0x002A},
    {0xF02B, 0x002B}, {0xF02D, 0x002D}, {0xF030, 0x0030}, {0xF031, 0x0031}, {0xF032, 0x0032},
    {0xF033, 0x0033}, {0xF034, 0x0034}, {0xF035, 0x0035}, {0xF036, 0x0036}, {0xF037, 0x0037},
    {0xF038, 0x0038}, {0xF039, 0x0039}, {0xF03D, 0x003D}, {0xF061, 0x03B1}, {0xF063, 0x25A1},
    {0xF06C, 0x25CF}, {0xF06D, 0x274D}, {0xF06E, 0x25A0}, {0xF06F, 0x25A1}, {0xF071, 0x03B8},
    {0xF075, 0x25C6}, {0xF076, 0x2756}, {0xF077, 0x25B7}, {0xF07B, 0x007B}, {0xF07D, 0x007D},
    {0xF09F, 0x2022}, {0xF0A1, 0x25CB}, {0xF0A2, 0x25A0}, {0xF0A3, 0x25A1}, {0xF0A7, 0x25AA},
    {0xF0A8, 0x25FB}, {0xF0B7, 0x2022}, {0xF0D2, 0x00AE}, {0xF0D3, 0x00A9}, {0xF0D4, 0x2122},
    {0xF0D8, 0x27A2}, {0xF0E0, 0x25C7}, {0xF0E2, 0x00AE}, {0xF0E8, 0x2717}, {0xF0FC, 0x2713},
};
static_assert(std::size(kFallbacks) == 45);
// FallbackOf searches by halves, so an entry out of order could make it miss characters that are
// in the table.
static_assert(std::is_sorted(std::begin(kFallbacks), std::end(kFallbacks),
                             [](const Fallback& a, const Fallback& b) { return a.from < b.from; }));

// The search gives the first entry not below c, which need not be c itself: 0xF021 lands on
// 0xF026, fails the equality test and is returned unchanged. The end is tested first because a c
// above the last key, such as 0xF8FF, has no entry to read.
char32_t FallbackOf(char16_t c) {
    const auto* it = std::lower_bound(std::begin(kFallbacks), std::end(kFallbacks), c,
                                      [](const Fallback& f, char16_t u) { return f.from < u; });
    return it != std::end(kFallbacks) && it->from == c ? it->to : c;
}

constexpr bool IsPrivateUse(char32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

}  // namespace

// Returns 0 for null and for a name not in the list; GetSymbolFontConverter has no converter for
// 0, so both cases end in the fallback.
SymbolFontId SymbolFontIdOf(const char16_t* fontName) {
    if (fontName == nullptr) return 0;
    for (const FontName& font : kFontNames) {
        if (SameName(fontName, font.name)) return font.id;
    }
    return 0;
}

// The result is null for an id outside 1 to 10. Otherwise it points to a static object shared by
// all callers, who must not delete it.
CUnicodeToCP* GetSymbolFontConverter(SymbolFontId id) {
    // Each built on its first request only, under the statics' own lock.
    switch (id) {
        case 1: {
            static CUnicode2SymbolCP converter;
            return &converter;
        }
        case 2: {
            static CUnicode2WingdingsCP converter;
            return &converter;
        }
        case 3: {
            static CUnicode2Wingdings2CP converter;
            return &converter;
        }
        case 4: {
            static CUnicode2Wingdings3CP converter;
            return &converter;
        }
        case 5: {
            static CUnicode2WebdingsCP converter;
            return &converter;
        }
        case 6: {
            static CUnicode2ZapfDingbatsCP converter;
            return &converter;
        }
        case 7: {
            static CUnicode2MarlettCP converter;
            return &converter;
        }
        case 8: {
            static CUnicode2MTExtraCP converter;
            return &converter;
        }
        case 9: {
            static CUnicode2BookshelfSymbolSevenCP converter;
            return &converter;
        }
        case 10: {
            static CUnicode2MSReferenceSpecialtyCP converter;
            return &converter;
        }
        default:
            return nullptr;
    }
}

// The font matters: 0xF061 gives 0x2714 under Marlett, but 0x03B1 from the fallback when fontName
// is null.
char32_t ResolveSymbolFontChar(char16_t c, const char16_t* fontName) {
    if (!IsPrivateUse(c)) return c;
    if (fontName != nullptr) {
        if (const CUnicodeToCP* converter = GetSymbolFontConverter(SymbolFontIdOf(fontName))) {
            // Only the low byte selects the glyph, so with a known font 0xE061 and 0xF061 resolve
            // alike; the fallback compares the whole unit and tells them apart.
            const unsigned char byte = static_cast<unsigned char>(c & 0xFF);
            // Backwards through the table; with one code point per byte, the first is the one.
            for (const auto& [codePoint, code] : converter->Main()) {
                if (code != byte) continue;
                if (!IsPrivateUse(codePoint)) return codePoint;
                // Symbol's own private glyphs: the registered, copyright and trade marks.
                switch (codePoint) {
                    case 0xF8E8:
                        return 0x00AE;
                    case 0xF8E9:
                        return 0x00A9;
                    case 0xF8EA:
                        return 0x2122;
                    // The font does have this byte, so its private code point stands and the
                    // fallback is not consulted.
                    default:
                        return codePoint;
                }
            }
        }
    }
    return FallbackOf(c);
}

}  // namespace torvid::pal
