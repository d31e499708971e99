// Tests of the locale service: the user's locale from the environment, its LCID, and locale names.
#include "os/locale.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "os/posix/lcid_table.h"
#include "os/test_seams.h"
#include "support/child.h"

namespace {

// The user's locale as LC_ALL, LC_MESSAGES and LANG give it, restored at scope end.
struct ScopedUserLocale {
    ScopedUserLocale(const char* all, const char* messages, const char* lang)
        : m_all("LC_ALL", all), m_messages("LC_MESSAGES", messages), m_lang("LANG", lang) {}
    xelt_test::ScopedEnv m_all;
    xelt_test::ScopedEnv m_messages;
    xelt_test::ScopedEnv m_lang;
};

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST(LocaleTest, UserLocaleNamesFollowLcAllThenLcMessagesThenLang) {
    struct Row {
        const char* all;
        const char* messages;
        const char* lang;
        const char* language;
        const char* country;
    };
    const Row rows[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "de", "DE"},
        {nullptr, nullptr, "sr_RS@latin", "sr", "RS"},
        {nullptr, nullptr, "sr_RS.UTF-8@latin", "sr", "RS"},
        {nullptr, nullptr, "de", "de", ""},
        {nullptr, nullptr, "kok_IN", "kok", "IN"},
        {nullptr, nullptr, "en_029", "en", "029"},
        {"fr_SN.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", "fr", "SN"},
        {"", "de_DE.UTF-8", "en_US.UTF-8", "de", "DE"},  // empty counts as unset
        {nullptr, "", "en_US.UTF-8", "en", "US"},
        {nullptr, nullptr, "C", "", ""},
        {nullptr, nullptr, "POSIX", "", ""},
        {nullptr, nullptr, "C.UTF-8", "", ""},
        {nullptr, nullptr, "C.utf8", "", ""},
        {nullptr, nullptr, "c", "", ""},  // glibc's C is upper-case; no language has one letter
        {nullptr, nullptr, "c_DE.UTF-8", "", ""},
        {nullptr, nullptr, nullptr, "", ""},
        {"C", nullptr, "de_DE.UTF-8", "", ""},  // LC_ALL wins even when it names no language
        // Not of the form ll[_CC][.codeset][@modifier]: no locale.
        {nullptr, nullptr, "/usr/share/de_DE", "", ""},
        {nullptr, nullptr, "de-DE", "", ""},
        {nullptr, nullptr, "d\xC3\xA9_DE", "", ""},
        {nullptr, nullptr, "_DE.UTF-8", "", ""},
        {nullptr, nullptr, "abcdefghijklmnopqrst_DE", "", ""},  // 20 units: no longer a name
        {nullptr, nullptr, "abcdefghijklmnopqrs_DE", "abcdefghijklmnopqrs", "DE"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.all ? row.all : "-") + " / " +
                     (row.messages ? row.messages : "-") + " / " + (row.lang ? row.lang : "-"));
        ScopedUserLocale locale(row.all, row.messages, row.lang);
        os::UserLocaleNames names = os::UserLocaleName();
        EXPECT_EQ(Narrow(names.language), row.language);
        EXPECT_EQ(Narrow(names.country), row.country);
    }
}

TEST(LocaleTest, UserDefaultLcidFromTheTable) {
    struct Row {
        const char* lang;
        os::LCID lcid;
    };
    const Row rows[] = {
        {"en_US.UTF-8", 0x0409},
        {"de_DE.UTF-8", 0x0407},
        {"de_AT", 0x0C07},
        {"de_DE.UTF-8@euro", 0x0407},  // a modifier no row names is ignored
        {"sr_RS", 0x0C1A},
        {"sr_RS@latin", 0x081A},
        {"sr_RS.UTF-8@latin", 0x081A},
        {"uz_UZ@cyrillic", 0x0843},
        {"uz_UZ", 0x0443},
        {"ks_IN@devanagari", 0x0860},
        {"es_ES.UTF-8", 0x0C0A},  // shared with es-ES_tradnl: the row without the sort suffix
        // A language alone or a country the table lacks: the language's first row.
        {"fr_SN.UTF-8", 0x040C},
        {"fr", 0x040C},
        {"pt", 0x0416},
        {"es", 0x0C0A},
        {"es_XX", 0x0C0A},
        {"sr", 0x081A},
        {"nn", 0x0814},
        {"sd_IN", 0x0459},
        {"kok_IN.UTF-8", 0x0457},
        {"xx_XX", 0},
        {"C", 0},
        {"POSIX", 0},
        {"C.UTF-8", 0},
        {"de-DE", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lang);
        ScopedUserLocale locale(nullptr, nullptr, row.lang);
        EXPECT_EQ(os::UserDefaultLcid(), row.lcid);
    }
    ScopedUserLocale none(nullptr, nullptr, nullptr);
    EXPECT_EQ(os::UserDefaultLcid(), 0u);
}

