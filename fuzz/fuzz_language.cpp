// Fuzzing of the language lookups over any text: user-locale names, tags and database names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "os/locale.h"
#include "os/test_seams.h"
#include "xelt/language.h"
#include "xelt/locale.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The bytes as a locale setting, as LANG would hold them.
    const std::string setting(reinterpret_cast<const char*>(data), size);
    if (setting.find('\0') == std::string::npos) {
        os::testing::SetUserLocaleOverride(setting.c_str());
        const os::UserLocaleNames names = os::UserLocaleName();
        Check(names.language.size() < 20 && names.country.size() < 20);
        Check(!names.language.empty() || names.country.empty());
        const os::LCID lcid = os::UserDefaultLcid();
        Check(lcid <= 0xFFFF);
        Check(names.language.empty() ? lcid == 0 : true);
        int id = -1;
        const int ok = xelt_GetSystemLanguage(&id);
        Check(ok ? (id >= 2 && id <= 233) : id == 1);
        const int system = CTorvidLocale::GetSystemLanguage();
        Check(system == 1 || CTorvidLocale::GetLanguageInfo(system) != nullptr);
        os::testing::SetUserLocaleOverride(nullptr);
    }

    // The bytes as UTF-16 units: a tag, and a database name.
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const std::u16string tag = text.substr(0, text.find(u'\0'));
    int id = -1;
    if (xelt_GetLanguageFromName(tag.c_str(), &id)) {
        Check(id >= 2 && id <= 233);
        xelt_wchar buffer[12];
        Check(xelt_GetNameFromLanguage(id, buffer, 12) == 1);
        // The tag written for the id is a known tag as well.
        int back = -1;
        Check(xelt_GetLanguageFromName(buffer, &back) == 1);
    } else {
        Check(id == 1);
    }
    if (const SLangInfo* row = CTorvidLocale::FindLanguageInfo(text)) {
        Check(row->m_canonicalName == text || row->m_description == text ||
              CTorvidLocale::ExtractLang(row->m_canonicalName) == text);
    }
    Check(CTorvidLocale::ExtractLang(text) + CTorvidLocale::ExtractNotLang(text) == text);
    return 0;
}
