// The clean-up of ended processes' folders: which folders go, which stay, two prefixes, two
// cleaners at once, and what other users plant in a shared temporary folder.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <list>
#include <set>

#include "platform/temp_fixture.h"

namespace {

using torvid::pal::TorvidTempFileManager;
using xelt_test::Entries;
using xelt_test::Exists;
using xelt_test::MakeFolder;
using xelt_test::U16;
using xelt_test::WriteFile;

using Names = std::vector<std::string>;

class Cleaning : public xelt_test::TempFolderTest {
  protected:
    // A folder with a file and a subfolder holding a file.
    static void MakeTree(const std::string& folder) {
        MakeFolder(folder + "/sub");
        WriteFile(folder + "/a.tmp", "a");
        WriteFile(folder + "/sub/b.tmp", "b");
    }
    static std::string Pid(unsigned long id) { return "pid_" + std::to_string(id); }
    static Names Sorted(Names names) {
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string DeleteFailed(const std::string& path) {
        return "TorvidTempFileManager::CleanUp failed to delete directory " + path;
    }
    static std::string RenameFailed(const std::string& path) {
        return "TorvidTempFileManager::CleanUp failed to rename directory " + path;
    }
    // The library's text of a path in the default prefix folder: joined with backslashes.
    std::string Entry(const std::string& name) const { return T() + "\\TorvidDocuments\\" + name; }
};

TEST_F(Cleaning, DeadAndMarkedFoldersGoAndEverythingElseStays) {
    const std::string d = DefaultPrefixFolder();
    const unsigned long never = xelt_test::NeverUsedPid();
    const std::string dead = Pid(xelt_test::DeadPid());
    const std::string self = OwnPidFolderName();
    // Ended processes, each written in a way that still names an id.
    for (const std::string& name :
         {dead, Pid(never), "pid_+" + std::to_string(never + 1),
          "pid_pid_" + std::to_string(never + 2), std::string("pid_123~"), std::string("pid_1~")})
        MakeTree(d + "/" + name);
    // pid_<never+3>~ cannot be deleted (a read-only file), so the folder of the
    // ended process takes the next free name.
    const std::string stuck = Pid(never + 3) + "~";
    MakeTree(d + "/" + Pid(never + 3));
    MakeTree(d + "/" + stuck);
    chmod((d + "/" + stuck + "/a.tmp").c_str(), 0444);
    // Never cleaned: live processes, names without an id, names that are not pid folders.
    const Names kept = {".pid_" + std::to_string(never + 4),
                        "PID_" + std::to_string(never + 5),
                        "other",
                        "pid_1",
                        "pid_12x",
                        "pid_abc",
                        self,
                        "pid_" + std::to_string(never + 6) + ".txt"};
    for (const std::string& name : kept) MakeTree(d + "/" + name);
    WriteFile(d + "/" + Pid(never + 7), "a file");
    MakeTree(d + "/other/" + Pid(never + 8));  // one level too deep

    // A zombie has ended too.
    const pid_t zombie = fork();
    if (zombie == 0) _exit(0);
    for (int i = 0; i < 200 && xelt_Process_IsProcessExists(static_cast<unsigned>(zombie)); ++i)
        usleep(5000);
    MakeTree(d + "/" + Pid(static_cast<unsigned long>(zombie)));

    InChild([&] {
        TorvidTempFileManager manager;  // its folder is this child's
        Names expected = kept;
        expected.push_back(Pid(never + 7));
        expected.push_back(stuck);
        expected.push_back("pid_" + std::to_string(getpid()));
        EXPECT_EQ(Entries(d), Sorted(expected));
        EXPECT_EQ(Entries(d + "/" + self), (Names{"a.tmp", "sub"}));
        EXPECT_EQ(Entries(d + "/other"), (Names{"a.tmp", Pid(never + 8), "sub"}));
        EXPECT_EQ(TakeTrace(), Names{DeleteFailed(Entry(stuck))});
    });
    waitpid(zombie, nullptr, 0);
}

TEST_F(Cleaning, LinksInADeadFolderAreRemovedAndTheirTargetsKept) {
    const std::string d = DefaultPrefixFolder();
    const std::string dead = d + "/" + Pid(xelt_test::NeverUsedPid());
    MakeTree(Work() + "/target");
    MakeFolder(dead + "/inner");
    ASSERT_EQ(symlink((Work() + "/target").c_str(), (dead + "/folder-link").c_str()), 0);
    ASSERT_EQ(symlink((Work() + "/target/a.tmp").c_str(), (dead + "/inner/file-link").c_str()), 0);
    InChild([&] {
        TorvidTempFileManager manager;
        EXPECT_FALSE(Exists(dead));
        EXPECT_EQ(Entries(Work() + "/target"), (Names{"a.tmp", "sub"}));
        EXPECT_EQ(Entries(Work() + "/target/sub"), Names{"b.tmp"});
    });
}

// A pid folder that is a link of the user's own goes as a folder would, the
// link alone: its target stays.
TEST_F(Cleaning, LinksOfTheUsersOwnAsPidFoldersAreRemoved) {
    const std::string d = DefaultPrefixFolder();
    const unsigned long never = xelt_test::NeverUsedPid();
    MakeTree(Work() + "/target");
    MakeFolder(d);
    for (const std::string& name : {Pid(never), Pid(never + 1) + "~"})
        ASSERT_EQ(symlink((Work() + "/target").c_str(), (d + "/" + name).c_str()), 0);
    InChild([&] {
        TorvidTempFileManager manager;
        EXPECT_EQ(Entries(d), Names{OwnPidFolderName()});
        EXPECT_TRUE(TakeTrace().empty());
    });
    EXPECT_EQ(Entries(Work() + "/target"), (Names{"a.tmp", "sub"}));
    EXPECT_EQ(Entries(Work() + "/target/sub"), Names{"b.tmp"});
}

TEST_F(Cleaning, TheCurrentPrefixAndTheDefaultOne) {
    const std::string dead = Pid(xelt_test::NeverUsedPid());
    struct Row {
        const char16_t* prefix;
        Names cleaned;  // prefix folders under T, "" for T itself
        Names left;
    };
    const Row rows[] = {
        {u"TorvidDocuments", {"TorvidDocuments"}, {"other", ""}},
        {u"other", {"other", "TorvidDocuments"}, {""}},
        {u"", {"", "TorvidDocuments"}, {"other"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(xelt_test::U8(row.prefix));
        for (const char* folder : {"", "/other", "/TorvidDocuments"})
            MakeTree(T() + folder + "/" + dead);
        InChild([&] {
            TorvidTempFileManager::SetTempFolderPrefix(row.prefix);
            TorvidTempFileManager manager;
            for (const std::string& f : row.cleaned)
                EXPECT_FALSE(Exists(T() + (f.empty() ? "" : "/" + f) + "/" + dead)) << f;
            for (const std::string& f : row.left)
                EXPECT_TRUE(Exists(T() + (f.empty() ? "" : "/" + f) + "/" + dead)) << f;
        });
    }
}

TEST_F(Cleaning, CleanUpCleansOnceMoreAndTheNextManagerAgain) {
    const std::string d = DefaultPrefixFolder();
    const unsigned long never = xelt_test::NeverUsedPid();
    InChild([&] {
        TorvidTempFileManager first;
        MakeTree(d + "/" + Pid(never));
        TorvidTempFileManager::CleanUp();  // the Cleaner's destructor cleans
        EXPECT_EQ(g_cleanerHolder, nullptr);
        EXPECT_FALSE(Exists(d + "/" + Pid(never)));

        MakeTree(d + "/" + Pid(never + 1));
        TorvidTempFileManager::CleanUp();  // no Cleaner: nothing happens
        TorvidTempFileManager copy(first);
        EXPECT_TRUE(Exists(d + "/" + Pid(never + 1)));
        TorvidTempFileManager second;  // a new Cleaner cleans
        EXPECT_FALSE(Exists(d + "/" + Pid(never + 1)));
        EXPECT_NE(g_cleanerHolder, nullptr);

        // A manager while a Cleaner is held cleans nothing.
        MakeTree(d + "/" + Pid(never + 2));
        TorvidTempFileManager third;
        EXPECT_TRUE(Exists(d + "/" + Pid(never + 2)));
    });
}

TEST_F(Cleaning, CollectPidFolderCallbackListsOnlyPidNames) {
    std::list<std::u16string> list;
    for (const char16_t* path : {u"/t\\pid_1", u"/t/pid_", u"/t\\PID_2", u"/t\\xpid_3",
                                 u"/t\\pid_4~", u"pid_5", u"/t\\pid_6\\"})
        EXPECT_EQ(torvid::pal::CollectPidFolderCallback(path, &list), 1);
    EXPECT_EQ(list, (std::list<std::u16string>{u"/t\\pid_1", u"/t/pid_", u"/t\\pid_4~", u"pid_5"}));
}

// Two processes that clean one prefix folder at the same time delete every
// dead folder between them and touch no live one.
TEST_F(Cleaning, TwoProcessesAtOnce) {
    const std::string d = DefaultPrefixFolder();
    const unsigned long never = xelt_test::NeverUsedPid();
    constexpr int kDead = 60;
    for (int i = 0; i < kDead; ++i) MakeTree(d + "/" + Pid(never + i));
    MakeTree(d + "/" + OwnPidFolderName());
    MakeTree(d + "/pid_1");
    xelt_test::ScopedEnv tmpdir("TMPDIR", T().c_str());  // for the children only
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t cleaners[2];
    for (pid_t& cleaner : cleaners) {
        cleaner = fork();
        if (cleaner == 0) {
            char byte;
            close(go[1]);
            if (read(go[0], &byte, 1) != 1) _exit(2);
            try {
                TorvidTempFileManager manager;
            } catch (...) {
                _exit(3);
            }
            _exit(0);  // no unload clean-up: only the two at construction race
        }
    }
    close(go[0]);
    ASSERT_EQ(write(go[1], "gg", 2), 2);
    close(go[1]);
    for (pid_t cleaner : cleaners) {
        int status = -1;
        waitpid(cleaner, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const std::set<std::string> allowed = {OwnPidFolderName(), "pid_1", Pid(cleaners[0]),
                                           Pid(cleaners[1])};
    for (const std::string& name : Entries(d)) EXPECT_TRUE(allowed.count(name)) << name;
    EXPECT_EQ(Entries(d + "/" + OwnPidFolderName()), (Names{"a.tmp", "sub"}));
    EXPECT_EQ(Entries(d + "/pid_1"), (Names{"a.tmp", "sub"}));
}

// ---- What another user plants in a shared temporary folder ----

class Hostile : public Cleaning {
  protected:
    void SetUp() override {
        if (!xelt_test::IsRoot()) GTEST_SKIP() << "another user's files need root to make";
        // The temporary folder is shared like /tmp.
        chmod(T().c_str(), 01777);
        chmod(Work().c_str(), 0755);
    }
    // Runs the steps as the other user; they must all succeed.
    static void AsOtherUser(const std::function<bool()>& steps) {
        ASSERT_EQ(xelt_test::RunAsOtherUser([&] { return steps() ? 0 : 1; }), 0);
    }
    static bool Mkdir(const std::string& path, mode_t mode) {
        return mkdir(path.c_str(), mode) == 0 && chmod(path.c_str(), mode) == 0;
    }
    static bool Link(const std::string& target, const std::string& path) {
        return symlink(target.c_str(), path.c_str()) == 0;
    }
};

TEST_F(Hostile, AnotherUsersFoldersAndLinksAreTracedAndLeft) {
    const std::string d = DefaultPrefixFolder();
    const unsigned long never = xelt_test::NeverUsedPid();
    MakeTree(Work() + "/victim");
    InChild([] { TorvidTempFileManager made; });  // the shared prefix folder
    AsOtherUser([&] {
        return Mkdir(d + "/" + Pid(never), 0700) && Mkdir(d + "/" + Pid(never + 1) + "~", 0700) &&
               Link(Work() + "/victim", d + "/" + Pid(never + 2)) &&
               Link(Work() + "/victim", d + "/" + Pid(never + 3) + "~");
    });
    // A folder of the user's own that others can write into may hold their links.
    MakeFolder(d + "/" + Pid(never + 4), 0777);
    AsOtherUser([&] { return Link(Work() + "/victim", d + "/" + Pid(never + 4) + "/in"); });

    InChild([&] {
        TorvidTempFileManager manager;
        EXPECT_EQ(
            Sorted(TakeTrace()),
            Sorted({RenameFailed(Entry(Pid(never))), DeleteFailed(Entry(Pid(never + 1) + "~")),
                    RenameFailed(Entry(Pid(never + 2))), DeleteFailed(Entry(Pid(never + 3) + "~")),
                    RenameFailed(Entry(Pid(never + 4)))}));
        EXPECT_EQ(Entries(d),
                  Sorted({Pid(never), Pid(never + 1) + "~", Pid(never + 2), Pid(never + 3) + "~",
                          Pid(never + 4), "pid_" + std::to_string(getpid())}));
    });
    EXPECT_TRUE(xelt_test::IsLink(d + "/" + Pid(never + 4) + "/in"));
    EXPECT_EQ(Entries(Work() + "/victim"), (Names{"a.tmp", "sub"}));
}

TEST_F(Hostile, ALinkPlantedAsThePrefixFolder) {
    const std::string victim = Work() + "/victim";
    const std::string dead = Pid(xelt_test::NeverUsedPid());
    MakeTree(victim + "/" + dead);
    AsOtherUser([&] { return Link(victim, DefaultPrefixFolder()); });
    InChild([&] {
        EXPECT_THROW(TorvidTempFileManager(), torvid::pal::TempDirectoryException);
        EXPECT_EQ(TakeTrace(), Names{"TorvidTempFileManager failed to get temp directory " + T() +
                                     "\\TorvidDocuments"});
    });
    EXPECT_EQ(Entries(victim), Names{dead});
    EXPECT_EQ(Entries(victim + "/" + dead), (Names{"a.tmp", "sub"}));
}

TEST_F(Hostile, APrefixFolderOfAnotherUserMustBeSharedLikeTmp) {
    const std::string d = DefaultPrefixFolder();
    AsOtherUser([&] { return Mkdir(d, 0777); });
    InChild([] { EXPECT_THROW(TorvidTempFileManager(), std::exception); });
    ASSERT_EQ(chmod(d.c_str(), 01777), 0);
    InChild([&] {
        TorvidTempFileManager manager;
        const std::string own = d + "/" + OwnPidFolderName();
        EXPECT_EQ(xelt_test::OwnerOf(own), geteuid());
        EXPECT_EQ(xelt_test::ModeOf(own), 0700u);
        EXPECT_EQ(xelt_test::OwnerOf(d), xelt_test::kOtherUser);
    });
}

TEST_F(Hostile, AFolderPlantedUnderTheProcessesOwnName) {
    const std::string d = DefaultPrefixFolder();
    MakeFolder(d, 01777);
    InChild([&] {
        const std::string own = d + "/" + OwnPidFolderName();
        AsOtherUser([&] { return Mkdir(own, 0777); });
        EXPECT_THROW(TorvidTempFileManager(), std::exception);
        EXPECT_EQ(TakeTrace(), Names{"TorvidTempFileManager failed to get temp directory " +
                                     Entry(OwnPidFolderName())});
    });
}

// In a shared folder given as the manager's own, another user plants a link
// at the name about to be made: the file is not made through it.
std::string g_shared, g_victimFile;
bool OtherUserPlantsLink(const xelt_wchar* path) {
    static bool planted = false;
    if (planted) return true;
    planted = true;
    const std::string native = xelt_test::Native(path);
    return xelt_test::RunAsOtherUser(
               [&] { return symlink(g_victimFile.c_str(), native.c_str()) == 0 ? 0 : 1; }) == 0;
}

TEST_F(Hostile, ALinkPlantedAtTheChosenName) {
    InChild([&] {
        g_shared = Work() + "/shared";
        g_victimFile = Work() + "/victim.txt";
        MakeFolder(g_shared, 01777);
        TorvidTempFileManager manager(U16(g_shared).c_str());
        TorvidTempFileManager::SetTempFileIsAboutToBeCreated(OtherUserPlantsLink);
        const std::u16string path = manager.GetTempFile(nullptr, nullptr, nullptr);
        EXPECT_FALSE(path.empty());
        EXPECT_FALSE(Exists(g_victimFile));
        EXPECT_EQ(TakeTrace().size(), 1u);
        EXPECT_EQ(Entries(g_shared).size(), 2u);
    });
}

}  // namespace