TEST(LocaleTest, LocaleNameOfAnLcid) {
    struct Row {
        os::LCID lcid;
        const char* name;
    };
    const Row rows[] = {
        {0x0407, "de_DE.UTF-8"},
        {0x0401, "ar_SA.UTF-8"},
        {0x081A, "sr_RS.UTF-8@latin"},
        {0x0C1A, "sr_RS.UTF-8"},
        {0x0459, "sd_IN.UTF-8@devanagari"},
        {0x0457, "kok_IN.UTF-8"},
        {0x040A, "es_ES.UTF-8"},  // both Spanish sorts keep the name
        {0x0C0A, "es_ES.UTF-8"},
        {0x00010407, "de_DE.UTF-8"},  // a sort order does not change the language
        {0x00100407, ""},             // reserved bits
        {0x1404, ""},                 // glibc has no zh_MO
        {0x2409, ""},
        {0x101A, ""},  // no such LCID in the table
        {0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lcid);
        EXPECT_EQ(Narrow(os::LcidLocaleName(row.lcid)), row.name);
    }
}

// The generated table: ascending, each LANGID once, names of the expected form.
TEST(LocaleTest, LcidTableIsOrderedAndWellFormed) {
    using os::detail::kLcidRowCount;
    using os::detail::kLcidRows;
    ASSERT_EQ(kLcidRowCount, 143u);
    for (std::size_t i = 0; i < kLcidRowCount; ++i) {
        const os::detail::LcidRow& row = kLcidRows[i];
        SCOPED_TRACE(row.windowsName);
        if (i > 0) {
            EXPECT_LT(kLcidRows[i - 1].langId, row.langId);
        }
        EXPECT_GE(std::string(row.iso639).size(), 2u);
        EXPECT_FALSE(std::string(row.iso3166).empty());
        std::string posix = row.posixName;
        if (!posix.empty()) {
            EXPECT_EQ(posix.rfind(row.iso639, 0), 0u) << posix;
        }
        EXPECT_EQ(posix.find('?'), std::string::npos);
    }
}

TEST(LocaleTest, SeamsReplaceTheUserLocaleAndTheLcid) {
    ScopedUserLocale locale(nullptr, nullptr, "en_US.UTF-8");
    os::testing::SetUserLocaleOverride("de_CH.UTF-8");
    EXPECT_EQ(os::UserLocaleName().country, u"CH");
    EXPECT_EQ(os::UserDefaultLcid(), 0x0807u);
    os::testing::SetUserDefaultLcidOverride(0x0401);
    EXPECT_EQ(os::UserDefaultLcid(), 0x0401u);
    EXPECT_EQ(os::UserLocaleName().language, u"de");  // the names keep the locale's
    os::testing::SetUserDefaultLcidOverride(0);
    EXPECT_EQ(os::UserDefaultLcid(), 0u);
    os::testing::SetLcidLocaleNameOverride([](std::uint32_t lcid) {
        return lcid == 0x0407 ? std::u16string(u"xx_XX.UTF-8") : std::u16string();
    });
    EXPECT_EQ(os::LcidLocaleName(0x0407), u"xx_XX.UTF-8");
    os::testing::SetLcidLocaleNameOverride(nullptr);
    os::testing::SetUserDefaultLcidOverride(std::nullopt);
    os::testing::SetUserLocaleOverride(nullptr);
    EXPECT_EQ(os::UserDefaultLcid(), 0x0409u);
    EXPECT_EQ(os::LcidLocaleName(0x0407), u"de_DE.UTF-8");
}

}  // namespace
