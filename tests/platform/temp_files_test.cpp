// The temporary-file manager in processes of their own: folders, names, the hook, the prefix,
// buffers and threads.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>

#include "os/time.h"
#include "platform/temp_fixture.h"

namespace {

using torvid::pal::TorvidTempFileManager;
using xelt_test::Entries;
using xelt_test::Exists;
using xelt_test::ModeOf;
using xelt_test::Native;
using xelt_test::U16;
using xelt_test::U8;

// Exercises the temporary-file manager and its C-style wrappers, checking the folders it makes,
// the names it draws, the hook it calls and the lines it traces. Test bodies run through InChild
// or InChildUnlessRetried, so the prefix, the hook, TMPDIR and the Cleaner that one body changes
// are gone with its process. Within a body the order matters: TakeTrace empties the log as it
// reads, and g_hookPaths keeps growing until it is cleared. Expected paths are composed here as
// text and compared exactly, separators included, then turned into system paths by Native to look
// at the disk.
class TempFiles : public xelt_test::TempFolderTest {
  protected:
    // The folder text the library composes for this process under the prefix.
    std::u16string PidFolderUnder(const std::string& prefixFolder) const {
        // The folder name comes from getpid(), so this must be called inside the child; in the
        // parent it would name another process's folder.
        return U16(prefixFolder) + u"\\" + U16(OwnPidFolderName());
    }
    // T() keeps its forward slashes and the library's parts are joined with backslashes, as in
    // /tmp/x\TorvidDocuments\pid_42.
    std::u16string OwnFolder() const { return PidFolderUnder(T() + "\\TorvidDocuments"); }
};

// Cuts after the last separator of either kind; a text without one comes back whole.
std::string FileNameOf(const std::u16string& path) {
    const std::size_t at = path.find_last_of(u"\\/");
    return U8(at == std::u16string::npos ? path : path.substr(at + 1));
}

// Composes the trace message of one failed attempt. Its line breaks are bare LF because TakeTrace
// has already turned CRLF into LF.
std::string FailureLine(const std::string& prefix, const std::u16string& buffer,
                        const std::string& buffer2) {
    return "TorvidTempFileManager::GetTempFile failed.\n  prefix [" + prefix + "]\n  buffer [" +
           U8(buffer) + "]\n  buffer2 [" + buffer2 + "]";
}

// The hook is a plain function with no context argument, so the paths it sees are collected in a
// global. There is no lock: use the recording hooks only where a single thread makes files.
std::vector<std::u16string> g_hookPaths;
// Answering false fails the attempt before its file is made; the manager then tries again with
// another name.
bool Veto(const xelt_wchar* path) {
    g_hookPaths.push_back(path);
    return false;
}
bool Allow(const xelt_wchar* path) {
    g_hookPaths.push_back(path);
    return true;
}

TEST_F(TempFiles, FolderUnderThePrefixSharedForAllAndPrivateToItsOwner) {
    InChild([&] {
        TorvidTempFileManager manager;
        // Constructing a manager is enough to bring the Cleaner into being; later tests rely on
        // this.
        EXPECT_NE(g_cleanerHolder, nullptr);
        EXPECT_EQ(manager.GetTempDirectory(), OwnFolder());
        // Write access for everyone lets other users add their own process folders, while the
        // sticky bit keeps them from removing each other's.
        EXPECT_EQ(ModeOf(DefaultPrefixFolder()), 01777u);
        EXPECT_EQ(ModeOf(DefaultPrefixFolder() + "/" + OwnPidFolderName()), 0700u);

        // The second manager finds the subfolder already there, which must count as success and
        // not as a failure to make it.
        TorvidTempFileManager work(u"work"), again(u"work");
        EXPECT_EQ(work.GetTempDirectory(), OwnFolder() + u"\\work");
        EXPECT_EQ(again.GetTempDirectory(), work.GetTempDirectory());
        EXPECT_TRUE(xelt_Directory_Exists(work.GetTempDirectory().c_str()));
        EXPECT_EQ(TorvidTempFileManager(u"").GetTempDirectory(), OwnFolder());

        // A rooted subfolder is the folder itself, made with its parents.
        const std::u16string rooted = U16(Work() + "/rooted/deeper");
        // The manager is a temporary, destroyed at the end of this statement; the next check shows
        // that its folder outlives it.
        EXPECT_EQ(TorvidTempFileManager(rooted.c_str()).GetTempDirectory(), rooted);
        EXPECT_TRUE(xelt_Directory_Exists(rooted.c_str()));
        EXPECT_TRUE(TakeTrace().empty());
    });
}

TEST_F(TempFiles, NamesFromPrefixAndExtension) {
    struct Row {
        const char16_t* prefix;
        const char16_t* extension;
        const char* name;  // the file name's pattern; the number has no leading zero
    };
    // A null prefix gives a bare number and a null extension gives .tmp, while an empty extension
    // leaves out the dot too. A prefix holding a path is cut down to its last part at either
    // separator. The outer parentheses of R"(...)" belong to the raw string, so the pattern for
    // the empty extension is a plain alternation; it still works because regex_match has to match
    // the whole name.
    const Row rows[] = {
        {nullptr, nullptr, R"((0|[1-9]\d*)\.tmp)"},   {nullptr, u"txt", R"((0|[1-9]\d*)\.txt)"},
        {nullptr, u".txt", R"((0|[1-9]\d*)\.txt)"},   {nullptr, u"", R"(0|[1-9]\d*)"},
        {u"abc", nullptr, R"(abc(0|[1-9]\d*)\.tmp)"}, {u"x\\abc", nullptr, R"(abc\d+\.tmp)"},
        {u"/x/abc", u"md", R"(abc\d+\.md)"},
    };
    InChild([&] {
        TorvidTempFileManager manager;
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            const std::u16string path = manager.GetTempFile(row.prefix, row.extension, nullptr);
            // One unit more than the folder is compared, so that a sibling whose name merely
            // starts with the same text cannot pass.
            EXPECT_EQ(path.substr(0, OwnFolder().size() + 1), OwnFolder() + u"\\");
            EXPECT_TRUE(std::regex_match(FileNameOf(path), std::regex(row.name))) << U8(path);
            EXPECT_EQ(xelt_File_FileSize(path.c_str()), 0);
            EXPECT_EQ(ModeOf(Native(path)), 0600u);
        }
        // No file-name part: nothing is made and nothing traced.
        const std::size_t made = Entries(Native(OwnFolder())).size();
        // An empty prefix is not the same as a null one: null asks for a name that is only a
        // number, empty is refused.
        EXPECT_EQ(manager.GetTempFile(u"", nullptr, nullptr), u"");
        EXPECT_EQ(manager.GetTempFile(u"x\\", nullptr, nullptr), u"");
        EXPECT_EQ(Entries(Native(OwnFolder())).size(), made);
        EXPECT_TRUE(TakeTrace().empty());
    });
}

