// Symbol-font converters: the tables of Symbol, Wingdings and the other
// symbol fonts, and the resolver of their private-use characters.
// Internal to the library; nothing here is exported.
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>

namespace torvid::pal {

// ---- Font tables, as data ----

// Sixteen byte codes from first on: the code point shown at each, 0 for none.
struct SymbolFontRow {
    unsigned char first;
    char32_t cells[16];
};

// A further code point that the font shows with the glyph of another one.
struct SymbolFontAlias {
    char32_t from;
    char32_t to;
};

struct SymbolFontTable {
    std::span<const SymbolFontRow> rows;
    std::span<const SymbolFontAlias> aliases;
};

// One per font, each in a source file of its own.
extern const SymbolFontTable kSymbolFontSymbol;
extern const SymbolFontTable kSymbolFontWingdings;
extern const SymbolFontTable kSymbolFontWingdings2;
extern const SymbolFontTable kSymbolFontWingdings3;
extern const SymbolFontTable kSymbolFontWebdings;
extern const SymbolFontTable kSymbolFontZapfDingbats;
extern const SymbolFontTable kSymbolFontMarlett;
extern const SymbolFontTable kSymbolFontMTExtra;
extern const SymbolFontTable kSymbolFontBookshelfSymbolSeven;
extern const SymbolFontTable kSymbolFontMSReferenceSpecialty;

// ---- Converters ----

// A font's map from code points to its byte codes (the main map), and the
// code points it shows like those of the main map (the alias map). The maps
// never change after construction.
class CUnicodeToCP : private std::map<char32_t, unsigned char> {
  public:
    using MainMap = std::map<char32_t, unsigned char>;
    using AliasMap = std::map<char32_t, char32_t>;

    CUnicodeToCP(const CUnicodeToCP&) = delete;
    CUnicodeToCP& operator=(const CUnicodeToCP&) = delete;

    // The class's name, owned by the class: "CUnicode2SymbolCP".
    virtual const char16_t* GetConverterName() const = 0;

    // Code point => byte code, in ascending code-point order.
    const MainMap& Main() const { return *this; }
    // Code point => the main-map code point with the same glyph.
    const AliasMap& Aliases() const { return m_aliases; }

  protected:
    CUnicodeToCP() = default;
    // Not virtual: converters are only ever destroyed as their own class.
    ~CUnicodeToCP() = default;

    // Inserts the table's entries into both maps.
    void Fill(const SymbolFontTable& table);

  private:
    AliasMap m_aliases;
    std::u16string m_name;  // kept empty
};

class CUnicode2SymbolCP final : public CUnicodeToCP {
  public:
    CUnicode2SymbolCP();
    const char16_t* GetConverterName() const override;
};

class CUnicode2WingdingsCP final : public CUnicodeToCP {
  public:
    CUnicode2WingdingsCP();
    const char16_t* GetConverterName() const override;
};

class CUnicode2Wingdings2CP final : public CUnicodeToCP {
  public:
    CUnicode2Wingdings2CP();
    const char16_t* GetConverterName() const override;
};

class CUnicode2Wingdings3CP final : public CUnicodeToCP {
  public:
    CUnicode2Wingdings3CP();
    const char16_t* GetConverterName() const override;
};

class CUnicode2WebdingsCP final : public CUnicodeToCP {
  public:
    CUnicode2WebdingsCP();
    const char16_t* GetConverterName() const override;
};

class CUnicode2ZapfDingbatsCP final : public CUnicodeToCP {
  public:
    CUnicode2ZapfDingbatsCP();
    const char16_t* GetConverterName() const override;
};

class CUnicode2MarlettCP final : public CUnicodeToCP {
  public:
    CUnicode2MarlettCP();
    const char16_t* GetConverterName() const override;
};

class CUnicode2MTExtraCP final : public CUnicodeToCP {
  public:
    CUnicode2MTExtraCP();
    const char16_t* GetConverterName() const override;
};

class CUnicode2BookshelfSymbolSevenCP final : public CUnicodeToCP {
  public:
    CUnicode2BookshelfSymbolSevenCP();
    const char16_t* GetConverterName() const override;
};

class CUnicode2MSReferenceSpecialtyCP final : public CUnicodeToCP {
  public:
    CUnicode2MSReferenceSpecialtyCP();
    const char16_t* GetConverterName() const override;
};

// Font ids: 1 Symbol, 2 Wingdings, 3 Wingdings 2, 4 Wingdings 3, 5 Webdings,
// 6 ZapfDingbats, 7 Marlett, 8 MT Extra, 9 Bookshelf Symbol 7,
// 10 MS Reference Specialty; 0 no font.
using SymbolFontId = int;
constexpr SymbolFontId kSymbolFontCount = 10;

// The font id of a font name, matched exactly (case and blanks count).
//   u"Symbol" => 1; u"Wingdings 2" => 3; u"MT-Extra" => 8; u"symbol" => 0; null => 0
SymbolFontId SymbolFontIdOf(const char16_t* fontName);

// The converter of a font, built on its first request and kept until unload;
// null for an id outside 1..10. The caller never frees it.
//   1 => the Symbol converter; 6 => the ZapfDingbats converter; 0, 11, -1 => null
CUnicodeToCP* GetSymbolFontConverter(SymbolFontId id);

// The standard character that a unit of symbol-font text shows, given the
// name of its font (null: none known). Units outside U+E000..U+F8FF are
// returned as they are; only the low eight bits of the others count.
//   U+F041, u"Symbol" => U+0391; U+E041, u"Symbol" => U+0391;
//   U+F021, u"Wingdings 2" => U+1F58A; U+F06C, null => U+25CF; U+F0E3, null => U+F0E3
char32_t ResolveSymbolFontChar(char16_t c, const char16_t* fontName);

// ---- Text without private-use characters ----

// The UTF-8 path of ToMBCSNoPrivates.
//   u"<\u203DSymbol>\uF061", false => CE B1; u"\u2605", false => 2A; u"\u2605", true => E2 98 85
std::string ToUTF8NoPrivates(const char16_t* text, bool keepCharacters);

// The replacements of ToUTF8NoPrivates without keepCharacters: U+1D00 => U+0041.
const std::map<char32_t, char32_t>& NoPrivatesSubstitutions();

}  // namespace torvid::pal
