// The language functions and the language database as a host sees them through libxelt.so.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "support/child.h"
#include "xelt/language.h"
#include "xelt/locale.h"

namespace {

// The cast gives the address whatever type the caller names, and nothing checks that type against
// the symbol. A missing name comes back as null, so the tests check each pointer before calling
// through it.
template <typename Fn>
Fn Sym(void* lib, const char* name) {
    return reinterpret_cast<Fn>(dlsym(lib, name));
}

// One locale with the return value and the id expected for it. The "C" row expects both ok 0 and
// id 1: the id is written even when the call returns 0.
struct LangRow {
    const char* lang;
    int ok;
    int id;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of LangRow;
// a failure then shows the locale instead of raw bytes.
void PrintTo(const LangRow& row, std::ostream* os) { *os << row.lang; }

class HostSystemLanguage : public ::testing::TestWithParam<LangRow> {};

// The user's language as xelt_GetSystemLanguage gives it, each locale in a
// process of its own that loads the library afresh.
TEST_P(HostSystemLanguage, FollowsLang) {
    const LangRow row = GetParam();
    std::string out;
    int rc = xelt_test::RunInChild(
        [&] {
            // Both variables take precedence over LANG, so a value inherited from the machine
            // running the tests would hide the row's locale.
            unsetenv("LC_ALL");
            unsetenv("LC_MESSAGES");
            setenv("LANG", row.lang, 1);
            void* lib = dlopen(XELT_SO_PATH, RTLD_NOW | RTLD_LOCAL);
            if (!lib) return 100;
            auto system = Sym<decltype(&xelt_GetSystemLanguage)>(lib, "xelt_GetSystemLanguage");
            auto locale = Sym<int (*)()>(lib, "_ZN13CTorvidLocale17GetSystemLanguageEv");
            if (!system || !locale) return 101;
            // No row expects -1, so an id that the call leaves unwritten shows up in the compared
            // text.
            int id = -1;
            int ok = system(&id);
            // Return value, id and the class's own answer, for example "1 89 89" for de_DE.UTF-8
            // and "0 1 1" for C.
            std::printf("%d %d %d", ok, id, locale());
            std::fflush(stdout);
            dlclose(lib);
            return 0;
        },
        &out);
    EXPECT_EQ(rc, 0);
    // Both roads agree on these locales.
    EXPECT_EQ(out,
              std::to_string(row.ok) + " " + std::to_string(row.id) + " " + std::to_string(row.id));
}

INSTANTIATE_TEST_SUITE_P(Locales, HostSystemLanguage,
                         ::testing::Values(LangRow{"en_US.UTF-8", 1, 60},
                                           LangRow{"de_DE.UTF-8", 1, 89},
                                           LangRow{"fr_SN.UTF-8", 1, 80}, LangRow{"C", 0, 1}),
                         [](const ::testing::TestParamInfo<LangRow>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "de_DE.UTF-8" becomes "de_DE_UTF_8".
                             std::string name = info.param.lang;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(HostLanguage, TagsAndRowsThroughTheLibrary) {
    void* lib = dlopen(XELT_SO_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr);
    auto fromName = Sym<decltype(&xelt_GetLanguageFromName)>(lib, "xelt_GetLanguageFromName");
    auto toName = Sym<decltype(&xelt_GetNameFromLanguage)>(lib, "xelt_GetNameFromLanguage");
    // Class members have no C linkage, so they are looked up by mangled name. GetLocaleName is a
    // const member called as a free function: the object pointer goes in as the first argument.
    auto info = Sym<const SLangInfo* (*)(int)>(lib, "_ZN13CTorvidLocale15GetLanguageInfoEi");
    auto localeName =
        Sym<std::u16string (*)(const SLangInfo*)>(lib, "_ZNK9SLangInfo13GetLocaleNameB5cxx11Ev");
    ASSERT_TRUE(fromName && toName && info && localeName);
    int id = 0;
    // The mixed-case tag is accepted, while the way back from 167 gives it in lower case.
    EXPECT_EQ(fromName(u"SR-RS@latin", &id), 1);
    EXPECT_EQ(id, 167);
    xelt_wchar buffer[12] = {};
    EXPECT_EQ(toName(167, buffer, 12), 1);
    EXPECT_EQ(std::u16string(buffer), u"sr-rs@latin");
    const SLangInfo* row = info(id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->m_canonicalName, u"sr_YU@latin");
    EXPECT_EQ(row->m_description, u"Serbian (Latin)");
    EXPECT_EQ(localeName(row), u"sr_RS.UTF-8@latin");
    // Id 1, which the "C" locale yields above, has no row.
    EXPECT_EQ(info(1), nullptr);
    dlclose(lib);
}

}  // namespace