// The names are foreseen from the time seed, so files can be put in their way.
TEST_F(TempFiles, NamesThatAreTakenAreSkippedOrFailTheAttempt) {
    enum Planted { kFile, kFolder, kLink };
    struct Row {
        const char* what;
        std::vector<Planted> planted;  // at the first draws, in order
        bool hook;
        int result;  // the draw that names the file, -1 for none
        int traced;
    };
    // A taken file name costs one draw within the attempt, but a folder ends the attempt with a
    // traced failure. In the first row draws 0 to 2 are skipped, draw 3 hits the folder and is
    // traced, and the second attempt takes draw 4. The link counts as taken although its target
    // does not exist, so draw 1 is used and nothing is traced. With 500 files each of the five
    // attempts uses up its 100 draws.
    const Row rows[] = {
        {"files, then a folder", {kFile, kFile, kFile, kFolder}, false, 4, 1},
        {"the same with a hook", {kFile, kFile, kFile, kFolder}, true, 4, 1},
        {"a dangling link", {kLink}, false, 1, 0},
        {"500 files: five attempts of 100", std::vector<Planted>(500, kFile), false, -1, 5},
        {"the same with a hook", std::vector<Planted>(500, kFile), true, -1, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        bool judged = false;
        // The foreseen names hold only while the clock stays in one second, so a run that crossed
        // into the next is repeated in a new child, up to 20 times.
        for (int tries = 0; tries < 20 && !judged; ++tries) {
            judged = InChildUnlessRetried([&] {
                TorvidTempFileManager manager;
                const std::int64_t second = os::SecondsNow();
                std::mt19937 foreseen(static_cast<std::uint32_t>(second));
                std::vector<std::string> names;
                // Equal seeds give equal sequences, so names[i] is the library's draw i. One name
                // more than the planted ones is needed for the draw that succeeds: the row with
                // one link expects names[1].
                for (std::size_t i = 0; i < row.planted.size() + 1; ++i)
                    names.push_back(std::to_string(foreseen()) + ".tmp");
                const std::string folder = Native(OwnFolder());
                for (std::size_t i = 0; i < row.planted.size(); ++i) {
                    const std::string path = folder + "/" + names[i];
                    if (row.planted[i] == kFile) xelt_test::WriteFile(path, "");
                    if (row.planted[i] == kFolder) xelt_test::MakeFolder(path);
                    if (row.planted[i] == kLink) {
                        EXPECT_EQ(symlink("nowhere", path.c_str()), 0);
                    }
                }
                g_hookPaths.clear();
                if (row.hook) TorvidTempFileManager::SetTempFileIsAboutToBeCreated(Allow);
                const std::u16string path = manager.GetTempFile(nullptr, nullptr, nullptr);
                // This must come before the expectations: when the second has turned, the planted
                // names were not the ones drawn and a mismatch would mean nothing.
                if (os::SecondsNow() != second) return false;  // seeded in another second
                EXPECT_EQ(path,
                          row.result < 0 ? u"" : OwnFolder() + u"\\" + U16(names[row.result]));
                EXPECT_EQ(TakeTrace().size(), static_cast<std::size_t>(row.traced));
                if (row.hook) {
                    // Names taken by files are skipped before the hook is asked, so 500 files give
                    // no call at all. The folder is noticed only when the file is to be made,
                    // after the hook; the first hooked row therefore expects two calls, one for
                    // the traced failure and one for the success.
                    const int called = row.result < 0 ? 0 : row.traced + 1;
                    EXPECT_EQ(g_hookPaths.size(), static_cast<std::size_t>(called));
                }
                return true;
            });
        }
        EXPECT_TRUE(judged);
    }
}

TEST_F(TempFiles, SubfoldersOfAFileAreUsedButNeverMade) {
    InChild([&] {
        TorvidTempFileManager manager;
        // This short-lived manager makes the subfolder, since GetTempFile will not; the folder
        // stays when the manager is gone.
        TorvidTempFileManager(u"sub");
        const std::u16string inSub = manager.GetTempFile(nullptr, nullptr, u"sub");
        EXPECT_EQ(inSub.substr(0, OwnFolder().size() + 5), OwnFolder() + u"\\sub\\");
        EXPECT_TRUE(xelt_File_Exists(inSub.c_str()));

        // A rooted subfolder is ignored.
        const std::u16string rooted = manager.GetTempFile(nullptr, nullptr, u"/elsewhere");
        // The last backslash directly after the folder's text means that the file lies in the
        // process folder itself, with no subfolder between.
        EXPECT_EQ(rooted.rfind(u'\\'), OwnFolder().size()) << U8(rooted);

        // A missing one: five attempts, each traced, and no file.
        EXPECT_EQ(manager.GetTempFile(nullptr, nullptr, u"missing"), u"");
        EXPECT_EQ(manager.GetTempFile(u"x\\abc", nullptr, u"missing"), u"");
        const std::vector<std::string> lines = TakeTrace();
        // Two calls of five attempts each. ASSERT is needed here because the loop below indexes up
        // to lines[9].
        ASSERT_EQ(lines.size(), 10u);
        for (int i = 0; i < 5; ++i) {
            // A null prefix is traced as (empty). For x\abc the first field keeps the prefix as
            // given, while the two buffers hold only abc, the part that goes into the name.
            EXPECT_EQ(lines[i], FailureLine("(empty)", OwnFolder() + u"\\missing\\", ""));
            EXPECT_EQ(lines[5 + i], FailureLine("x\\abc", OwnFolder() + u"\\missing\\abc", "abc"));
        }
        EXPECT_FALSE(Exists(Native(OwnFolder()) + "/missing"));
    });
}

TEST_F(TempFiles, TheHookSeesEveryPathAndCanVetoIt) {
    InChild([&] {
        TorvidTempFileManager manager;
        // With no hook set the answer is true, so files are made without asking anyone.
        EXPECT_TRUE(TorvidTempFileManager::NotifyTempFileIsAboutToBeCreated(u"x"));
        EXPECT_EQ(xelt_SetTempFileIsAboutToBeCreated(Veto), 1);
        EXPECT_FALSE(TorvidTempFileManager::NotifyTempFileIsAboutToBeCreated(u"x"));
        g_hookPaths.clear();
        EXPECT_EQ(manager.GetTempFile(nullptr, nullptr, nullptr), u"");
        ASSERT_EQ(g_hookPaths.size(), 5u);
        // Five different paths show that a vetoed name is not offered again: each attempt draws a
        // new one.
        EXPECT_EQ(std::set<std::u16string>(g_hookPaths.begin(), g_hookPaths.end()).size(), 5u);
        // The hook runs before creation, so a vetoed path leaves nothing behind to remove.
        for (const std::u16string& path : g_hookPaths) EXPECT_FALSE(Exists(Native(path)));
        EXPECT_EQ(TakeTrace().size(), 5u);
        EXPECT_TRUE(Entries(Native(OwnFolder())).empty());

        TorvidTempFileManager::SetTempFileIsAboutToBeCreated(Allow);
        g_hookPaths.clear();
        const std::u16string path = manager.GetTempFile(nullptr, nullptr, nullptr);
        ASSERT_EQ(g_hookPaths.size(), 1u);
        EXPECT_EQ(g_hookPaths[0], path);
        EXPECT_TRUE(xelt_File_Exists(path.c_str()));

        // Null is accepted and takes the hook away, which the default answer on the next line
        // confirms.
        EXPECT_EQ(xelt_SetTempFileIsAboutToBeCreated(nullptr), 1);
        EXPECT_TRUE(TorvidTempFileManager::NotifyTempFileIsAboutToBeCreated(u"x"));
    });
}

TEST_F(TempFiles, ThePrefixNamesTheFolderOfLaterManagers) {
    InChild([&] {
        // The pointer leads to the library's own array, which later calls rewrite in place. The
        // checks below read new values through it without asking for it again.
        const xelt_wchar* prefix = TorvidTempFileManager::GetTempFolderPrefix();
        EXPECT_EQ(std::u16string(prefix), u"TorvidDocuments");
        TorvidTempFileManager first;

        // Empty: the per-process folders go directly into the temporary folder.
        EXPECT_EQ(xelt_SetTempRootName(u""), 1);
        EXPECT_EQ(prefix, TorvidTempFileManager::GetTempFolderPrefix());
        EXPECT_EQ(std::u16string(prefix), u"");
        EXPECT_EQ(TorvidTempFileManager().GetTempDirectory(), PidFolderUnder(T()));
        EXPECT_EQ(ModeOf(T()), 0700u);  // a folder the library did not make keeps its mode

        const std::u16string root = U16(Work() + "/root");
        // A rooted prefix is used as it stands and is not placed under the temporary folder.
        EXPECT_EQ(xelt_SetTempRootName(root.c_str()), 1);
        EXPECT_EQ(std::u16string(prefix), root);
        EXPECT_EQ(TorvidTempFileManager().GetTempDirectory(), PidFolderUnder(Work() + "/root"));
        EXPECT_EQ(ModeOf(Work() + "/root"), 01777u);
        EXPECT_EQ(first.GetTempDirectory(), OwnFolder());  // a manager keeps its folder

        // The two setters differ on null: this one refuses it and keeps the current prefix, while
        // SetTempFolderPrefix takes it as a request for the default.
        EXPECT_EQ(xelt_SetTempRootName(nullptr), 0);
        EXPECT_EQ(std::u16string(prefix), root);
        TorvidTempFileManager::SetTempFolderPrefix(nullptr);
        EXPECT_EQ(std::u16string(prefix), u"TorvidDocuments");

        // 259 units fit the array; 260 do not and change nothing.
        const std::u16string longest(259, u'p');
        // The terminator needs a place as well: 259 units and the terminator fill 260 places, so
        // 260 units are one too many.
        EXPECT_EQ(xelt_SetTempRootName(std::u16string(260, u'q').c_str()), 0);
        TorvidTempFileManager::SetTempFolderPrefix(std::u16string(300, u'q').c_str());
        EXPECT_EQ(std::u16string(prefix), u"TorvidDocuments");
        EXPECT_EQ(xelt_SetTempRootName(longest.c_str()), 1);
        EXPECT_EQ(std::u16string(prefix), longest);
        EXPECT_EQ(prefix[259], 0);
        // Empties the log, so that the comparison below sees only what the failing constructor
        // writes.
        TakeTrace();
        // ... but the folder beneath the temporary folder does not fit a path.
        EXPECT_THROW(TorvidTempFileManager(), std::exception);
        // The message ends after its space because there was no folder text to append.
        EXPECT_EQ(TakeTrace(),
                  std::vector<std::string>{"TorvidTempFileManager failed to get temp directory "});
    });
}

// A host may give the prefix its own text back, or a part of it.
TEST_F(TempFiles, ThePrefixSetFromItsOwnArray) {
    InChild([&] {
        const xelt_wchar* prefix = TorvidTempFileManager::GetTempFolderPrefix();
        TorvidTempFileManager::SetTempFolderPrefix(prefix);
        EXPECT_EQ(std::u16string(prefix), u"TorvidDocuments");
        // Skips the six letters of Torvid. Source and destination overlap in the same array, so a
        // setter that cleared or overwrote the array before reading its argument would lose the
        // text.
        EXPECT_EQ(xelt_SetTempRootName(prefix + 6), 1);
        EXPECT_EQ(std::u16string(prefix), u"Documents");
        EXPECT_EQ(TorvidTempFileManager().GetTempDirectory(), PidFolderUnder(T() + "\\Documents"));
    });
}

TEST_F(TempFiles, ConstructionFailuresThrowAndLeaveTheCleanerBehind) {
    InChild([&] {
        xelt_test::WriteFile(Work() + "/file", "x");
        const std::u16string throughFile = U16(Work() + "/file/x");
        // The path leads through a regular file, so no folder can be made beneath it.
        xelt_SetTempRootName(throughFile.c_str());
        try {
            TorvidTempFileManager manager;
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "Unable to get temp directory.");
        }
        // The Cleaner was made before the constructor threw and is not taken down with it.
        EXPECT_NE(g_cleanerHolder, nullptr);
        EXPECT_EQ(TakeTrace(),
                  std::vector<std::string>{"TorvidTempFileManager failed to get temp directory " +
                                           U8(throughFile)});
        xelt_wchar buffer[300] = {u'x'};
        EXPECT_EQ(xelt_Directory_GetTorvidTempDirectory(buffer, 300), 0);
        // Goes back to the default prefix, so that the next failure can come only from TMPDIR.
        TorvidTempFileManager::SetTempFolderPrefix(nullptr);

        // A temporary folder that is not a folder cannot be obtained.
        setenv("TMPDIR", (Work() + "/file").c_str(), 1);
        // Drops what the buffer call above may have traced before the next failure is compared.
        TakeTrace();
        EXPECT_THROW(TorvidTempFileManager(), torvid::pal::TempDirectoryException);
        EXPECT_EQ(TakeTrace(),
                  std::vector<std::string>{"TorvidTempFileManager failed to get temp directory "});
    });
}

