// Tests of the language-tag tables and the three flat language functions.
#include "localisation/language_tags.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "os/test_seams.h"
#include "support/child.h"
#include "xelt/language.h"

namespace {

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Result and stored id of xelt_GetLanguageFromName; id -7 when nothing was stored.
std::pair<int, int> FromName(const char16_t* tag) {
    int id = -7;
    int ok = xelt_GetLanguageFromName(tag, &id);
    return {ok, id};
}

TEST(LanguageTagsTest, TablesHoldEveryListedEntry) {
    const CLanguageTagTables& tables = g_languageTagTables;
    ASSERT_EQ(tables.m_tagById.size(), 230u);
    ASSERT_EQ(tables.m_idByTag.size(), 277u);
    for (int id = 2; id <= 233; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(tables.m_tagById.count(id), id == 39 || id == 122 ? 0u : 1u);
    }
    std::set<std::u16string> distinct;
    for (const auto& [id, tag] : tables.m_tagById) {
        distinct.insert(tag);
        SCOPED_TRACE(Narrow(tag));
        EXPECT_TRUE(tables.m_idByTag.count(tag));  // every tag leads somewhere
        for (char16_t unit : tag)
            EXPECT_TRUE((unit >= u'a' && unit <= u'z') || unit == u'-' || unit == u'@');
    }
    EXPECT_EQ(distinct.size(), 220u);
    // Ids that no tag leads back to, though they have one.
    std::set<int> reached;
    for (const auto& [tag, id] : tables.m_idByTag) reached.insert(id);
    EXPECT_EQ(reached.size(), 221u);
    std::set<int> unreached;
    for (const auto& [id, tag] : tables.m_tagById)
        if (!reached.count(id)) unreached.insert(id);
    EXPECT_EQ(unreached, (std::set<int>{29, 30, 44, 47, 115, 132, 218, 221, 222}));
    EXPECT_EQ(tables.GetTag(89), u"de");
    EXPECT_EQ(tables.GetTag(167), u"sr-rs@latin");
    EXPECT_EQ(tables.GetTag(39), u"");
    EXPECT_EQ(tables.GetTag(1), u"");
    EXPECT_EQ(tables.GetTag(234), u"");
}

TEST(LanguageTagsTest, LanguageFromName) {
    struct Row {
        const char16_t* tag;
        int ok;
        int id;
    };
    const Row rows[] = {
        {u"de-de", 1, 89},
        {u"DE-DE", 1, 89},
        {u"De-dE", 1, 89},
        {u"de", 1, 89},
        {u"de-at", 1, 90},
        // Shared and re-used tags.
        {u"az", 1, 31},
        {u"ca", 1, 224},
        {u"ks", 1, 116},
        {u"ms", 1, 134},
        {u"ur", 1, 219},
        {u"uz", 1, 223},
        {u"zh-tw", 1, 51},
        {u"zh", 1, 45},
        {u"ms-my", 1, 135},
        {u"sr-rs", 1, 166},
        {u"es-es", 1, 190},
        {u"en-gb", 1, 59},
        {u"ca-es", 1, 224},
        {u"c", 1, 137},
        {u"C", 1, 137},
        {u"ast", 1, 27},
        {u"sr-rs@latin", 1, 167},
        {u"SR-RS@LATIN", 1, 167},
        {u"hr", 1, 53},
        {u"vi-vn", 1, 225},
        {u"zu", 1, 233},
        // Not tags: the id stored is 1.
        {u"de_DE", 0, 1},
        {u"", 0, 1},
        {u" de", 0, 1},
        {u"de ", 0, 1},
        {u"de-", 0, 1},
        {u"\u00C4", 0, 1},
        {u"d\u00C9", 0, 1},  // only A to Z are lower-cased
        {u"sr-rs@lati", 0, 1},
        {u"xx", 0, 1},
        {u"de-de-de", 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Narrow(row.tag));
        EXPECT_EQ(FromName(row.tag), std::make_pair(row.ok, row.id));
    }
    // Only the copy is lower-cased.
    char16_t mixed[] = {u'D', u'E', 0};
    EXPECT_EQ(FromName(mixed), std::make_pair(1, 89));
    EXPECT_EQ(mixed[0], u'D');
    // Null pointers store nothing.
    EXPECT_EQ(FromName(nullptr), std::make_pair(0, -7));
    EXPECT_EQ(xelt_GetLanguageFromName(u"de", nullptr), 0);
}

// Every tag written leads back through LanguageFromName, to its own id or the one listed.
TEST(LanguageTagsTest, WrittenTagsLeadBack) {
    const std::set<int> elsewhere = {29, 30, 44, 45, 47, 115, 132, 135, 218, 221, 222};
    for (int id = 2; id <= 233; ++id) {
        if (id == 39 || id == 122) continue;
        SCOPED_TRACE(id);
        char16_t buffer[12];
        ASSERT_EQ(xelt_GetNameFromLanguage(id, buffer, 12), 1);
        int back = 0;
        EXPECT_EQ(xelt_GetLanguageFromName(buffer, &back), 1);
        EXPECT_EQ(back != id, elsewhere.count(id) == 1) << back;
    }
}

TEST(LanguageTagsTest, NameFromLanguageHonoursTheCapacityRules) {
    struct Row {
        int id;
        size_t capacity;
        int ok;
        const char16_t* tag;  // written, or the buffer untouched
    };
    const Row rows[] = {
        {89, 6, 1, u"de"},
        {89, 5, 0, nullptr},
        {89, 0, 0, nullptr},
        {90, 6, 1, u"de-at"},
        {167, 11, 0, nullptr},
        {167, 6, 0, nullptr},
        {167, 12, 1, u"sr-rs@latin"},
        {233, 6, 1, u"zu"},
        {137, 6, 1, u"c"},
        {29, 6, 1, u"az"},
        {0, 12, 0, nullptr},
        {1, 12, 0, nullptr},
        {234, 12, 0, nullptr},
        {-1, 12, 0, nullptr},
        {39, 12, 0, nullptr},
        {122, 12, 0, nullptr},
        {2, 6, 1, u"ab"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.id) + " / " + std::to_string(row.capacity));
        char16_t buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(xelt_GetNameFromLanguage(row.id, buffer, row.capacity), row.ok);
        if (row.tag) {
            EXPECT_EQ(std::u16string(buffer), row.tag);
            EXPECT_EQ(buffer[std::u16string(row.tag).size() + 1], u'#');  // nothing beyond the 0
        } else {
            EXPECT_EQ(std::u16string(buffer, 16), std::u16string(16, u'#'));
        }
    }
    EXPECT_EQ(xelt_GetNameFromLanguage(89, nullptr, 12), 0);
}

