// Tests of the language database: its rows, the lookups of CTorvidLocale and SLangInfo's members.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "localisation/language_database.h"
#include "os/test_seams.h"
#include "support/child.h"
#include "xelt/locale.h"

namespace {

// Checks the table of languages that GetLanguageDatabase returns, first as data and then through
// the static lookups of CTorvidLocale, which read the same rows. The table is keyed by id, and its
// order matters: where several rows fit a name or a pair of Windows ids, the lowest id wins. Tests
// of the system language set the user's LCID through ScopedLcid, or set the environment in a child
// process. Narrow cuts each UTF-16 unit to one byte, which keeps ASCII text whole, so that names
// can be compared and printed as plain strings.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Restores the user's LCID at scope end.
struct ScopedLcid {
    explicit ScopedLcid(std::uint32_t lcid) { os::testing::SetUserDefaultLcidOverride(lcid); }
    // Clears the override instead of bringing back an earlier one, so an inner scope would also
    // end the effect of an outer one.
    ~ScopedLcid() { os::testing::SetUserDefaultLcidOverride(std::nullopt); }
};

// A missing row becomes -1, which is no row's id, so the expected tables can list a failed lookup
// beside the found ones.
int IdOf(const SLangInfo* row) { return row ? row->m_language : -1; }

TEST(LanguageDatabaseTest, HoldsARowForEachIdFrom2To233) {
    const std::map<int, SLangInfo>& database = GetLanguageDatabase();
    // Keys of a map are unique, so 232 rows with 2 as the first id and 233 as the last leave no
    // gap between them. The check is an assertion because begin() and rbegin() below need a table
    // that is not empty.
    ASSERT_EQ(database.size(), 232u);
    EXPECT_EQ(database.begin()->first, 2);
    EXPECT_EQ(database.rbegin()->first, 233);
    int withoutIds = 0;
    std::set<int> rightToLeft;
    std::set<int> emptyNames;
    for (const auto& [id, row] : database) {
        SCOPED_TRACE(id);
        EXPECT_EQ(row.m_language, id);
        EXPECT_FALSE(row.m_description.empty());
        // The two Windows ids are either both zero or both set; a row with just one of them fails
        // here.
        EXPECT_EQ(row.m_primaryLanguageId == 0, row.m_subLanguageId == 0);
        if (row.m_primaryLanguageId == 0) ++withoutIds;
        if (row.m_layoutDirection) rightToLeft.insert(id);
        EXPECT_LE(row.m_layoutDirection, 1u);
        if (row.m_canonicalName.empty()) emptyNames.insert(id);
    }
    EXPECT_EQ(withoutIds, 80);
    // Ids 7 to 24 are 18 rows; with 77 and 100 that makes 20 rows written from right to left.
    std::set<int> expectedRtl = {77, 100};
    for (int id = 7; id <= 24; ++id) expectedRtl.insert(id);
    EXPECT_EQ(rightToLeft, expectedRtl);
    EXPECT_EQ(emptyNames, (std::set<int>{122, 137}));
    // The same function-local table on every call.
    EXPECT_EQ(&GetLanguageDatabase(), &database);
}

// The only canonical names and Windows id pairs that several rows share.
TEST(LanguageDatabaseTest, SharedNamesAndWindowsIdsAreExactlyTheListedOnes) {
    std::map<std::u16string, std::vector<int>> byName;
    std::map<unsigned, std::vector<int>> byLcid;
    for (const auto& [id, row] : GetLanguageDatabase()) {
        // Rows 122 and 137 have no canonical name; without this test they would show up as sharing
        // the empty one.
        if (!row.m_canonicalName.empty()) byName[row.m_canonicalName].push_back(id);
        // Rows without Windows ids have LCID 0 and would otherwise form one large group. The table
        // is walked in id order, so each list of ids comes out ascending, as the expected lists
        // are written.
        if (row.GetLCID() != 0) byLcid[row.GetLCID()].push_back(id);
    }
    std::map<std::string, std::vector<int>> sharedNames;
    for (const auto& [name, ids] : byName)
        if (ids.size() > 1) sharedNames[Narrow(name)] = ids;
    EXPECT_EQ(sharedNames, (std::map<std::string, std::vector<int>>{
                               {"az", {29, 30, 31}},
                               {"zh_TW", {45, 47, 51}},
                               {"en_GB", {58, 59}},
                               {"ms_MY", {132, 135}},
                               {"es_ES", {178, 190}},
                               {"uz", {221, 222, 223}},
                           }));
    std::map<unsigned, std::vector<int>> sharedIds;
    for (const auto& [lcid, ids] : byLcid)
        if (ids.size() > 1) sharedIds[lcid] = ids;
    // These groups are not those of the names: "az" covers rows 29, 30 and 31, but only 29 and 31
    // share 0x042C. Rows 7 and 19 share 0x0401 without sharing a name.
    EXPECT_EQ(sharedIds, (std::map<unsigned, std::vector<int>>{
                             {0x0401, {7, 19}},
                             {0x042C, {29, 31}},
                             {0x0404, {45, 47, 51}},
                             {0x041A, {53, 165}},
                             {0x0809, {58, 59}},
                             {0x043E, {132, 135}},
                             {0x0420, {218, 220}},
                             {0x0443, {221, 223}},
                         }));
}

TEST(LanguageDatabaseTest, RowsAsListed) {
    struct Row {
        int id;
        const char* name;
        unsigned primary;
        unsigned sub;
        const char* description;
        unsigned direction;
    };
    // The samples include rows without Windows ids (2, 27), without a name (122, 137), with a
    // modifier after the @ (167) and with right-to-left text (7, 77), as well as both ends of the
    // table.
    const Row rows[] = {
        {2, "ab", 0, 0, "Abkhazian", 0},
        {7, "ar", 0x01, 0x1, "Arabic", 1},
        {18, "ar_QA", 0x01, 0x10, "Arabic (Qatar)", 1},
        {27, "ast", 0, 0, "Asturian", 0},
        {39, "bs", 0x1A, 0x5, "Bosnian", 0},
        {77, "fa_IR", 0x29, 0x1, "Farsi", 1},
        {89, "de_DE", 0x07, 0x1, "German", 0},
        {94, "de_CH", 0x07, 0x2, "German (Swiss)", 0},
        {100, "he_IL", 0x0D, 0x1, "Hebrew", 1},
        {122, "", 0x57, 0x1, "Konkani", 0},
        {137, "", 0x58, 0x1, "Manipuri", 0},
        {149, "om", 0, 0, "(Afan) Oromo", 0},
        {166, "sr_YU", 0x1A, 0x3, "Serbian (Cyrillic)", 0},
        {167, "sr_YU@latin", 0x1A, 0x2, "Serbian (Latin)", 0},
        {195, "es_PR", 0x0A, 0x14, "Spanish (Puerto Rico)", 0},
        {224, "ca_ES@valencia", 0, 0, "Valencian (Southern Catalan)", 0},
        {233, "zu", 0, 0, "Zulu", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const SLangInfo* info = CTorvidLocale::GetLanguageInfo(row.id);
        // Stops the test on null, since the lines below read through the pointer.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->m_language, row.id);
        EXPECT_EQ(Narrow(info->m_canonicalName), row.name);
        EXPECT_EQ(info->m_primaryLanguageId, row.primary);
        EXPECT_EQ(info->m_subLanguageId, row.sub);
        EXPECT_EQ(Narrow(info->m_description), row.description);
        EXPECT_EQ(info->m_layoutDirection, row.direction);
    }
}

TEST(LanguageDatabaseTest, GetLanguageInfoAndCanonicalName) {
    EXPECT_EQ(CTorvidLocale::GetLanguageInfo(1), nullptr);
    EXPECT_EQ(CTorvidLocale::GetLanguageInfo(234), nullptr);
    EXPECT_EQ(CTorvidLocale::GetLanguageInfo(-5), nullptr);
    // The lookup returns the address of the table's own row, not of a copy.
    EXPECT_EQ(CTorvidLocale::GetLanguageInfo(89), &GetLanguageDatabase().at(89));
    {
        ScopedLcid lcid(0x0407);
        EXPECT_EQ(IdOf(CTorvidLocale::GetLanguageInfo(0)), 89);
        // 0 is the system language only for GetLanguageInfo.
        EXPECT_EQ(CTorvidLocale::GetLanguageCanonicalName(0), u"");
    }
    {
        // 0x101A splits into primary id 0x1A and sub id 4, a pair that no row has, so the system
        // language has no row to return.
        ScopedLcid lcid(0x101A);
        EXPECT_EQ(CTorvidLocale::GetLanguageInfo(0), nullptr);
    }
    struct Row {
        int id;
        const char* name;
    };
    // An id outside the table and a row without a name both give the empty string, so a caller
    // cannot tell them apart by the result. The last id is the smallest int, written as a
    // difference because 2147483648 does not fit in an int.
    const Row names[] = {{89, "de_DE"}, {167, "sr_YU@latin"},
                         {27, "ast"},   {2, "ab"},
                         {233, "zu"},   {0, ""},
                         {1, ""},       {122, ""},
                         {137, ""},     {234, ""},
                         {-1, ""},      {-2147483647 - 1, ""}};
    for (const Row& row : names) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(Narrow(CTorvidLocale::GetLanguageCanonicalName(row.id)), row.name);
    }
}

// The first row in id order that qualifies wins.
TEST(LanguageDatabaseTest, SystemLanguageIsTheFirstRowWithTheUsersWindowsIds) {
    struct Row {
        std::uint32_t lcid;
        int id;
    };
    // The low ten bits of an LCID are the primary id and the six above them the sub id: 0x0C1A is
    // 0x1A with 3, row 166, and 0x081A is 0x1A with 2, row 167. The result 1 means that no row
    // fits. LCID 0 must give 1 too, although row 2 and others hold zero in both ids.
    const Row rows[] = {
        {0x0401, 7},   {0x041A, 53},  {0x0809, 58},     {0x0409, 60},  {0x040A, 178},
        {0x0C0A, 190}, {0x0404, 45},  {0x0C1A, 166},    {0x081A, 167}, {0x042C, 29},
        {0x0420, 218}, {0x0443, 221}, {0x00010407, 89},  // the sort order is ignored
        {0x101A, 1},   {0x0457, 122}, {0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lcid);
        ScopedLcid lcid(row.lcid);
        EXPECT_EQ(CTorvidLocale::GetSystemLanguage(), row.id);
    }
}

// In a process of its own, from the environment through the locale service.
TEST(LanguageDatabaseTest, SystemLanguageFromTheEnvironment) {
    struct Row {
        const char* lang;
        int id;
    };
    // The match goes by Windows ids, not by canonical name: es_ES gives row 190 here, while
    // FindLanguageInfo finds row 178 under that name, and sr_RS@latin gives row 167, which is
    // named sr_YU@latin.
    const Row rows[] = {{"de_DE.UTF-8", 89},
                        {"en_US.UTF-8", 60},
                        {"en_GB.UTF-8", 58},
                        {"fr_SN.UTF-8", 80},
                        {"es_ES.UTF-8", 190},
                        {"sr_RS@latin", 167},
                        {"C", 1},
                        {"C.UTF-8", 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lang);
        int rc = xelt_test::RunInChild([&] {
            // LC_ALL and LC_MESSAGES take precedence over LANG, so a value inherited from the
            // caller's environment would hide the one under test.
            unsetenv("LC_ALL");
            unsetenv("LC_MESSAGES");
            setenv("LANG", row.lang, 1);
            // The id travels back as the child's result; the highest, 233, still fits the eight
            // bits of an exit status.
            return CTorvidLocale::GetSystemLanguage();
        });
        EXPECT_EQ(rc, row.id);
    }
}

TEST(LanguageDatabaseTest, FindLanguageInfoPrefersExactMatchesOverLanguageCodes) {
    struct Row {
        const char16_t* name;
        int id;  // -1: null
    };
    // A whole name or description is tried first, and only then the text as a language code before
    // an underscore. So "ast" finds its own row 27, while "en" falls through to row 58, en_GB.
    // "de_" is neither a whole name nor a code and finds nothing. An empty text does find a row,
    // because it equals the empty name of row 122.
    const Row rows[] = {
        {u"German", 89},  // description
        {u"de", 89},      // language code of de_DE, the first "de_" row
        {u"de_DE", 89},
        {u"zh_TW", 45},
        {u"az", 29},
        {u"en", 58},
        {u"sr", 165},
        {u"sr_YU@latin", 167},
        {u"Serbian (Latin)", 167},
        {u"es_ES", 178},
        {u"ast", 27},
        {u"Zulu", 233},
        {u"ca", 44},     // ca_ES, the first "ca_" row; no row is "ca" itself
        {u"de_de", -1},  // case matters
        {u"german", -1},
        {u"xx", -1},
        {u"de_", -1},
        {u"", 122},  // the first row with an empty name
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Narrow(row.name));
        EXPECT_EQ(IdOf(CTorvidLocale::FindLanguageInfo(row.name)), row.id);
    }
}