TEST_F(TempFiles, FolderIntoACallerBuffer) {
    InChild([&] {
        const std::u16string folder = OwnFolder();
        std::vector<xelt_wchar> buffer(folder.size() + 8, u'x');
        const auto size = static_cast<unsigned>(folder.size());
        // The size counts units including the terminator, so a buffer of exactly the text's length
        // is one short; size + 1 below is the smallest that works.
        EXPECT_EQ(xelt_Directory_GetTorvidTempDirectory(buffer.data(), size), 0);
        EXPECT_EQ(TakeTrace(),
                  std::vector<std::string>{"TorvidTempFileManager::GetTempDirectory failed."});
        EXPECT_EQ(xelt_Directory_GetTorvidTempDirectory(buffer.data(), size + 1), 1);
        EXPECT_EQ(std::u16string(buffer.data()), folder);
        EXPECT_EQ(xelt_Directory_GetTorvidTempDirectory(nullptr, 1000), 0);
        TorvidTempFileManager manager;
        // The member takes the size first and the buffer second, the reverse of the C-style
        // function above.
        EXPECT_EQ(manager.GetTempDirectory(0, buffer.data()), 0);
        EXPECT_EQ(manager.GetTempDirectory(size + 1, buffer.data()), 1);
        // One line each for the null buffer and for the size of 0; the two calls that succeed add
        // none.
        EXPECT_EQ(TakeTrace().size(), 2u);
    });
}

