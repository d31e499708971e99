// The language database's rows (SLangInfo) and the locale class CTorvidLocale.
#ifndef XELT_LOCALE_H
#define XELT_LOCALE_H

#include <cstdint>
#include <string>

#include "xelt/api.h"
#include "xelt/xchar.h"

// One row of the language database, for one language id from 2 to 233.
struct XELT_API SLangInfo {
    SLangInfo();  // numbers 0, strings empty
    SLangInfo(const SLangInfo& other);
    SLangInfo(SLangInfo&& other) noexcept;  // leaves the source's strings empty
    SLangInfo& operator=(const SLangInfo& other);
    SLangInfo& operator=(SLangInfo&& other) noexcept;
    ~SLangInfo();

    // The row's LANGID, its sublanguage id above the low 10 bits of its primary one:
    // 1a/3 => 0x0C1A; a row without Windows ids => 0.
    unsigned int GetLCID() const;
    // The name under which setlocale knows the row's LCID, or empty when the
    // system has no locale for it: "de_DE" (07/1) => u"de_DE.UTF-8";
    // "sr_YU@latin" (1a/2) => u"sr_RS.UTF-8@latin"; "en_JM" (09/8) => u""; "ab" (no ids) => u"".
    std::u16string GetLocaleName() const;

    std::int32_t m_language;            // 2 to 233; 0 in a default row
    std::u16string m_canonicalName;     // "de_DE", "ast", "sr_YU@latin"; empty on rows 122 and 137
    std::uint32_t m_primaryLanguageId;  // Windows primary language id; 0 = no Windows ids
    std::uint32_t m_subLanguageId;      // Windows sublanguage id; 0 = no Windows ids
    std::u16string m_description;       // "German (Swiss)"
    std::uint32_t m_layoutDirection;    // 1 = right to left, 0 = left to right
};

// A locale of the library, chosen by language id. The static members below
// work over the language database and need no object; rows they hand out
// stay valid until the library unloads.
class XELT_API CTorvidLocale {
  public:
    // The row of a language id; 0 stands for the user's system language:
    // 89 => the "de_DE" row; 1, 234, -5 => null; 0 => the system language's row, or null.
    static const SLangInfo* GetLanguageInfo(int language);
    // The row whose canonical name or description is name, the first in id
    // order; else the first whose language code is name; else null. Case matters:
    //   u"German" => 89; u"de" => 89; u"zh_TW" => 45; u"de_de" => null; u"" => 122.
    static const SLangInfo* FindLanguageInfo(const std::u16string& name);
    // The canonical name of a language id: 89 => u"de_DE"; 0, 1, 122, 234 => u"".
    static std::u16string GetLanguageCanonicalName(int language);
    // The language id of the user's default locale, the first row with its
    // Windows ids: 0x0401 => 7; 0x0809 => 58; no locale or no row => 1.
    static int GetSystemLanguage();
    // The text before the first "_": u"sr_YU@latin" => u"sr"; u"ca" => u"ca"; u"_x" => u"".
    static std::u16string ExtractLang(const std::u16string& canonicalName);
    // The text from the first "_" on: u"sr_YU@latin" => u"_YU@latin"; u"ca" => u"".
    static std::u16string ExtractNotLang(const std::u16string& canonicalName);
};

#endif
