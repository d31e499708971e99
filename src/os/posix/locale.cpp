// The user's locale from the environment, and LCIDs through the table generated from Windows' data.
#include "os/locale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "os/posix/lcid_table.h"

#ifdef XELT_TESTING
#include <mutex>
#include <optional>

#include "os/test_seams.h"
#endif

namespace os {

namespace {

using detail::kLcidRowCount;
using detail::kLcidRows;
using detail::LcidRow;

// Windows answers the ISO queries into a buffer of 20 units.
constexpr std::size_t kIsoNameCapacity = 20;

#ifdef XELT_TESTING
std::mutex g_seamMutex;
std::optional<std::string> g_userLocaleOverride;
std::optional<LCID> g_lcidOverride;
testing::LcidLocaleNameFn g_localeNameOverride;
#endif

// The locale the user's messages follow, chosen as glibc chooses LC_MESSAGES.
std::string UserLocaleSetting() {
#ifdef XELT_TESTING
    {
        std::lock_guard<std::mutex> lock(g_seamMutex);
        if (g_userLocaleOverride) return *g_userLocaleOverride;
    }
#endif
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return value;
    }
    return {};
}

struct ParsedLocale {
    std::string language;
    std::string country;
    std::string modifier;
};

bool IsIsoName(std::string_view name) {
    if (name.size() >= kIsoNameCapacity) return false;
    for (char c : name) {
        bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit) return false;
    }
    return true;
}

// ll[_CC][.codeset][@modifier]; anything else, and C or POSIX, is no locale.
ParsedLocale ParseLocale(const std::string& name) {
    ParsedLocale parsed;
    std::size_t end = name.find_first_of("_.@");
    std::string language = name.substr(0, end);
    std::string country;
    if (end != std::string::npos && name[end] == '_') {
        std::size_t countryEnd = name.find_first_of(".@", end + 1);
        country = name.substr(
            end + 1, countryEnd == std::string::npos ? std::string::npos : countryEnd - end - 1);
    }
    if (language == "C" || language == "POSIX") return parsed;
    // Language codes have two letters or more; "c" is no locale of glibc's, and
    // must not become the one-letter tag "c".
    if (language.size() < 2) return parsed;
    if (!IsIsoName(language) || !IsIsoName(country)) return parsed;
    parsed.language = language;
    parsed.country = country;
    std::size_t at = name.find('@');
    if (at != std::string::npos) parsed.modifier = name.substr(at + 1);
    return parsed;
}

std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

bool HasSortSuffix(const LcidRow& row) { return std::strchr(row.windowsName, '_') != nullptr; }

// The row of a glibc name; of two rows that share one, the one without a sort suffix.
const LcidRow* FindByPosixName(const std::string& name) {
    const LcidRow* found = nullptr;
    for (std::size_t i = 0; i < kLcidRowCount; ++i) {
        const LcidRow& row = kLcidRows[i];
        if (name != row.posixName) continue;
        if (!HasSortSuffix(row)) return &row;
        if (!found) found = &row;
    }
    return found;
}

const LcidRow* FindByLangId(LANGID langId) {
    for (std::size_t i = 0; i < kLcidRowCount; ++i) {
        if (kLcidRows[i].langId == langId) return &kLcidRows[i];
    }
    return nullptr;
}

LCID LcidOfLocale(const ParsedLocale& locale) {
    if (locale.language.empty()) return 0;
    if (!locale.country.empty()) {
        const std::string base = locale.language + "_" + locale.country;
        const LcidRow* row = nullptr;
        if (!locale.modifier.empty()) row = FindByPosixName(base + "@" + locale.modifier);
        if (!row) row = FindByPosixName(base);
        if (row) return row->langId;
    }
    for (std::size_t i = 0; i < kLcidRowCount; ++i) {
        const LcidRow& row = kLcidRows[i];
        if (locale.language != row.iso639) continue;
        if (HasSortSuffix(row) && *row.posixName) {
            if (const LcidRow* plain = FindByPosixName(row.posixName)) return plain->langId;
        }
        return row.langId;
    }
    return 0;
}

}  // namespace

UserLocaleNames UserLocaleName() {
    ParsedLocale parsed = ParseLocale(UserLocaleSetting());
    return {Widen(parsed.language), Widen(parsed.country)};
}

LCID UserDefaultLcid() {
#ifdef XELT_TESTING
    {
        std::lock_guard<std::mutex> lock(g_seamMutex);
        if (g_lcidOverride) return *g_lcidOverride;
    }
#endif
    return LcidOfLocale(ParseLocale(UserLocaleSetting()));
}

std::u16string LcidLocaleName(LCID lcid) {
#ifdef XELT_TESTING
    {
        std::lock_guard<std::mutex> lock(g_seamMutex);
        if (g_localeNameOverride) return g_localeNameOverride(lcid);
    }
#endif
    // Bits 16 to 19 choose a sort order; the bits above them are reserved.
    if (lcid >> 20) return {};
    const LcidRow* row = FindByLangId(static_cast<LANGID>(lcid & 0xFFFF));
    if (!row || !*row->posixName) return {};
    std::string_view name = row->posixName;
    std::size_t at = name.find('@');
    std::string result(name.substr(0, at));
    result += ".UTF-8";
    if (at != std::string_view::npos) result += name.substr(at);
    return Widen(result);
}

std::optional<std::u16string> SetRuntimeLocale(const std::u16string& name) {
    // Locale names are ASCII; anything else is no locale the runtime knows.
    std::string narrow;
    for (char16_t c : name) {
        if (c == 0 || c >= 0x80) return std::nullopt;
        narrow += static_cast<char>(c);
    }
    const char* inForce = std::setlocale(LC_ALL, narrow.c_str());
    if (!inForce) return std::nullopt;
    // A composite name ("LC_CTYPE=...;...") is handed back as it stands.
    std::u16string wide;
    for (const char* p = inForce; *p; ++p)
        wide += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return wide;
}

namespace {
// 0: not set on this thread.
thread_local LCID t_threadLcid = 0;
}  // namespace

void SetThreadLcid(LCID lcid) { t_threadLcid = lcid; }

LCID ThreadLcid() { return t_threadLcid ? t_threadLcid : UserDefaultLcid(); }

#ifdef XELT_TESTING
namespace testing {

void SetUserLocaleOverride(const char* name) {
    std::lock_guard<std::mutex> lock(g_seamMutex);
    if (name)
        g_userLocaleOverride = name;
    else
        g_userLocaleOverride.reset();
}

void SetUserDefaultLcidOverride(std::optional<std::uint32_t> lcid) {
    std::lock_guard<std::mutex> lock(g_seamMutex);
    g_lcidOverride = lcid;
}

void SetLcidLocaleNameOverride(LcidLocaleNameFn fn) {
    std::lock_guard<std::mutex> lock(g_seamMutex);
    g_localeNameOverride = std::move(fn);
}

}  // namespace testing
#endif

}  // namespace os