TEST_F(TempFiles, FileIntoACallerBuffer) {
    InChild([&] {
        TorvidTempFileManager manager;
        xelt_wchar buffer[1040];
        ASSERT_EQ(manager.GetTempFile(1040, buffer, u"a", u"b", nullptr), 1);
        EXPECT_TRUE(xelt_File_Exists(buffer));
        EXPECT_EQ(FileNameOf(buffer).substr(0, 1), "a");

        // Too small: 0 and an empty text, but the file was made.
        const std::size_t before = Entries(Native(OwnFolder())).size();
        buffer[0] = u'x';
        // Four units beyond the folder can never do: the separator, at least one digit, .tmp and
        // the terminator need seven.
        EXPECT_EQ(manager.GetTempFile(OwnFolder().size() + 4, buffer, nullptr, nullptr, nullptr),
                  0);
        EXPECT_EQ(buffer[0], 0);
        EXPECT_EQ(Entries(Native(OwnFolder())).size(), before + 1);

        // Nothing from the string form: 0 and an empty text.
        buffer[0] = u'x';
        EXPECT_EQ(manager.GetTempFile(1040, buffer, u"", nullptr, nullptr), 0);
        EXPECT_EQ(buffer[0], 0);
        buffer[0] = u'x';
        // With a size of 0 the buffer may not be touched at all, not even to write an empty text.
        EXPECT_EQ(manager.GetTempFile(0, buffer, u"", nullptr, nullptr), 0);
        EXPECT_EQ(buffer[0], u'x');  // no room even for the terminator
        EXPECT_EQ(manager.GetTempFile(1040, nullptr, nullptr, nullptr, nullptr), 0);
        // Still only the file from the call that was too small: a null buffer is refused before a
        // file is made.
        EXPECT_EQ(Entries(Native(OwnFolder())).size(), before + 1);
    });
}

