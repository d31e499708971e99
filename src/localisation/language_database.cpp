// The language database and the lookups over it: SLangInfo's members and CTorvidLocale's statics.
#include "localisation/language_database.h"

#include <utility>

#include "os/locale.h"

// Builds one map from language id to SLangInfo on first use and answers the lookups from it, so
// the row pointers handed out stay valid until the map is destroyed at exit. GetSystemLanguage
// turns the user's LCID into an id by comparing primary and sublanguage ids with the rows;
// GetLanguageInfo calls it for id 0, while FindLanguageInfo searches by text. Id 1 stands for no
// match and has no row, so looking it up gives null.
SLangInfo::SLangInfo()
    : m_language(0), m_primaryLanguageId(0), m_subLanguageId(0), m_layoutDirection(0) {}
SLangInfo::SLangInfo(const SLangInfo& other) = default;
SLangInfo::SLangInfo(SLangInfo&& other) noexcept = default;
SLangInfo& SLangInfo::operator=(const SLangInfo& other) = default;
SLangInfo& SLangInfo::operator=(SLangInfo&& other) noexcept = default;
SLangInfo::~SLangInfo() = default;

// Packs the ids as a Windows LCID with sort order 0: primary 7 and sublanguage 3 give 0x0C00 |
// 0x07 = 0x0C07, which GetSystemLanguage takes apart again. The 16-bit cast drops sublanguage bits
// that would spill into the sort order.
unsigned int SLangInfo::GetLCID() const {
    return static_cast<std::uint16_t>(m_subLanguageId << 10) | (m_primaryLanguageId & 0xFFFF);
}

std::u16string SLangInfo::GetLocaleName() const { return os::LcidLocaleName(GetLCID()); }

const std::map<int, SLangInfo>& GetLanguageDatabase() {
    // Map and rows are made together under the static's one-time initialisation,
    // so a thread that comes while another builds the table sees it whole.
    static const std::map<int, SLangInfo> database = [] {
        std::map<int, SLangInfo> rows;
        for (std::size_t i = 0; i < kLanguageRowCount; ++i) {
            const LanguageRow& row = kLanguageRows[i];
            SLangInfo info;
            info.m_language = row.language;
            info.m_canonicalName = row.canonicalName;
            info.m_primaryLanguageId = row.primaryLanguageId;
            info.m_subLanguageId = row.subLanguageId;
            info.m_description = row.description;
            info.m_layoutDirection = row.layoutDirection;
            // The hint makes each insert cheap only because the rows ascend by id; of a repeated
            // id the first row would stay.
            rows.emplace_hint(rows.end(), row.language, std::move(info));
        }
        return rows;
    }();
    return database;
}

const SLangInfo* CTorvidLocale::GetLanguageInfo(int language) {
    const std::map<int, SLangInfo>& database = GetLanguageDatabase();
    if (language == 0) language = GetSystemLanguage();
    auto it = database.find(language);
    return it == database.end() ? nullptr : &it->second;
}

const SLangInfo* CTorvidLocale::FindLanguageInfo(const std::u16string& name) {
    const SLangInfo* byLanguageCode = nullptr;
    for (const auto& [language, row] : GetLanguageDatabase()) {
        if (name == row.m_canonicalName || name == row.m_description) return &row;
        // The first match on the language part alone is only remembered, because a later row may
        // still match in full: "de" takes a row "de_AT" only when no row is called "de".
        if (!byLanguageCode && name == ExtractLang(row.m_canonicalName)) byLanguageCode = &row;
    }
    return byLanguageCode;
}

std::u16string CTorvidLocale::GetLanguageCanonicalName(int language) {
    // 0 is no language here, not the system's.
    if (static_cast<unsigned>(language) <= 1) return {};
    // A negative id passes the check above as a large unsigned value, finds no row and so gives an
    // empty text.
    const SLangInfo* row = GetLanguageInfo(language);
    return row ? row->m_canonicalName : std::u16string();
}

int CTorvidLocale::GetSystemLanguage() {
    const std::map<int, SLangInfo>& database = GetLanguageDatabase();
    const os::LCID lcid = os::UserDefaultLcid();
    if (lcid == 0) return 1;
    const unsigned langId = lcid & 0xFFFF;  // the sort order is not part of the language
    const unsigned primary = langId & 0x3FF;
    const unsigned sub = langId >> 10;
    for (const auto& [language, row] : database) {
        if (row.m_primaryLanguageId == primary && row.m_subLanguageId == sub) return language;
    }
    return 1;
}

std::u16string CTorvidLocale::ExtractLang(const std::u16string& canonicalName) {
    return canonicalName.substr(0, canonicalName.find(u'_'));
}

std::u16string CTorvidLocale::ExtractNotLang(const std::u16string& canonicalName) {
    std::size_t underscore = canonicalName.find(u'_');
    return underscore == std::u16string::npos ? std::u16string() : canonicalName.substr(underscore);
}
