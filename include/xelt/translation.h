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
    // Untranslated: messageId for count 1 or 0xFFFFFFFF, else pluralId.
    virtual const std::u16string& GetString(const char16_t* messageId, const char16_t* pluralId,
                                            unsigned int count, const char16_t* domain) const;
    // GetString(messageId, messageId, 0xFFFFFFFF, domain), through the virtual table.
    virtual const std::u16string& GetString(const char16_t* messageId,
                                            const char16_t* domain) const;

    // Loads domain's catalog in the chosen language unless the host's own texts
    // (in messageIdLanguage) are already in it: true when loaded or not needed.
    bool AddCatalog(const char16_t* domain, int messageIdLanguage);
    // Loads domain's catalog in language, else in its part before the first "_"
    // ("de_DE" => "de"), and puts it in front of the chain.
    bool LoadCatalog(const char16_t* domain, const char16_t* language);
    bool IsLoaded(const char16_t* domain) const;

    // 0 clears the language (the system language is then chosen); any other id
    // takes that language's canonical name.
    void SetLanguage(int language);
    void SetLanguage(const char16_t* name);

    // The process-wide manager, made on first use.
    static CTorvidTranslation& GetTranslation();
    // Replaces the process-wide manager; the library owns (and deletes) it.
    static void SetTranslation(CTorvidTranslation* translation);
    // The interned copy of text.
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