TEST_F(TempFiles, CopiesNameTheSameFolderAndOwnTheirText) {
    InChild([&] {
        TorvidTempFileManager original(u"w");
        // Takes down the Cleaner that the constructor made, so that its absence can be checked at
        // the end.
        TorvidTempFileManager::CleanUp();
        {
            TorvidTempFileManager copy(original);
            TorvidTempFileManager assigned;
            // Default construction of assigned made a new Cleaner; without this second CleanUp the
            // null check below would fail whatever the copies do.
            TorvidTempFileManager::CleanUp();
            assigned = copy;
            // Assigns the object to itself through a reference; its text must survive that.
            TorvidTempFileManager& same = assigned;
            assigned = same;
            EXPECT_EQ(copy.GetTempDirectory(), original.GetTempDirectory());
            EXPECT_EQ(assigned.GetTempDirectory(), original.GetTempDirectory());
        }
        EXPECT_EQ(g_cleanerHolder, nullptr);  // copies make no Cleaner
        // Both copies are destroyed by now, so a text shared with them would be gone.
        EXPECT_EQ(original.GetTempDirectory(), OwnFolder() + u"\\w");
    });
}

TEST_F(TempFiles, DeletingTheFolderThenMakingItAgain) {
    InChild([&] {
        TorvidTempFileManager manager;
        ASSERT_FALSE(manager.GetTempFile(nullptr, nullptr, nullptr).empty());
        // Puts a folder beside the file, so that the deletion has to remove a tree and not just
        // files.
        TorvidTempFileManager(u"deeper");
        EXPECT_EQ(manager.DeleteContentTempDirectory(), 1);
        EXPECT_FALSE(Exists(Native(OwnFolder())));
        // GetTempFile does not bring the folder back; all five attempts fail and are traced. Only
        // constructing a manager makes it again.
        EXPECT_EQ(manager.GetTempFile(nullptr, nullptr, nullptr), u"");
        EXPECT_EQ(TakeTrace().size(), 5u);
        EXPECT_EQ(manager.DeleteContentTempDirectory(), 0);
        EXPECT_EQ(TakeTrace(), std::vector<std::string>{
                                   "TorvidTempFileManager::DeleteContentTempDirectory failed to "
                                   "get temp directory " +
                                   U8(OwnFolder())});
        TorvidTempFileManager again;
        // The old manager holds the folder's path, so it works again once another manager has made
        // the folder.
        EXPECT_FALSE(manager.GetTempFile(nullptr, nullptr, nullptr).empty());
    });
}

