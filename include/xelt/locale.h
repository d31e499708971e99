// The language database's rows (SLangInfo) and the locale class CTorvidLocale.
#ifndef XELT_LOCALE_H
#define XELT_LOCALE_H

#include <cstdint>
#include <map>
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

// A locale of the library, chosen by language id: Init sets the C runtime's
// locale of the process and the translation manager's language; GetString
// answers from the object's own override texts first, then from the process-wide
// translation manager. The static members work over the language database and
// need no object; rows they hand out stay valid until the library unloads.
class XELT_API CTorvidLocale {
  public:
    // No overrides, no domain, no language (1); the language database is made.
    CTorvidLocale();
    CTorvidLocale(const CTorvidLocale& other);
    CTorvidLocale& operator=(const CTorvidLocale& other);
    virtual ~CTorvidLocale();

    // The override of messageId, else the translation manager's answer in
    // domain (null: the default domain; empty: every catalog):
    //   u"file", u"files", 2 => u"Dateien" when overridden so; untranslated => u"files"
    virtual const std::u16string& GetString(const char16_t* messageId, const char16_t* pluralId,
                                            unsigned int count,
                                            const char16_t* domain = nullptr) const;
    //   u"Open" => u"\u00D6ffnen" with a German catalog loaded; untranslated => u"Open"
    virtual const std::u16string& GetString(const char16_t* messageId,
                                            const char16_t* domain = nullptr) const;

    // Selects a language (0: the user's system language): sets the runtime's
    // locale of the process and, for an explicit language with Windows ids, the
    // thread's locale; records the language in the object once and hands it to
    // the translation manager. True when this call initialised the object:
    //   89 => true, GetName() u"de_DE"; 2 => true without touching any locale;
    //   1, 234 => false, nothing changed; a second Init => false, names kept
    bool Init(int language = 0);
    bool IsOk() const;
    int GetLanguage() const;                // 1 until Init stores one
    const std::u16string& GetName() const;  // u"de_DE"; empty before Init
    // The domain GetString uses when given none.
    void SetDomain(const char16_t* domain);
    // The override text of messageId, added or replaced in place.
    void SetExpandedString(const char16_t* messageId, const char16_t* text);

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

  private:
    // Records the names on the first call only; an empty canonical name takes
    // the locale string's first two letters: "", "kok_IN.UTF-8" => u"ko".
    bool DoInit(const std::u16string& description, const std::u16string& canonicalName,
                const std::u16string& localeString);

    std::map<std::u16string, std::u16string> m_expandedStrings;
    bool m_initialised;
    bool m_initInProgress;
    std::u16string m_defaultDomain;
    std::u16string m_description;
    std::u16string m_canonicalName;
    int m_language;
};

#endif