TEST(LanguageDatabaseTest, ExtractLangAndNotLang) {
    struct Row {
        const char16_t* name;
        const char16_t* lang;
        const char16_t* notLang;
    };
    // The cut is at the first underscore, which stays with the second part, so the two parts
    // joined give the name again. Without an underscore the whole name is the language and the
    // rest is empty.
    const Row rows[] = {
        {u"sr_YU@latin", u"sr", u"_YU@latin"},
        {u"de_DE", u"de", u"_DE"},
        {u"ca", u"ca", u""},
        {u"_x", u"", u"_x"},
        {u"", u"", u""},
        {u"a_b_c", u"a", u"_b_c"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Narrow(row.name));
        EXPECT_EQ(CTorvidLocale::ExtractLang(row.name), row.lang);
        EXPECT_EQ(CTorvidLocale::ExtractNotLang(row.name), row.notLang);
    }
}

TEST(LanguageDatabaseTest, LcidAndLocaleNameOfRows) {
    const std::map<int, SLangInfo>& db = GetLanguageDatabase();
    EXPECT_EQ(db.at(166).GetLCID(), 0x0C1Au);
    EXPECT_EQ(db.at(2).GetLCID(), 0u);
    // The sub id is shifted up by ten bits: 0x14 becomes 0x5000, and with primary id 0x0A the
    // result is 0x500A.
    EXPECT_EQ(db.at(195).GetLCID(), 0x500Au);
    EXPECT_EQ(db.at(89).GetLocaleName(), u"de_DE.UTF-8");
    // The locale name follows from the Windows ids, not from the canonical name: sr_YU@latin turns
    // into sr_RS, and row 122 gets kok_IN although its canonical name is empty.
    EXPECT_EQ(db.at(167).GetLocaleName(), u"sr_RS.UTF-8@latin");
    EXPECT_EQ(db.at(122).GetLocaleName(), u"kok_IN.UTF-8");
    EXPECT_EQ(db.at(2).GetLocaleName(), u"");
    // Bits beyond the LANGID are cut.
    SLangInfo wide;
    wide.m_primaryLanguageId = 0x10007;
    wide.m_subLanguageId = 0x41;
    // 0x41 shifted by ten bits is 0x10400; joined with 0x10007 it gives 0x10407, of which the low
    // 16 bits, 0x0407, remain.
    EXPECT_EQ(wide.GetLCID(), 0x0407u);
    // The rows whose Windows ids have no glibc locale, and only those.
    std::vector<int> without;
    for (const auto& [id, row] : db) {
        // Rows with LCID 0 are left out, since an empty locale name is expected for them.
        if (row.GetLCID() != 0 && row.GetLocaleName().empty()) without.push_back(id);
    }
    EXPECT_EQ(without, (std::vector<int>{30, 49, 62, 65, 68, 72, 84, 134, 144}));
}