TEST_F(TempFiles, AFolderThatIsNotRootedIsNeverDeleted) {
    InChild([&] {
        ASSERT_EQ(chdir(Work().c_str()), 0);
        xelt_test::MakeFolder(Work() + "/relative");
        // A relative TMPDIR resolves against the working directory, which is why the test first
        // changes into Work().
        setenv("TMPDIR", "relative", 1);
        TorvidTempFileManager manager;
        EXPECT_EQ(manager.GetTempDirectory(),
                  u"relative\\TorvidDocuments\\" + U16(OwnPidFolderName()));
        // The refusal is silent, unlike the one for a missing folder, which is traced.
        EXPECT_EQ(manager.DeleteContentTempDirectory(), 0);
        EXPECT_TRUE(Exists(Work() + "/relative/TorvidDocuments/" + OwnPidFolderName()));
        EXPECT_TRUE(TakeTrace().empty());
    });
}

TEST_F(TempFiles, DefaultRandomEnginesOfOneSecondAreEqual) {
    for (int tries = 0; tries < 5; ++tries) {
        const std::int64_t second = os::SecondsNow();
        std::mt19937 a = xelt_GetDefaultRandomEngine();
        std::mt19937 b = xelt_GetDefaultRandomEngine();
        // The two engines may have been seeded in different seconds, so this round proves nothing
        // and is repeated.
        if (os::SecondsNow() != second) continue;
        EXPECT_EQ(a, b);
        EXPECT_EQ(a, std::mt19937(static_cast<std::uint32_t>(second)));
        return;
    }
    ADD_FAILURE() << "the clock kept turning a second";
}

