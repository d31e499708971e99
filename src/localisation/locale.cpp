// The locale object: selecting a language for the process and looking texts up through its
// overrides and the translation manager.
#include <cctype>
#include <optional>

#include "localisation/language_database.h"
#include "os/locale.h"
#include "xelt/locale.h"
#include "xelt/translation.h"

// Selects a language by id and resolves message texts for it. Init finds the row in the language
// database, sets the thread and runtime locale, has DoInit store the names once, and passes the
// language to the shared CTorvidTranslation. GetString looks first in this object's overrides,
// filled by SetExpandedString, then asks the translation, with m_defaultDomain when the caller
// gives no domain. Init on an object already initialised returns false, yet still sets the locale,
// m_language and the translation's language.
CTorvidLocale::CTorvidLocale() : m_initialised(false), m_initInProgress(false), m_language(1) {
    GetLanguageDatabase();
}

CTorvidLocale::CTorvidLocale(const CTorvidLocale& other) = default;

CTorvidLocale& CTorvidLocale::operator=(const CTorvidLocale& other) {
    if (this != &other) {
        m_expandedStrings = other.m_expandedStrings;
        m_initialised = other.m_initialised;
        m_initInProgress = other.m_initInProgress;
        m_defaultDomain = other.m_defaultDomain;
        m_description = other.m_description;
        m_canonicalName = other.m_canonicalName;
        m_language = other.m_language;
    }
    return *this;
}

CTorvidLocale::~CTorvidLocale() = default;

bool CTorvidLocale::Init(int language) {
    if (m_initInProgress) return false;
    m_initInProgress = true;
    // Clears m_initInProgress on every way out, early returns and exceptions included; otherwise
    // one failed Init would make all later ones return false.
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{m_initInProgress};

    const int resolved = language == 0 ? GetSystemLanguage() : language;
    const SLangInfo* row = resolved == 1 ? nullptr : GetLanguageInfo(resolved);
    if (!row) return false;

    const std::u16string description = row->m_description;
    const std::u16string canonicalName = row->m_canonicalName;
    bool result = true;
    std::u16string localeString = u"C";
    std::optional<std::u16string> inForce;
    bool runtimeCalled = false;
    // Language 0 leaves the thread LCID alone and sets the runtime locale by an empty name. A row
    // whose primary id is 0 touches neither: localeString stays "C" and Init can still succeed.
    if (language == 0) {
        inForce = os::SetRuntimeLocale(u"");
        runtimeCalled = true;
    } else if (row->m_primaryLanguageId != 0) {
        os::SetThreadLcid(row->GetLCID());
        const std::u16string name = row->GetLocaleName();
        if (name.empty()) {
            // No runtime call is made here, so named stays true and DoInit still stores the names,
            // with "C", although Init returns false.
            result = false;
        } else {
            inForce = os::SetRuntimeLocale(name);
            runtimeCalled = true;
        }
    }
    // A refused locale leaves the object's names alone; the language is still
    // stored and handed on.
    bool named = true;
    if (runtimeCalled) {
        if (inForce)
            localeString = *inForce;
        else
            result = named = false;
    }
    if (named && !DoInit(description, canonicalName, localeString)) result = false;
    // Must follow DoInit, which resets m_language to 1. If the first Init is refused its locale,
    // the object is not initialised and keeps its old id.
    if (m_initialised) m_language = resolved;
    // Passes the id as it was asked for: 0 arrives as 0, not as the resolved system language.
    CTorvidTranslation::GetTranslation().SetLanguage(language);
    return result;
}

bool CTorvidLocale::DoInit(const std::u16string& description, const std::u16string& canonicalName,
                           const std::u16string& localeString) {
    if (m_initialised) return false;
    m_initialised = true;
    m_description = description;
    m_canonicalName = canonicalName;
    m_language = 1;
    // A row without a canonical name takes the first two units of the locale string in lower case:
    // "de_DE.UTF-8" gives "de", "C" gives "c".
    if (m_canonicalName.empty() && !localeString.empty()) {
        // The C runtime's tolower, on the units it is defined for here.
        auto lower = [](char16_t c) { return c < 0x80 ? char16_t(std::tolower(c)) : c; };
        m_canonicalName += lower(localeString[0]);
        if (localeString.size() > 1) m_canonicalName += lower(localeString[1]);
    }
    return true;
}

bool CTorvidLocale::IsOk() const { return m_initialised; }

int CTorvidLocale::GetLanguage() const { return m_language; }

const std::u16string& CTorvidLocale::GetName() const { return m_canonicalName; }

// An override disregards pluralId, count and domain: once set for a message id, the same text
// comes back for a count of 1 and of 5.
const std::u16string& CTorvidLocale::GetString(const char16_t* messageId, const char16_t* pluralId,
                                               unsigned int count, const char16_t* domain) const {
    if (messageId && !m_expandedStrings.empty()) {
        auto it = m_expandedStrings.find(messageId);
        if (it != m_expandedStrings.end()) return it->second;
    }
    return CTorvidTranslation::GetTranslation().GetString(
        messageId, pluralId, count, domain ? domain : m_defaultDomain.c_str());
}

const std::u16string& CTorvidLocale::GetString(const char16_t* messageId,
                                               const char16_t* domain) const {
    if (messageId && !m_expandedStrings.empty()) {
        auto it = m_expandedStrings.find(messageId);
        if (it != m_expandedStrings.end()) return it->second;
    }
    return CTorvidTranslation::GetTranslation().GetString(
        messageId, domain ? domain : m_defaultDomain.c_str());
}

// A null text stands for an empty one.
void CTorvidLocale::SetDomain(const char16_t* domain) { m_defaultDomain = domain ? domain : u""; }

// A null messageId files the text under u"", where GetString finds it for u"" but not for null,
// which skips the overrides.
void CTorvidLocale::SetExpandedString(const char16_t* messageId, const char16_t* text) {
    m_expandedStrings[messageId ? messageId : u""] = text ? text : u"";
}
