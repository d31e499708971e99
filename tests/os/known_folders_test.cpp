// Known folders: the XDG rules of the local data folder, the fixed folders and their seams.
#include "os/known_folders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>

#include "os/fs.h"
#include "os/test_seams.h"
#include "support/child.h"

namespace {

using os::testing::KnownFolder;

// Sets XDG_DATA_HOME and HOME for one scope at a time and compares the folders that result. The
// local data folder comes from an override if one is set, then an absolute XDG_DATA_HOME, then an
// absolute HOME with "/.local/share" added, and last the passwd entry's home. The fonts and common
// data folders are fixed paths that only an override changes here.
TEST(KnownFolders, LocalDataFollowsXdgDataHomeThenHome) {
    const std::string longHome = "/h" + std::string(250, 'x');  // + "/.local/share" > 259
    // 259 units is the longest folder returned; one more gives an empty result.
    const std::string fits = "/" + std::string(258, 'd'), tooLong = "/" + std::string(259, 'd');
    struct Row {
        const char* xdg;
        const char* home;
        std::string expected;
    } rows[] = {
        {"/x/data", "/home/u", "/x/data"},
        {"/x/data//", "/home/u", "/x/data"},
        {"/", "/home/u", "/"},
        {"relative/data", "/home/u", "/home/u/.local/share"},
        {"", "/home/u/", "/home/u/.local/share"},
        {nullptr, "/home/u", "/home/u/.local/share"},
        {nullptr, "/", "/.local/share"},
        {nullptr, "/h\xC3\xA9", "/h\xC3\xA9/.local/share"},
        {nullptr, longHome.c_str(), ""},
        {fits.c_str(), nullptr, fits},
        {tooLong.c_str(), nullptr, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.xdg ? row.xdg : "(unset)") + " | " +
                     (row.home ? row.home : "(unset)"));
        xelt_test::ScopedEnv xdg("XDG_DATA_HOME", row.xdg);
        // With "/fallback" as HOME, the row with the overlong XDG_DATA_HOME also shows that such a
        // value gives an empty result instead of moving on to HOME.
        xelt_test::ScopedEnv home("HOME", row.home ? row.home : "/fallback");
        EXPECT_EQ(os::LocalAppDataFolder(), os::FromNative(row.expected));
    }
}

TEST(KnownFolders, LocalDataWithoutUsableHomeFallsBackToThePasswdEntry) {
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    // Copied, because getpwuid returns static storage that a later call may overwrite.
    std::string expected = std::string(pw->pw_dir);
    while (expected.size() > 1 && expected.back() == '/') expected.pop_back();
    // A home of "/" already ends in the separator, so adding another would give "//.local/share".
    expected += expected == "/" ? ".local/share" : "/.local/share";
    // Unset, empty and relative values of HOME are all passed over.
    for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        SCOPED_TRACE(home ? home : "(unset)");
        xelt_test::ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        xelt_test::ScopedEnv h("HOME", home);
        EXPECT_EQ(os::LocalAppDataFolder(), os::FromNative(expected));
    }
}

TEST(KnownFolders, FixedFoldersAndTheirSeams) {
    EXPECT_EQ(os::FontsFolder(), u"/usr/share/fonts");
    EXPECT_EQ(os::CommonAppDataFolder(), u"/var/lib");

    // An override with an empty string makes the folder empty, whereas a null pointer removes the
    // override.
    const std::u16string fonts = u"/scratch/fonts", common = u"/scratch/common", none;
    os::testing::SetKnownFolderOverride(KnownFolder::kFonts, &fonts);
    os::testing::SetKnownFolderOverride(KnownFolder::kCommonAppData, &common);
    os::testing::SetKnownFolderOverride(KnownFolder::kLocalAppData, &none);
    {
        xelt_test::ScopedEnv xdg("XDG_DATA_HOME", "/x/data");
        EXPECT_EQ(os::FontsFolder(), fonts);
        EXPECT_EQ(os::CommonAppDataFolder(), common);
        EXPECT_EQ(os::LocalAppDataFolder(), u"");  // the seam wins over the environment
    }
    // Overrides last beyond this scope, so they are cleared before the fixed paths are checked
    // again and later tests run.
    for (auto which :
         {KnownFolder::kFonts, KnownFolder::kLocalAppData, KnownFolder::kCommonAppData})
        os::testing::SetKnownFolderOverride(which, nullptr);
    EXPECT_EQ(os::FontsFolder(), u"/usr/share/fonts");
    EXPECT_EQ(os::CommonAppDataFolder(), u"/var/lib");
}

}  // namespace