TEST_F(TempFiles, ThreadsGetDistinctNewFiles) {
    InChild([&] {
        TorvidTempFileManager manager;
        constexpr int kThreads = 8, kEach = 150;
        std::vector<std::vector<std::u16string>> made(kThreads);
        std::vector<std::thread> threads;
        // Each thread appends only to its own made[t], and the outer vector has its full size
        // before the first thread starts, so no lock is needed.
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i)
                    made[t].push_back(manager.GetTempFile(nullptr, nullptr, nullptr));
            });
        for (std::thread& thread : threads) thread.join();
        std::set<std::u16string> all;
        for (const auto& paths : made)
            for (const std::u16string& path : paths) {
                EXPECT_FALSE(path.empty());
                all.insert(path);
            }
        // The set drops duplicates, so a path handed out twice would leave fewer than 8 * 150 =
        // 1200 entries.
        EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
        EXPECT_EQ(Entries(Native(OwnFolder())).size(), all.size());
        EXPECT_TRUE(TakeTrace().empty());
    });
}

// A fork while other threads draw names leaves the child able to draw them.
TEST_F(TempFiles, ChildForkedWhileOtherThreadsMakeFilesCanMakeOne) {
    InChild([&] {
        g_tracer.m_block.load()->m_level = 0;  // the failed attempts below trace nothing
        TorvidTempFileManager manager;
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        // The missing subfolder makes every call draw names and fail, which keeps the name
        // generator busy without filling the folder.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                while (!stop) manager.GetTempFile(nullptr, nullptr, u"missing");
            });
        int stuck = 0;
        for (int i = 0; i < 200 && !stuck; ++i) {
            // Only the forking thread lives on in the child. A lock that another thread held at
            // this moment would stay locked there for good.
            const pid_t pid = fork();
            if (pid == 0) {
                // A child that hangs on such a lock is killed by SIGALRM after five seconds;
                // WIFEXITED is then false and it counts as stuck.
                alarm(5);
                // _exit skips the exit handlers and static destructors copied from the parent,
                // which still has threads running.
                _exit(manager.GetTempFile(nullptr, nullptr, nullptr).empty() ? 1 : 0);
            }
            // If waitpid fails, -1 stays in place and does not read as a normal exit, so the child
            // counts as stuck.
            int status = -1;
            waitpid(pid, &status, 0);
            stuck += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        stop = true;
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(stuck, 0);
    });
}