// Hosts read rows by this layout: the fields in their order, libstdc++'s 32-byte strings.
TEST(LanguageDatabaseTest, SLangInfoLayout) {
    // offsetof is only sure to work on a standard-layout type. Such a type has no virtual
    // functions either, so no table pointer shifts the first field from offset 0.
    static_assert(std::is_standard_layout_v<SLangInfo>);
    EXPECT_EQ(offsetof(SLangInfo, m_language), 0u);
    // The int takes 4 bytes and 4 more pad it, because the string must start on a multiple of 8.
    EXPECT_EQ(offsetof(SLangInfo, m_canonicalName), 8u);
    EXPECT_EQ(offsetof(SLangInfo, m_primaryLanguageId), 40u);
    EXPECT_EQ(offsetof(SLangInfo, m_subLanguageId), 44u);
    EXPECT_EQ(offsetof(SLangInfo, m_description), 48u);
    EXPECT_EQ(offsetof(SLangInfo, m_layoutDirection), 80u);
    // The last field ends at 84, and the size is rounded up to 88 to keep that alignment in
    // arrays.
    EXPECT_EQ(sizeof(SLangInfo), 88u);
    static_assert(!std::has_virtual_destructor_v<SLangInfo>);
}

TEST(LanguageDatabaseTest, SLangInfoCopiesAndMovesMemberByMember) {
    SLangInfo empty;
    EXPECT_EQ(empty.m_language, 0);
    EXPECT_EQ(empty.m_primaryLanguageId, 0u);
    EXPECT_EQ(empty.m_subLanguageId, 0u);
    EXPECT_EQ(empty.m_layoutDirection, 0u);
    EXPECT_TRUE(empty.m_canonicalName.empty() && empty.m_description.empty());

    // The two strings differ in storage: libstdc++ keeps up to seven char16_t inside the object,
    // so "de_CH" stays inline while the 14 characters of "German (Swiss)" are on the heap. Copies
    // and moves are thus tried on both kinds.
    const SLangInfo& german = GetLanguageDatabase().at(94);
    SLangInfo copy(german);
    EXPECT_EQ(copy.m_canonicalName, u"de_CH");
    EXPECT_EQ(copy.m_description, u"German (Swiss)");
    EXPECT_EQ(copy.GetLCID(), german.GetLCID());
    SLangInfo moved(std::move(copy));
    EXPECT_EQ(moved.m_language, 94);
    EXPECT_EQ(moved.m_description, u"German (Swiss)");
    // The standard leaves a moved-from string unspecified; libstdc++ empties it, and this check
    // relies on that.
    EXPECT_TRUE(copy.m_canonicalName.empty() && copy.m_description.empty());
    SLangInfo assigned;
    // Row 7 has direction 1, so the move below must overwrite it with 0 and not merely fill in
    // blank fields.
    assigned = GetLanguageDatabase().at(7);
    EXPECT_EQ(assigned.m_layoutDirection, 1u);
    assigned = std::move(moved);
    EXPECT_EQ(assigned.m_canonicalName, u"de_CH");
    EXPECT_EQ(assigned.m_layoutDirection, 0u);
    EXPECT_TRUE(moved.m_canonicalName.empty() && moved.m_description.empty());
}

// Threads that meet the first use all see the whole table.
TEST(LanguageDatabaseTest, FirstUseFromManyThreadsSeesEveryRow) {
    int rc = xelt_test::RunInChild([] {
        std::vector<std::thread> threads;
        // Sized before the threads start, so the vector never reallocates under them; each thread
        // writes only its own element and needs no lock.
        std::vector<int> seen(8, 0);
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([t, &seen] {
                // "Zulu" is the last row, 233, so a thread that saw a half-filled table would miss
                // it and store 0.
                const SLangInfo* row = CTorvidLocale::FindLanguageInfo(u"Zulu");
                seen[t] = row ? static_cast<int>(GetLanguageDatabase().size()) : 0;
            });
        }
        // Joining all the threads first makes their writes visible to the loop that reads the
        // results.
        for (std::thread& thread : threads) thread.join();
        for (int n : seen)
            if (n != 232) return 1;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace
