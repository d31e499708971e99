// Folder settings that touch the file system: the CMap folder, the application-data defaults and
// the shell's data folders, all under scratch folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "os/fs.h"
#include "os/test_seams.h"
#include "platform/globals.h"
#include "support/child.h"
#include "xelt/xelt.h"

namespace {

using Getter = int (*)(xelt_wchar*, size_t);
using os::testing::KnownFolder;
// Differs from an empty string on purpose: some getters write just a terminator on failure, others
// leave the buffer alone, and the tests tell the two apart.
constexpr const char16_t* kUntouched = u"<untouched>";

// The text a getter wrote, or kUntouched when it wrote nothing.
std::u16string Get(Getter get, int* result, size_t capacity = 600) {
    // Exactly capacity units, prefilled with '#'.
    std::vector<xelt_wchar> buffer(capacity, u'#');
    *result = get(buffer.data(), capacity);
    // Also true for an empty range, so a call with capacity 0 reports kUntouched.
    if (std::all_of(buffer.begin(), buffer.end(), [](xelt_wchar c) { return c == u'#'; }))
        return kUntouched;
    // Stops at the first null. Without one, the copy runs to the end of the buffer, and the '#'
    // fill shows up in the failed comparison.
    return std::u16string(buffer.begin(), std::find(buffer.begin(), buffer.end(), 0));
}

std::u16string W(const std::string& s) { return os::FromNative(s); }
// False for a missing path and for a plain file alike.
bool IsDir(const std::string& s) {
    struct stat st {};
    return stat(s.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
std::string Stem() {
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    // Cuts at the last dot only: "a.b.c" gives "a.b", and a name without a dot is kept whole.
    return exe.substr(0, exe.rfind('.') == std::string::npos ? exe.size() : exe.rfind('.'));
}

// A fresh settings object, the local data folder in a scratch folder and the
// all-users folder redirected there too (never the real /var/lib).
class DataFolders : public ::testing::Test {
  protected:
    // The order of these members matters: they are initialized from top to bottom, and each one
    // below is built from dir or from a string made from it. Destruction runs backwards, so the
    // environment variable is restored before the scratch folder goes.
    xelt_test::ScopedTempDir dir;
    std::string local = dir.path() + "/local", common = dir.path() + "/common";
    xelt_test::ScopedEnv xdg{"XDG_DATA_HOME", local.c_str()};
    std::u16string commonWide = W(common);

    void SetUp() override {
        ResetXeltGlobalsForTesting();
        os::testing::SetKnownFolderOverride(KnownFolder::kCommonAppData, &commonWide);
    }
    // Some tests override the local folder as well, so both overrides are cleared here; otherwise
    // the next test would inherit them.
    void TearDown() override {
        os::testing::SetKnownFolderOverride(KnownFolder::kCommonAppData, nullptr);
        os::testing::SetKnownFolderOverride(KnownFolder::kLocalAppData, nullptr);
        ResetXeltGlobalsForTesting();
    }
    void MakeFile(const std::string& path) { xelt_test::WriteFile(path, "x"); }
};

TEST_F(DataFolders, AppDataDefaultIsLocalDataTorvidDocumentsAndTheStemAndIsMade) {
    // The getters join with backslashes, while the scratch path keeps its forward slashes. On disk
    // the parts are ordinary nested folders, so the checks with IsDir use "/" throughout.
    const std::u16string expected = W(local) + u"\\TorvidDocuments\\" + W(Stem());
    int r = -1;
    EXPECT_EQ(Get(xelt_Directory_GetAppDataDirectory, &r), expected);
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(IsDir(local + "/TorvidDocuments"));
    EXPECT_TRUE(IsDir(local + "/TorvidDocuments/" + Stem()));
    EXPECT_EQ(CXeltGlobals::GetInstance()->m_defaultAppDataDirectory, expected);

    // Deleted while the host runs: the next query makes it again.
    std::filesystem::remove_all(local);
    EXPECT_EQ(Get(xelt_Directory_GetAppDataDirectory, &r), expected);
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(IsDir(local + "/TorvidDocuments/" + Stem()));

    // Too small: computed and made all the same, nothing written; a null buffer stops first.
    std::filesystem::remove_all(local);
    // A capacity of expected.size() has no room for the terminating null; one unit more, as in the
    // last call of this test, is just enough.
    EXPECT_EQ(Get(xelt_Directory_GetAppDataDirectory, &r, expected.size()), kUntouched);
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(IsDir(local + "/TorvidDocuments/" + Stem()));
    std::filesystem::remove_all(local);
    EXPECT_EQ(xelt_Directory_GetAppDataDirectory(nullptr, 600), 0);
    EXPECT_FALSE(IsDir(local));
    EXPECT_EQ(Get(xelt_Directory_GetAppDataDirectory, &r, expected.size() + 1), expected);
    EXPECT_EQ(r, 1);
}

TEST_F(DataFolders, AppDataSetFolderIsMadeWhenMissingAndFailsWhenItCannotBe) {
    const std::string mine = dir.path() + "/mine/app";
    // Setting succeeds although neither "mine" nor "app" exists yet; the getter makes both. The
    // trailing backslash is dropped from the text that is read back.
    ASSERT_EQ(xelt_Directory_SetAppDataDirectory((W(mine) + u"\\").c_str()), 1);
    int r = -1;
    EXPECT_EQ(Get(xelt_Directory_GetAppDataDirectory, &r), W(mine));
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(IsDir(mine));
    EXPECT_FALSE(IsDir(local)) << "the default is not computed while a folder is set";

    MakeFile(dir.path() + "/file");
    // "file" is a plain file, so no folder can be made below it. The setter still accepts the
    // path, and the failure shows only in the getter's result.
    const std::u16string blocked = W(dir.path() + "/file/app");
    ASSERT_EQ(xelt_Directory_SetAppDataDirectory(blocked.c_str()), 1);
    EXPECT_EQ(Get(xelt_Directory_GetAppDataDirectory, &r), blocked) << "the text stays";
    EXPECT_EQ(r, 0);

    // Clearing it brings the default back.
    ASSERT_EQ(xelt_Directory_SetAppDataDirectory(u""), 1);
    EXPECT_EQ(Get(xelt_Directory_GetAppDataDirectory, &r),
              W(local) + u"\\TorvidDocuments\\" + W(Stem()));
}

TEST_F(DataFolders, AppDataWithoutAUsableDefaultIsAFailure) {
    MakeFile(dir.path() + "/file");
    const std::string underFile = dir.path() + "/file/local";
    // Hides the fixture's value for this test only; leaving the scope puts it back before the
    // fixture restores the original.
    xelt_test::ScopedEnv blocked("XDG_DATA_HOME", underFile.c_str());
    int r = -1;
    // An empty text rather than kUntouched: this getter writes a terminator even when it fails.
    EXPECT_EQ(Get(xelt_Directory_GetAppDataDirectory, &r), u"");
    EXPECT_EQ(r, 0);
    const std::u16string none;
    os::testing::SetKnownFolderOverride(KnownFolder::kLocalAppData, &none);
    EXPECT_EQ(Get(xelt_Directory_GetAppDataDirectory, &r), u"");
    EXPECT_EQ(r, 0);
}

TEST_F(DataFolders, ShellFoldersAndTheTorvidDocumentsFoldersBeneath) {
    struct Row {
        const char* name;
        Getter get;
        std::u16string expected;
        std::string made;  // "" when the getter makes nothing
    } rows[] = {
        {"local", xelt_Directory_GetDataDirectory, W(local), ""},
        {"common", xelt_Directory_GetCommonDataDirectory, W(common), ""},
        {"local torvid", xelt_Directory_GetTorvidDataDirectory, W(local) + u"\\TorvidDocuments",
         local + "/TorvidDocuments"},
        {"common torvid", xelt_Directory_GetTorvidCommonDataDirectory,
         W(common) + u"\\TorvidDocuments", common + "/TorvidDocuments"},
        {"common app", xelt_Directory_GetAppCommonDataDirectory,
         W(common) + u"\\TorvidDocuments\\" + W(Stem()), common + "/TorvidDocuments/" + Stem()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        int r = -1;
        EXPECT_EQ(Get(row.get, &r, 0), kUntouched);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(row.get(nullptr, 600), 0);
        // Must come before the first successful call, which makes the folder. The "common app" row
        // still passes after "common torvid", since that row made only the parent of its folder.
        if (!row.made.empty()) {
            EXPECT_FALSE(IsDir(row.made)) << "a null buffer or no room makes nothing";
        }
        // The smallest buffer that works: the text plus its terminating null.
        EXPECT_EQ(Get(row.get, &r, row.expected.size() + 1), row.expected);
        EXPECT_EQ(r, 1);
        if (!row.made.empty()) {
            EXPECT_TRUE(IsDir(row.made));
        }
        EXPECT_EQ(Get(row.get, &r), row.expected) << "an existing folder is fine";
        EXPECT_EQ(r, 1);
    }
    // The shell folder fits but the join does not: the shell folder stays in the buffer.
    int r = -1;
    // Room for the shell folder and its null, but not for "\\TorvidDocuments" after it. The byte
    // length of local serves as a count of UTF-16 units, which holds for an ASCII path.
    EXPECT_EQ(Get(xelt_Directory_GetTorvidDataDirectory, &r, local.size() + 1), W(local));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Get(xelt_Directory_GetDataDirectory, &r, local.size()), kUntouched);
    EXPECT_EQ(r, 0);
}

TEST_F(DataFolders, ShellFolderFailuresAndFoldersThatCannotBeMade) {
    const std::u16string none;
    os::testing::SetKnownFolderOverride(KnownFolder::kLocalAppData, &none);
    int r = -1;
    // With no shell folder to return, these getters leave the buffer alone, unlike the
    // application-data getter, which writes an empty text.
    EXPECT_EQ(Get(xelt_Directory_GetDataDirectory, &r), kUntouched);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Get(xelt_Directory_GetTorvidDataDirectory, &r), kUntouched);
    EXPECT_EQ(r, 0);

    // An all-users folder where nothing can be made below it.
    MakeFile(common);
    // This getter only reports the path. It does not ask whether a folder is there, so a plain
    // file in its place still gives 1.
    EXPECT_EQ(Get(xelt_Directory_GetCommonDataDirectory, &r), W(common));
    EXPECT_EQ(r, 1);
    EXPECT_EQ(Get(xelt_Directory_GetTorvidCommonDataDirectory, &r),
              W(common) + u"\\TorvidDocuments");
    EXPECT_EQ(r, 0);
    // The work stops at the first level that cannot be made, so the stem is never appended and the
    // text ends at TorvidDocuments.
    EXPECT_EQ(Get(xelt_Directory_GetAppCommonDataDirectory, &r), W(common) + u"\\TorvidDocuments");
    EXPECT_EQ(r, 0);
}

// The real all-users folder: a user who may not write /var/lib gets the
// folder itself, and 0 from the getters that would make folders there.
TEST_F(DataFolders, CommonFoldersForAnUnprivilegedUser) {
    // Drops the fixture's override so that the real location is used.
    os::testing::SetKnownFolderOverride(KnownFolder::kCommonAppData, nullptr);
    // An existing folder would make the getter succeed and the last check of this test fail.
    if (IsDir("/var/lib/TorvidDocuments")) GTEST_SKIP() << "/var/lib/TorvidDocuments exists";
    int rc = xelt_test::RunInChild([] {
        // Runs in a child because the dropped rights cannot be regained. The group goes first:
        // once the user is no longer root, the process may not change its group. A run that is not
        // root keeps its own user.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 10;
        int r = -1;
        if (Get(xelt_Directory_GetCommonDataDirectory, &r) != u"/var/lib" || r != 1) return 1;
        if (Get(xelt_Directory_GetTorvidCommonDataDirectory, &r) != u"/var/lib\\TorvidDocuments" ||
            r != 0)
            return 2;
        if (xelt_Directory_GetAppCommonDataDirectory(nullptr, 0) != 0) return 3;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(IsDir("/var/lib/TorvidDocuments"));
}

TEST_F(DataFolders, CMapFolderMustExist) {
    CXeltGlobals* globals = CXeltGlobals::GetInstance();
    // The default is built from this folder, so it is set directly on the fresh settings object.
    globals->m_supportDirectory = W(dir.path());
    const std::u16string byDefault = W(dir.path()) + u"\\Resources\\CMap";
    int r = -1;
    EXPECT_EQ(Get(xelt_Directory_GetCMapDirectory, &r), byDefault) << "the text stays";
    EXPECT_EQ(r, 0);
    // Once the folder exists the same query returns 1, although its text uses backslashes and the
    // folder was made with forward slashes.
    std::filesystem::create_directories(dir.path() + "/Resources/CMap");
    EXPECT_EQ(Get(xelt_Directory_GetCMapDirectory, &r), byDefault);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(globals->m_defaultCMapDirectory, byDefault);
    EXPECT_EQ(Get(xelt_Directory_GetCMapDirectory, &r, byDefault.size()), kUntouched);
    EXPECT_EQ(r, 0);

    // Setting: only an existing folder is taken; a refused one keeps the last.
    const std::string set = dir.path() + "/maps";
    std::filesystem::create_directories(set);
    MakeFile(dir.path() + "/a-file");
    // Four refusals: a missing folder, a plain file, an empty text and null. Here an empty text
    // does not clear the setting, as it does for the application-data folder.
    EXPECT_EQ(xelt_Directory_SetCMapDirectory(W(dir.path() + "/missing").c_str()), 0);
    EXPECT_EQ(xelt_Directory_SetCMapDirectory(W(dir.path() + "/a-file").c_str()), 0);
    EXPECT_EQ(xelt_Directory_SetCMapDirectory(u""), 0);
    EXPECT_EQ(xelt_Directory_SetCMapDirectory(nullptr), 0);
    EXPECT_EQ(Get(xelt_Directory_GetCMapDirectory, &r), byDefault);
    ASSERT_EQ(xelt_Directory_SetCMapDirectory((W(set) + u"\\").c_str()), 1);
    EXPECT_EQ(Get(xelt_Directory_GetCMapDirectory, &r), W(set));
    EXPECT_EQ(r, 1);
    EXPECT_EQ(xelt_Directory_SetCMapDirectory(W(dir.path() + "/missing").c_str()), 0);
    EXPECT_EQ(Get(xelt_Directory_GetCMapDirectory, &r), W(set));

    // Deleted since it was set: 0, with the path in the buffer.
    std::filesystem::remove(set);
    // The folder is checked again on each query. The default still exists at this point, but the
    // getter does not fall back to it while a folder is set.
    EXPECT_EQ(Get(xelt_Directory_GetCMapDirectory, &r), W(set));
    EXPECT_EQ(r, 0);
}

TEST_F(DataFolders, CMapWithoutAnyFolderIsEmptyAndAFailure) {
    // A support folder of 301 units yields no default at all, so the text is empty. A default that
    // is merely missing on disk would have left its path in the buffer.
    CXeltGlobals::GetInstance()->m_supportDirectory = u"/" + std::u16string(300, u's');
    int r = -1;
    EXPECT_EQ(Get(xelt_Directory_GetCMapDirectory, &r), u"");
    EXPECT_EQ(r, 0);
}

}  // namespace