// Threads and processes that make the same folders at once all succeed.
TEST_F(TempFiles, ManagersMadeAtOnceAllGetTheirFolder) {
    InChild([&] {
        TorvidTempFileManager first;  // the Cleaner, made before the threads
        // Removes the process folder, so that the threads race to make it as well as both levels
        // below it.
        ASSERT_EQ(first.DeleteContentTempDirectory(), 1);
        constexpr int kThreads = 8;
        std::vector<std::u16string> folders(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // An exception leaving a thread function would end the process. Caught here, it
                // leaves folders[t] empty, which the comparison below reports.
                try {
                    folders[t] = TorvidTempFileManager(u"s\\t").GetTempDirectory();
                } catch (const std::exception&) {
                }
            });
        for (std::thread& thread : threads) thread.join();
        for (const std::u16string& folder : folders) EXPECT_EQ(folder, OwnFolder() + u"\\s\\t");
    });
    xelt_test::ScopedEnv tmpdir("TMPDIR", T().c_str());  // for the children only
    // The pipe is a starting gate: the children block in read until the parent has forked them
    // all, then begin together.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> makers(4);
    for (pid_t& maker : makers) {
        maker = fork();
        if (maker == 0) {
            char byte;
            // While a child held its own write end open, its read could never report end of file,
            // and it would wait forever if the parent went away without writing.
            close(go[1]);
            if (read(go[0], &byte, 1) != 1) _exit(2);
            try {
                TorvidTempFileManager manager;
            } catch (...) {
                _exit(3);
            }
            _exit(0);
        }
    }
    close(go[0]);
    // One byte for each of the four children, as each reads exactly one.
    ASSERT_EQ(write(go[1], "gggg", 4), 4);
    close(go[1]);
    for (pid_t maker : makers) {
        int status = -1;
        waitpid(maker, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

// A link that appears at the chosen name before the file is made is never
// opened: the attempt fails, the next one takes another name.
std::string g_target;
// Runs as the hook, after the name was found free and before the file is made, so the link lands
// exactly in that gap. The flag limits it to the first attempt, and the answer true lets that
// attempt go on to meet the link.
bool PlantLinkOnce(const xelt_wchar* path) {
    static bool planted = false;
    if (!planted) {
        planted = true;
        EXPECT_EQ(symlink(g_target.c_str(), Native(path).c_str()), 0);
    }
    return true;
}

TEST_F(TempFiles, ALinkAtTheChosenNameIsNeverFollowed) {
    InChild([&] {
        g_target = Work() + "/target";
        TorvidTempFileManager manager;
        TorvidTempFileManager::SetTempFileIsAboutToBeCreated(PlantLinkOnce);
        const std::u16string path = manager.GetTempFile(nullptr, nullptr, nullptr);
        EXPECT_FALSE(path.empty());
        // The target does not exist beforehand, so creating a file through the link would have
        // made it appear.
        EXPECT_FALSE(Exists(g_target));
        // One trace line for the attempt that met the link; the second attempt succeeds under
        // another name.
        EXPECT_EQ(TakeTrace().size(), 1u);
        EXPECT_EQ(Entries(Native(OwnFolder())).size(), 2u);  // the link and the file
    });
}

}  // namespace