// The user locale's names through the seam, as the Windows locale queries give them.
TEST(LanguageTagsTest, SystemLanguageFromTheUsersLocaleNames) {
    struct Row {
        const char* locale;
        int ok;
        int id;
    };
    const Row rows[] = {
        {"en_US.UTF-8", 1, 60},  // "en-US"
        {"de_DE.UTF-8", 1, 89},  // "de-DE"
        {"fr_SN.UTF-8", 1, 80},  // "fr-SN" is no tag, "fr" is
        {"de_AT", 1, 90},
        {"sr_RS@latin", 1, 166},  // the names carry no variant
        {"de", 1, 89},            // "de-" is no tag, "de" is
        {"zh_CN", 1, 46},
        {"hr_HR", 1, 53},
        {"kok_IN", 0, 1},  // a language without a tag
        {"C", 0, 1},       // no names: never the tag "c"
        {"c", 0, 1},       // not a locale glibc knows, and no language code of one letter
        {"c.UTF-8", 0, 1},
        {"POSIX", 0, 1},
        {"C.UTF-8", 0, 1},
        {"", 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.locale);
        os::testing::SetUserLocaleOverride(row.locale);
        int id = -7;
        EXPECT_EQ(xelt_GetSystemLanguage(&id), row.ok);
        EXPECT_EQ(id, row.id);
    }
    os::testing::SetUserLocaleOverride(nullptr);
    EXPECT_EQ(xelt_GetSystemLanguage(nullptr), 0);
}

}  // namespace
