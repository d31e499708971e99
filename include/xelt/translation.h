// The translation manager: a chain of message catalogs and the language the host wants.
#ifndef XELT_TRANSLATION_H
#define XELT_TRANSLATION_H

#include <string>

#include "xelt/api.h"
#include "xelt/xchar.h"

class MsgCatalog;

// Catalogs are GNU gettext MO files under the support folder:
//   <support>\lang\<canonical name>\<domain>.mo   (then <support>\lang\<language>\ ...)
// The most recently loaded catalog is asked first. Lookups never fail: a text
// without a translation comes back as an interned copy of itself, valid until
// the library unloads; a translation lives as long as the manager holding it.
class XELT_API CTorvidTranslation {
  public:
    CTorvidTranslation();  // no catalogs, no language
    // The copy translates as the source does now, with catalogs of its own.
    CTorvidTranslation(const CTorvidTranslation& other);
    CTorvidTranslation& operator=(const CTorvidTranslation& other);
    virtual ~CTorvidTranslation();

    // The translation of messageId (form 0), looked up in domain's newest
    // catalog, or in every catalog, newest first, when domain is null or empty.
    // Untranslated: messageId for count 1 or 0xFFFFFFFF, else pluralId (empty when null).
    //   u"file", u"files", 2, u"app" => u"Datei" (translated, whatever the count);
    //   u"dir", u"dirs", 2, u"app" => u"dirs"; u"dir", u"dirs", 1, u"app" => u"dir"
    // Form j of a plural entry is asked for as the id followed by the unit j:
    //   u"file\x01" => u"Dateien"
    virtual const std::u16string& GetString(const char16_t* messageId, const char16_t* pluralId,
                                            unsigned int count, const char16_t* domain) const;
    // GetString(messageId, messageId, 0xFFFFFFFF, domain), through the virtual table:
    //   u"Open", u"app" => u"Öffnen"; u"Open", u"none" => u"Open"; nullptr => u""
    virtual const std::u16string& GetString(const char16_t* messageId,
                                            const char16_t* domain) const;

    // Loads domain's catalog in the chosen language unless the host's own texts
    // (in messageIdLanguage) are already in it: true when loaded or not needed.
    // With "de_DE" chosen: u"app", 60 (en_US) => loads lang\de_DE\app.mo, else
    // lang\de\app.mo; u"app", 89 (de_DE) => true, nothing loaded; no choice => false
    bool AddCatalog(const char16_t* domain, int messageIdLanguage);
    // Loads domain's catalog in language, else in its part before the first "_",
    // and puts it in front of the chain: u"app", u"de_DE" => lang\de_DE\app.mo,
    // else lang\de\app.mo; u"app", u"_x" => then lang\app.mo; nullptr, u"" => false
    bool LoadCatalog(const char16_t* domain, const char16_t* language);
    // Whether a catalog of exactly that domain is loaded: u"app" => true; u"App" => false.
    bool IsLoaded(const char16_t* domain) const;

    // The language of the next AddCatalog: 89 => "de_DE"; 0, 1, 122 => none (the
    // system language is then chosen). Catalogs already loaded stay.
    void SetLanguage(int language);
    // u"de_DE" => "de_DE"; nullptr => none.
    void SetLanguage(const char16_t* name);

    // The process-wide manager, made on first use.
    static CTorvidTranslation& GetTranslation();
    // Replaces the process-wide manager; the library owns (and deletes) it.
    static void SetTranslation(CTorvidTranslation* translation);
    // The interned copy of text, the same object for equal texts until the library unloads.
    static const std::u16string& GetUntranslatedString(const std::u16string& text);

  protected:
    // The chosen language, else the system language's canonical name.
    virtual std::u16string ChooseLanguageForDomain(const char16_t* domain,
                                                   const char16_t* messageIdLanguage);

  private:
    MsgCatalog* FindCatalog(const char16_t* domain) const;

    MsgCatalog* m_catalogs = nullptr;
    std::u16string m_languageName;
};

#endif
