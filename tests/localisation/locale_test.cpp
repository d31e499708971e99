// The locale object: Init under generated locales, each in a process of its own; overrides,
// domains, copies and the layout a host relies on.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/locale.h"
#include "os/test_seams.h"
#include "support/child.h"
#include "xelt/locale.h"
#include "xelt/translation.h"

namespace {

constexpr unsigned kNoCount = 0xFFFFFFFF;

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? char(c) : '?';
    return out;
}

// The process-wide manager as a probe: the language it would choose, and the
// queries it was asked.
struct ProbeTranslation : CTorvidTranslation {
    std::u16string Choice() { return ChooseLanguageForDomain(u"app", u""); }
    mutable std::u16string lastDomain = u"<none>";
    mutable unsigned lastCount = 0;
    const std::u16string& GetString(const char16_t* id, const char16_t* plural, unsigned count,
                                    const char16_t* domain) const override {
        lastDomain = domain ? domain : u"<null>";
        lastCount = count;
        return CTorvidTranslation::GetString(id, plural, count, domain);
    }
    using CTorvidTranslation::GetString;
};

ProbeTranslation* InstallProbe() {
    auto* probe = new ProbeTranslation;
    CTorvidTranslation::SetTranslation(probe);
    return probe;
}

// The generated test locales, and a user whose language is the one given.
void UseTestLocales(const char* lang) {
    setenv("LOCPATH", XELT_TEST_LOCPATH, 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", lang, 1);
    std::setlocale(LC_ALL, "C");
}

int IdOf(const char16_t* canonicalName) {
    const SLangInfo* row = CTorvidLocale::FindLanguageInfo(canonicalName);
    return row ? row->m_language : -1;
}

struct InitRow {
    const char* what;
    const char* lang;          // the user's locale
    const char16_t* language;  // the id passed, by canonical name; null: the id below
    int id;
    bool result;
    bool ok;
    const char* name;     // GetName afterwards
    int storedId;         // GetLanguage afterwards; 0: the id passed
    const char* runtime;  // the C runtime's locale afterwards
    bool threadSet;       // the thread's LCID became the row's; else it is untouched
    const char* choice;   // the language the translation manager chooses afterwards
};

void PrintTo(const InitRow& row, std::ostream* os) { *os << row.what; }

class LocaleInit : public ::testing::TestWithParam<InitRow> {};

// Each row in a child: the runtime's locale and the thread's LCID are the process's.
TEST_P(LocaleInit, SetsTheLocalesTheObjectAndTheTranslationLanguage) {
    const InitRow row = GetParam();
    std::string out;
    int rc = xelt_test::RunInChild(
        [&] {
            UseTestLocales(row.lang);
            ProbeTranslation* probe = InstallProbe();
            probe->SetLanguage(u"xx");
            os::SetThreadLcid(0x0413);
            const int id = row.language ? IdOf(row.language) : row.id;
            CTorvidLocale locale;
            if (locale.IsOk() || locale.GetLanguage() != 1 || !locale.GetName().empty()) return 90;
            const bool result = locale.Init(id);
            const SLangInfo* info = CTorvidLocale::GetLanguageInfo(id);
            // 1: the row's LCID; 0: the thread's own, untouched.
            const int threadSet = os::ThreadLcid() == 0x0413                    ? 0
                                  : info && os::ThreadLcid() == info->GetLCID() ? 1
                                                                                : 2;
            std::printf(
                "%d %d %s %d %s %d %s", result, locale.IsOk(), Narrow(locale.GetName()).c_str(),
                locale.GetLanguage() == (row.storedId ? row.storedId : id) ? 1 : 0,
                std::setlocale(LC_ALL, nullptr), threadSet, Narrow(probe->Choice()).c_str());
            std::fflush(stdout);
            return 0;
        },
        &out);
    EXPECT_EQ(rc, 0);
    char expected[256];
    std::snprintf(expected, sizeof expected, "%d %d %s %d %s %d %s", row.result, row.ok, row.name,
                  1, row.runtime, row.threadSet, row.choice);
    EXPECT_EQ(out, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LocaleInit,
    ::testing::Values(
        // An explicit language with Windows ids: both locales, the names, the translation language.
        InitRow{"German", "C", u"de_DE", 0, true, true, "de_DE", 0, "de_DE.UTF-8", true, "de_DE"},
        // Without Windows ids: no locale is touched.
        InitRow{"Abkhazian", "C", nullptr, 2, true, true, "ab", 0, "C", false, "ab"},
        // 0: the user's default locale and language; the thread's locale stays; the
        // translation language is cleared, so the manager follows the system language.
        InitRow{"system", "fr_FR.UTF-8", nullptr, 0, true, true, "fr_FR", 80, "fr_FR.UTF-8", false,
                "fr_FR"},
        // The user's locale is one the system lacks: refused, the object untouched.
        InitRow{"system locale missing", "es_ES.UTF-8", nullptr, 0, false, false, "", 1, "C", false,
                "es_ES"},
        InitRow{"no system language", "C", nullptr, 0, false, false, "", 1, "C", false, "xx"},
        InitRow{"no language", "C", nullptr, 1, false, false, "", 1, "C", false, "xx"},
        InitRow{"no row", "C", nullptr, 234, false, false, "", 1, "C", false, "xx"},
        // An empty canonical name: the runtime's name of the locale, two letters lower-cased.
        InitRow{"Konkani", "C", nullptr, 122, true, true, "ko", 0, "kok_IN.UTF-8", true, ""},
        InitRow{"Manipuri", "C", nullptr, 137, true, true, "mn", 0, "mni_IN.UTF-8", true, ""},
        // A locale the system lacks: the thread's LCID and the translation language are set,
        // the object stays uninitialised.
        InitRow{"missing locale", "C", u"es_ES", 0, false, false, "", 1, "C", true, "es_ES"},
        // Windows ids without a locale name: initialised as with "C", yet false.
        InitRow{"no locale name", "C", u"en_JM", 0, false, true, "en_JM", 0, "C", true, "en_JM"}));

TEST(LocaleObject, ASecondInitKeepsTheNamesAndTakesTheLanguage) {
    int rc = xelt_test::RunInChild([] {
        UseTestLocales("C");
        ProbeTranslation* probe = InstallProbe();
        CTorvidLocale locale;
        if (locale.Init(1) || locale.IsOk()) return 1;  // a failed Init leaves room for another
        if (!locale.Init(80) || locale.GetName() != u"fr_FR") return 2;
        if (locale.Init(89)) return 3;
        if (locale.GetLanguage() != 89 || locale.GetName() != u"fr_FR") return 4;
        if (probe->Choice() != u"de_DE") return 5;
        if (std::string(std::setlocale(LC_ALL, nullptr)) != "de_DE.UTF-8") return 6;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

TEST(LocaleObject, OverridesAnswerFirstAndTheDomainIsPassedOn) {
    int rc = xelt_test::RunInChild([] {
        ProbeTranslation* probe = InstallProbe();
        CTorvidLocale locale;
        locale.SetExpandedString(u"Open", u"Auf");
        const std::u16string& text = locale.GetString(u"Open");
        if (text != u"Auf") return 1;
        if (&locale.GetString(u"Open", u"x", 2, u"app") != &text) return 2;
        if (probe->lastDomain != u"<none>") return 3;  // the manager was not asked
        locale.SetExpandedString(u"Open", u"Offen");   // replaced in the same string
        if (&locale.GetString(u"Open", u"app") != &text || text != u"Offen") return 4;

        // Other ids go to the manager: an empty domain when none is set or given.
        if (locale.GetString(u"Save") != u"Save" || probe->lastDomain != u"") return 5;
        if (probe->lastCount != kNoCount) return 6;
        locale.SetDomain(u"app");
        if (locale.GetString(u"file", u"files", 2) != u"files") return 7;
        if (probe->lastDomain != u"app" || probe->lastCount != 2) return 8;
        locale.GetString(u"Save", u"");
        if (probe->lastDomain != u"") return 9;  // an empty domain given stays empty
        locale.GetString(u"Save", u"tool");
        if (probe->lastDomain != u"tool") return 10;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

TEST(LocaleObject, CopiesCarryEverythingAndChangeApart) {
    int rc = xelt_test::RunInChild([] {
        UseTestLocales("C");
        CTorvidLocale locale;
        locale.SetExpandedString(u"Open", u"Auf");
        locale.SetDomain(u"app");
        if (!locale.Init(2)) return 1;
        CTorvidLocale copy(locale);
        CTorvidLocale assigned;
        assigned = locale;
        const CTorvidLocale& itself = assigned;
        assigned = itself;  // changes nothing
        for (CTorvidLocale* other : {&copy, &assigned}) {
            if (!other->IsOk() || other->GetLanguage() != 2 || other->GetName() != u"ab") return 2;
            if (other->GetString(u"Open") != u"Auf") return 3;
            other->SetExpandedString(u"Open", u"Offen");
            if (locale.GetString(u"Open") != u"Auf") return 4;
            if (other->Init(89)) return 5;  // initialised by the copy
        }
        CTorvidLocale fresh;
        copy = fresh;  // an uninitialised source resets the target
        if (copy.IsOk() || copy.GetLanguage() != 1 || !copy.GetName().empty()) return 6;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

TEST(LocaleLayout, FieldsAndVirtualSlots) {
    EXPECT_EQ(sizeof(CTorvidLocale), 8 + sizeof(std::map<std::u16string, std::u16string>) + 8 +
                                         3 * sizeof(std::u16string) + 8);
    auto slot = [](auto f) {
        std::ptrdiff_t raw;
        std::memcpy(&raw, &f, sizeof raw);
        return (raw - 1) / 8;  // a virtual member pointer holds 1 + the slot's offset
    };
    using Four = const std::u16string& (CTorvidLocale::*)(const char16_t*, const char16_t*,
                                                          unsigned, const char16_t*) const;
    using Two = const std::u16string& (CTorvidLocale::*)(const char16_t*, const char16_t*) const;
    EXPECT_EQ(slot(static_cast<Four>(&CTorvidLocale::GetString)), 2);  // after the destructor
    EXPECT_EQ(slot(static_cast<Two>(&CTorvidLocale::GetString)), 3);
}

}  // namespace
