// Language tags: the tag tables made at load (step 3a of the load order) and the flat language
// functions.
#include "localisation/language_tags.h"

#include "os/locale.h"
#include "platform/load_order.h"
#include "xelt/language.h"

CLanguageTagTables::CLanguageTagTables() {
    FillTagById();
    FillIdByTag();
}

void CLanguageTagTables::FillTagById() {
    m_tagById.clear();
    for (std::size_t i = 0; i < kTagsByIdCount; ++i)
        m_tagById.emplace_hint(m_tagById.end(), kTagsById[i].language, kTagsById[i].tag);
}

void CLanguageTagTables::FillIdByTag() {
    m_idByTag.clear();
    for (const auto& [language, tag] : m_tagById) m_idByTag.emplace(tag, language);
    for (std::size_t i = 0; i < kSharedTagsCount; ++i)
        m_idByTag[kSharedTags[i].tag] = kSharedTags[i].language;
    for (std::size_t i = 0; i < kFurtherTagsCount; ++i)
        m_idByTag.emplace(kFurtherTags[i].tag, kFurtherTags[i].language);
}

std::u16string CLanguageTagTables::GetTag(int language) const {
    auto it = m_tagById.find(language);
    return it == m_tagById.end() ? std::u16string() : it->second;
}

XELT_LOAD_STEP(kLoadStepLanguageTags) const CLanguageTagTables g_languageTagTables;

#ifdef XELT_TESTING
XELT_LOAD_STEP(kLoadStepLanguageTags) static LoadStepMark<'a', 'A'> g_languageTagTablesMark;
#endif

namespace {

constexpr std::size_t kMinTagCapacity = 6;
constexpr int kFirstLanguage = 2;
constexpr int kLastLanguage = 233;
constexpr int kNoLanguage = 1;

}  // namespace

extern "C" {

XELT_API int xelt_GetLanguageFromName(const xelt_wchar* name, int* language) {
    if (!name || !language) return 0;
    try {
        std::u16string tag(name);
        for (char16_t& unit : tag) {
            if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
        }
        auto it = g_languageTagTables.m_idByTag.find(tag);
        *language = it == g_languageTagTables.m_idByTag.end() ? kNoLanguage : it->second;
    } catch (...) {  // nothing may leave a flat function
        return 0;
    }
    return *language != kNoLanguage ? 1 : 0;
}

XELT_API int xelt_GetNameFromLanguage(int language, xelt_wchar* buffer, size_t capacity) {
    // The capacity rule holds even for a tag that would fit in less.
    if (!buffer || capacity < kMinTagCapacity) return 0;
    if (language < kFirstLanguage || language > kLastLanguage) return 0;
    try {
        const std::u16string tag = g_languageTagTables.GetTag(language);
        if (tag.empty() || tag.size() + 1 > capacity) return 0;  // ids 39 and 122 have none
        tag.copy(buffer, tag.size());
        buffer[tag.size()] = 0;
    } catch (...) {  // nothing may leave a flat function
        return 0;
    }
    return 1;
}

XELT_API int xelt_GetSystemLanguage(int* language) {
    if (!language) return 0;
    try {
        // A name that cannot be read adds nothing: "de" without a country gives "de-".
        const os::UserLocaleNames names = os::UserLocaleName();
        std::u16string candidates[3];
        candidates[0] = names.language + u"_" + names.country;
        candidates[0][candidates[0].find(u'_')] = u'-';
        candidates[1] = candidates[0].substr(0, candidates[0].find(u'.'));
        candidates[2] = candidates[1].substr(0, candidates[1].find(u'-'));
        for (const std::u16string& candidate : candidates) {
            if (xelt_GetLanguageFromName(candidate.c_str(), language)) return 1;
        }
    } catch (...) {  // nothing may leave a flat function
        return 0;
    }
    return 0;
}

}  // extern "C"
