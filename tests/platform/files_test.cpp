// Files and folders: small trees under a temporary folder, the walk, links, text bytes, file
// buffers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "os/fs.h"
#include "platform/filebuf.h"
#include "platform/files.h"
#include "support/child.h"
#include "support/low_memory.h"
#include "support/sanitizers.h"
#include "xelt/text.h"
#include "xelt/xelt.h"

namespace {

namespace fs = std::filesystem;
using std::u16string;
using xelt_test::ReadFile;
using xelt_test::WriteFile;

// Library calls take UTF-16 paths and the standard library takes bytes. The tests therefore act
// through W or Joined and check the disk through At, so one entry is named in both forms.
u16string W(const std::string& native) { return os::FromNative(native); }
std::string U8(const u16string& s) { return torvid::pal::ToUTF8(s); }
// The status is taken from the entry itself and not through a link. A dangling link counts as
// present, and a deleted link counts as gone even while its target remains.
bool Exists(const std::string& p) { return fs::exists(fs::symlink_status(p)); }

// Each test gets its own fixture object and so its own m_dir. Tests may therefore reuse names such
// as "f", "tree" or "ro" without meeting each other's files.
class Files : public ::testing::Test {
  protected:
    std::string At(const std::string& name) const { return m_dir.path() + "/" + name; }
    // The path as a caller writes it: the folder joined with a backslash.
    u16string Joined(const std::string& name) const { return W(m_dir.path()) + u"\\" + W(name); }
    void MakeFile(const std::string& name, const std::string& bytes = "x") const {
        WriteFile(At(name), bytes);
    }
    // Missing parents are made too, so "F/s" gives both F and F/s. A backslash is an ordinary
    // character to this call: "a\\b/rel" makes one folder whose name holds a backslash, with rel
    // inside it.
    void MakeFolder(const std::string& name) const { fs::create_directories(At(name)); }

    xelt_test::ScopedTempDir m_dir;
};

// For each path at most one of the two functions may answer 1. The link rows show the choice: a
// link to a folder is a folder, and a link whose target is missing falls to the file side.
TEST_F(Files, ExistenceNeverAnswersYesTwice) {
    MakeFile("f");
    MakeFolder("d");
    fs::create_directory_symlink(At("d"), At("linkToFolder"));
    fs::create_symlink(At("missing"), At("dangling"));
    struct Row {
        u16string path;
        int folder;
        int file;
    } rows[] = {
        {Joined("d"), 1, 0},
        {Joined("d") + u"\\", 1, 0},
        {Joined("f"), 0, 1},
        {Joined("missing"), 0, 0},
        {Joined("linkToFolder"), 1, 0},
        {Joined("dangling"), 0, 1},  // a dangling link counts as a file
        {u"", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(U8(row.path));
        EXPECT_EQ(xelt_Directory_Exists(row.path.c_str()), row.folder);
        EXPECT_EQ(xelt_File_Exists(row.path.c_str()), row.file);
    }
    EXPECT_EQ(xelt_Directory_Exists(nullptr), 0);
    EXPECT_EQ(xelt_File_Exists(nullptr), 0);
}

TEST_F(Files, CreateDirectoryMakesEveryMissingParent) {
    // Both separators are mixed on purpose. The path must break into t, a, b and c, though Linux
    // itself would split only at the slash.
    const u16string nested = Joined("t") + u"\\a/b\\c";
    EXPECT_EQ(xelt_Directory_CreateDirectory(nested.c_str()), 1);
    EXPECT_TRUE(fs::is_directory(At("t/a/b/c")));  // folders, not a file named "a\b"
    EXPECT_EQ(xelt_Directory_CreateDirectory(nested.c_str()), 0);  // nothing to create
    EXPECT_TRUE(fs::is_directory(At("t/a/b/c")));
    MakeFile("file");
    // An existing file is not taken for a folder that is already there, and the next call shows
    // that it cannot serve as a parent either. Both give 0.
    EXPECT_EQ(xelt_Directory_CreateDirectory(Joined("file").c_str()), 0);
    EXPECT_EQ(xelt_Directory_CreateDirectory((Joined("file") + u"\\sub").c_str()), 0);
    EXPECT_EQ(xelt_Directory_CreateDirectory(u""), 0);
    EXPECT_EQ(xelt_Directory_CreateDirectory(nullptr), 0);
    // With its backslash the path must fit 260 units.
    u16string longest = Joined("");
    // Joined("") already ends with a backslash, so only the rest is filled. With a prefix of 30
    // units, 228 letters are added to make 258. The final backslash and a closing zero bring that
    // to 260, and one more letter goes over. The temporary folder's path must be shorter than 258
    // units, since the subtraction is unsigned.
    longest += u16string(258 - longest.size(), u'n');
    u16string tooLong = longest + u"n";
    EXPECT_EQ(xelt_Directory_CreateDirectory(tooLong.c_str()), 0);
    EXPECT_EQ(xelt_Directory_CreateDirectory(longest.c_str()), 1);
}

// Records the paths a walk reports, and ends a level at a chosen path.
struct Walk {
    std::vector<u16string> files;
    std::vector<u16string> folders;
    // Files and folders share this list in the order they were reported. The two separate lists
    // cannot show whether a folder came before or after its content.
    std::vector<u16string> order;
    // Left empty it equals no reported path, so both callbacks keep returning 1 and the walk runs
    // to its end.
    u16string stopAt;
    // The walk takes plain function pointers, so the callbacks are static and find their Walk
    // through the user pointer. Whoever starts a walk with them must pass a Walk there.
    static int OnFile(const xelt_wchar* path, void* user) {
        auto* w = static_cast<Walk*>(user);
        w->files.emplace_back(path);
        w->order.emplace_back(path);
        // The path is recorded before the answer is given, so the entry that ends a level still
        // appears in the lists. The comparison is of text, not of pointers.
        return w->stopAt == path ? 0 : 1;
    }
    static int OnFolder(const xelt_wchar* path, void* user) {
        auto* w = static_cast<Walk*>(user);
        w->folders.emplace_back(path);
        w->order.emplace_back(path);
        return w->stopAt == path ? 0 : 1;
    }
    // The file system promises no order within a folder, so tests compare a sorted copy. The
    // recorded order itself stays untouched.
    std::vector<u16string> SortedFiles() const {
        auto v = files;
        std::sort(v.begin(), v.end());
        return v;
    }
};

class Traverse : public Files {
  protected:
    // The tree holds three files and one subfolder, which makes 4 the count of a full walk. Tests
    // that add entries build their own expected counts on that number.
    void SetUp() override {
        MakeFolder("F/s");
        MakeFile("F/a");
        MakeFile("F/b");
        MakeFile("F/s/c");
    }
    u16string F() const { return Joined("F"); }
};

TEST_F(Traverse, ReportsEveryEntryAndEachFolderAfterItsContent) {
    // The folder is joined with each name by the append rule: one separator,
    // a backslash unless the folder already ends with one.
    struct Row {
        u16string top;
        u16string joined;
    } rows[] = {{F(), F() + u"\\"}, {F() + u"\\", F() + u"\\"}, {F() + u"/", F() + u"/"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(U8(row.top));
        Walk w;
        // The last two arguments turn on the descent into subfolders and the report of hidden
        // entries. Here the 4 are a, b, s\c and s.
        EXPECT_EQ(xelt_Directory_Traverse(row.top.c_str(), &w, Walk::OnFile, Walk::OnFolder, 1, 0),
                  4);
        const u16string j = row.joined;
        // Only the first separator depends on how the top folder was written. Below s it is a
        // backslash even when the top ended with a slash, because s itself ends with no separator.
        EXPECT_EQ(w.SortedFiles(), (std::vector<u16string>{j + u"a", j + u"b", j + u"s\\c"}));
        EXPECT_EQ(w.folders, std::vector<u16string>{j + u"s"});
        // The comparison of positions means something only when both entries were found. The two
        // checks above have already asked for them.
        auto c = std::find(w.order.begin(), w.order.end(), j + u"s\\c");
        auto s = std::find(w.order.begin(), w.order.end(), j + u"s");
        EXPECT_LT(c, s);
    }
    Walk flat;
    // Without the descent s is still reported as a folder, but its content is not: a, b and s make
    // 3.
    EXPECT_EQ(xelt_Directory_Traverse(F().c_str(), &flat, Walk::OnFile, Walk::OnFolder, 0, 0), 3);
    EXPECT_EQ(flat.SortedFiles(), (std::vector<u16string>{F() + u"\\a", F() + u"\\b"}));
    // The result counts reports made and not entries found, so a walk with no callbacks gives 0
    // although the folder is full.
    EXPECT_EQ(xelt_Directory_Traverse(F().c_str(), nullptr, nullptr, nullptr, 1, 1), 0);
    // Only folders: s alone.
    Walk folders;
    EXPECT_EQ(xelt_Directory_Traverse(F().c_str(), &folders, nullptr, Walk::OnFolder, 1, 0), 1);
}

TEST_F(Traverse, ACallbackOfZeroEndsOnlyItsOwnLevel) {
    MakeFile("F/s/d");
    Walk w;
    w.stopAt = F() + u"\\s\\c";
    // Three reports are certain: a, b and s. The call for c returned 0 and is not counted,
    // although Walk recorded it. If d was listed before c it adds one, so the count is 3 or 4.
    const int count = xelt_Directory_Traverse(F().c_str(), &w, Walk::OnFile, Walk::OnFolder, 1, 0);
    // The walk of s ended at c (d may have come first); s itself and a, b were still reported.
    const bool dFirst = std::count(w.files.begin(), w.files.end(), F() + u"\\s\\d") == 1;
    EXPECT_EQ(count, 3 + (dFirst ? 1 : 0));
    EXPECT_EQ(w.folders, std::vector<u16string>{F() + u"\\s"});
    EXPECT_EQ(std::count(w.files.begin(), w.files.end(), F() + u"\\a"), 1);
    EXPECT_EQ(std::count(w.files.begin(), w.files.end(), F() + u"\\b"), 1);
    // The folder callback of s returning 0 ends the top level.
    Walk top;
    top.stopAt = F() + u"\\s";
    // The count is not checked here, because it depends on whether a and b were listed before s.
    // What holds in either order is that nothing follows s.
    xelt_Directory_Traverse(F().c_str(), &top, Walk::OnFile, Walk::OnFolder, 1, 0);
    EXPECT_EQ(top.order.back(), F() + u"\\s");
}

TEST_F(Traverse, HiddenEntriesAndLinks) {
    MakeFile("F/.h");
    MakeFolder("F/.d");
    MakeFile("F/.d/inner");
    MakeFolder("outside");
    MakeFile("outside/o");
    fs::create_directory_symlink(At("outside"), At("F/link"));
    Walk shown;
    // The basic four entries and the link make 5. The file behind the link would be a sixth if the
    // walk went through it.
    EXPECT_EQ(xelt_Directory_Traverse(F().c_str(), &shown, Walk::OnFile, Walk::OnFolder, 1, 0), 5);
    EXPECT_EQ(std::count(shown.files.begin(), shown.files.end(), F() + u"\\.h"), 0);
    EXPECT_EQ(std::count(shown.files.begin(), shown.files.end(), F() + u"\\.d\\inner"), 0);
    EXPECT_EQ(std::count(shown.folders.begin(), shown.folders.end(), F() + u"\\.d"), 0);
    // The link is reported as a folder and never entered.
    EXPECT_EQ(std::count(shown.folders.begin(), shown.folders.end(), F() + u"\\link"), 1);
    EXPECT_EQ(std::count(shown.files.begin(), shown.files.end(), F() + u"\\link\\o"), 0);
    Walk all;
    // Showing hidden entries adds .h, .d and .d\inner to the 5, which gives 8. The earlier walk
    // left out inner as well, although its own name has no dot, because its folder was not
    // entered.
    EXPECT_EQ(xelt_Directory_Traverse(F().c_str(), &all, Walk::OnFile, Walk::OnFolder, 1, 1), 8);
    EXPECT_EQ(std::count(all.files.begin(), all.files.end(), F() + u"\\.h"), 1);
    EXPECT_EQ(std::count(all.files.begin(), all.files.end(), F() + u"\\.d\\inner"), 1);
}

TEST_F(Traverse, MissingFoldersAndNullCallNothing) {
    Walk w;
    EXPECT_EQ(
        xelt_Directory_Traverse(Joined("nope").c_str(), &w, Walk::OnFile, Walk::OnFolder, 1, 1), 0);
    // A path that names a file gives 0 like a missing folder; the file is not reported as if it
    // were an entry of itself.
    EXPECT_EQ(
        xelt_Directory_Traverse((F() + u"\\a").c_str(), &w, Walk::OnFile, Walk::OnFolder, 1, 1), 0);
    EXPECT_EQ(xelt_Directory_Traverse(nullptr, &w, Walk::OnFile, Walk::OnFolder, 1, 1), 0);
    EXPECT_TRUE(w.order.empty());
}

TEST_F(Traverse, EntriesRemovedByACallbackArePassedOver) {
    MakeFolder("flat");
    for (const char* n : {"x", "y", "z"}) MakeFile(std::string("flat/") + n);
    // This callback gets the native folder path as its user pointer. It removes the other names
    // from the disk while the walk is still under way.
    struct Killer {
        static int OnFile(const xelt_wchar* path, void* user) {
            auto* dir = static_cast<std::string*>(user);
            for (const char* n : {"x", "y", "z"}) {
                std::string p = *dir + "/" + n;
                if (W(p) != u16string(path)) unlink(p.c_str());
            }
            return 1;
        }
    };
    std::string dir = At("flat");
    // Whichever name comes first, the others are gone when its callback returns. The walk may have
    // listed them already, yet it must not report them, so the count is 1.
    EXPECT_EQ(xelt_Directory_Traverse(Joined("flat").c_str(), &dir, Killer::OnFile, nullptr, 0, 1),
              1);
}

TEST_F(Traverse, NamesThatAreNotUtf8RoundTrip) {
    MakeFolder("raw");
    // The byte 0xFF never occurs in UTF-8, so this name has no ordinary UTF-16 form. Linux accepts
    // it all the same.
    MakeFile("raw/caf\xFF", "bytes");
    Walk w;
    EXPECT_EQ(xelt_Directory_Traverse(Joined("raw").c_str(), &w, Walk::OnFile, nullptr, 0, 1), 1);
    ASSERT_EQ(w.files.size(), 1u);
    // The stray byte becomes a lone low surrogate, 0xDC00 + 0xFF = 0xDCFF. Well-formed text holds
    // no such unit, so it can be turned back into the same byte, and the reported path opens the
    // file again in the calls below.
    EXPECT_EQ(w.files[0], Joined("raw") + u"\\caf\xDCFF");
    EXPECT_EQ(xelt_File_Exists(w.files[0].c_str()), 1);
    xelt_wchar buf[16];
    EXPECT_EQ(xelt_File_ReadAllText(w.files[0].c_str(), 16, buf), 1);
    EXPECT_EQ(u16string(buf), u"bytes");
}

// A callback's exception is the host's own: it ends the whole walk, from any
// level, and reaches the caller as it was thrown.
TEST_F(Traverse, ACallbackThatThrowsEndsTheWalkAndTheCallerGetsItsException) {
    // A type known only to this test shows that the exception arrives unchanged. A wrapped or
    // translated one would not match the catch below.
    struct Thrown {
        u16string path;
    };
    struct Thrower {
        // One function serves for files and folders, so seen holds every report in order,
        // whichever kind of entry it was for.
        static int OnEntry(const xelt_wchar* path, void* user) {
            static_cast<std::vector<u16string>*>(user)->emplace_back(path);
            if (u16string(path).ends_with(u"\\c")) throw Thrown{path};
            return 1;
        }
    };
    std::vector<u16string> seen;
    try {
        xelt_Directory_Traverse(F().c_str(), &seen, Thrower::OnEntry, Thrower::OnEntry, 1, 0);
        // Reached only when the walk returns normally. Without it a swallowed exception would
        // leave the path check unrun.
        ADD_FAILURE() << "the callback's exception did not reach the caller";
    } catch (const Thrown& thrown) {
        EXPECT_EQ(thrown.path, F() + u"\\s\\c");
    }
    // Nothing after c: not s itself, nor a top-level entry still to come.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), F() + u"\\s\\c");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), F() + u"\\s"), 0);
    // The next walk starts afresh.
    Walk w;
    // The full count of 4 shows that the walk given up halfway left nothing behind to shorten or
    // change this one.
    EXPECT_EQ(xelt_Directory_Traverse(F().c_str(), &w, Walk::OnFile, Walk::OnFolder, 1, 0), 4);
}

// Linux names may hold what the grammar reads as a drive ("a:b") or as
// separators ("..\\x"); joined by the grammar alone such a name would name
// another file, relative to the working folder or outside the walked folder.
TEST_F(Traverse, EveryReportedPathNamesTheEntryItself) {
    // The victim folder lies beside tree. If the name "..\\victim" were read as a path from inside
    // tree, it would lead exactly here.
    MakeFolder("victim");
    MakeFile("victim/keep");
    MakeFolder("cwd");
    // This file is what "a:b" would name if it were taken relative to the working folder. Its
    // different content lets the test tell it from the one in the tree.
    MakeFile("cwd/a:b", "not in the tree");
    MakeFolder("tree");
    MakeFile("tree/a:b");
    MakeFile("tree/..\\victim");  // one name holding backslashes
    const std::string cwd = At("cwd");
    const u16string tree = Joined("tree");
    // The working folder belongs to the whole process, so it is changed in a child only. Each
    // failed step returns its own number, and that number names the step when the check on rc
    // fails.
    int rc = xelt_test::RunInChild([&] {
        if (chdir(cwd.c_str()) != 0) return 1;
        Walk w;
        xelt_Directory_Traverse(tree.c_str(), &w, Walk::OnFile, Walk::OnFolder, 1, 1);
        // The name with a drive is reached inside the tree; the one with
        // backslashes cannot be addressed and is passed over.
        if (w.files != std::vector<u16string>{tree + u"\\a:b"} || !w.folders.empty()) return 2;
        // The entry that cannot be addressed stays, so the folder cannot be removed and the result
        // is 0. The a:b inside the tree is deleted nevertheless, while its namesake in the working
        // folder and the victim folder are left alone.
        if (xelt_Directory_Delete(tree.c_str(), true) != 0) return 3;  // one entry stays
        if (Exists(At("tree/a:b")) || !Exists(At("tree/..\\victim"))) return 4;
        if (ReadFile(cwd + "/a:b") != "not in the tree") return 5;
        return Exists(At("victim/keep")) ? 0 : 6;
    });
    EXPECT_EQ(rc, 0);
}

TEST_F(Files, DeleteFoldersFilesAndTrees) {
    MakeFolder("tree/sub/.hidden");
    MakeFile("tree/.dot");
    MakeFile("tree/sub/f");
    MakeFile("tree/sub/.hidden/g");
    // Without the recursive flag a full folder is refused before any of its content is touched.
    EXPECT_EQ(xelt_Directory_Delete(Joined("tree").c_str(), false), 0);  // not empty
    EXPECT_TRUE(Exists(At("tree/sub/f")));
    // Hidden files and folders go with the rest. One left behind would keep its folder from being
    // removed.
    EXPECT_EQ(xelt_Directory_Delete(Joined("tree").c_str(), true), 1);
    EXPECT_FALSE(Exists(At("tree")));
    MakeFile("file");
    // A plain file is accepted by the folder function, with the recursive flag or without it.
    EXPECT_EQ(xelt_Directory_Delete(Joined("file").c_str(), false), 1);
    MakeFile("file2");
    EXPECT_EQ(xelt_Directory_Delete(Joined("file2").c_str(), true), 1);
    EXPECT_FALSE(Exists(At("file2")));
    EXPECT_EQ(xelt_Directory_Delete(Joined("missing").c_str(), true), 0);
    EXPECT_EQ(xelt_Directory_Delete(nullptr, true), 0);
    MakeFolder("empty");
    EXPECT_EQ(xelt_Directory_Delete(Joined("empty").c_str(), false), 1);
}

TEST_F(Files, DeleteStopsAtAReadOnlyFile) {
    MakeFolder("tree/sub");
    MakeFile("tree/sub/locked");
    MakeFile("tree/other");
    // Linux lets a file be unlinked whatever its own mode is, as long as its folder can be
    // written. The refusal below is therefore the library's own rule.
    ASSERT_EQ(chmod(At("tree/sub/locked").c_str(), 0444), 0);
    EXPECT_EQ(xelt_Directory_Delete(Joined("tree").c_str(), true), 0);
    EXPECT_TRUE(Exists(At("tree/sub/locked")));
    EXPECT_FALSE(Exists(At("tree/other")));  // the rest of the top level went on
}

TEST_F(Files, DeleteRelativeToTheWorkingFolder) {
    MakeFolder("work/rel/in");
    MakeFile("work/rel/in/f");
    const std::string work = At("work");
    // The relative path needs a known working folder, so the child moves into work first and
    // leaves the parent's folder unchanged.
    int rc = xelt_test::RunInChild([&] {
        if (chdir(work.c_str()) != 0) return 1;
        if (xelt_Directory_Delete(u"rel", true) != 1) return 2;
        return Exists(work + "/rel") ? 3 : 0;
    });
    EXPECT_EQ(rc, 0);
}

// A working folder whose name holds a backslash cannot be written as a
// library path (the backslash would read as a separator): it counts as
// unreadable, so a relative path stays relative to it.
TEST_F(Files, DeleteRelativeToAWorkingFolderNamedWithABackslash) {
    // Two trees are made: one inside a single folder named with a backslash, the other inside a
    // and then b. If the backslash were read as a separator, the delete would empty the second, so
    // that one holds a file to watch.
    MakeFolder("a\\b/rel/in");
    MakeFolder("a/b/rel/in");
    MakeFile("a/b/rel/in/keep");
    const std::string work = At("a\\b");
    int rc = xelt_test::RunInChild([&] {
        if (chdir(work.c_str()) != 0) return 1;
        xelt_wchar buf[512];
        // With room for 512 units, the 0 comes from the name that cannot be written and not from a
        // small buffer.
        if (xelt_Directory_GetCurrentDirectory(buf, 512) != 0) return 2;
        if (xelt_Directory_Delete(u"rel", true) != 1) return 3;
        return Exists(work + "/rel") ? 4 : 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(Exists(At("a/b/rel/in/keep")));
}

// An empty path is a failure, not the working folder made full.
TEST_F(Files, DeleteOfAnEmptyPathDeletesNothing) {
    MakeFolder("work/sub");
    MakeFile("work/f");
    const std::string work = At("work");
    int rc = xelt_test::RunInChild([&] {
        if (chdir(work.c_str()) != 0) return 1;
        // Both forms are tried from inside a folder with content, where an empty path taken as
        // "here" would do visible damage.
        if (xelt_Directory_Delete(u"", true) != 0) return 2;
        if (xelt_Directory_Delete(u"", false) != 0) return 3;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(Exists(At("work/f")));
    EXPECT_TRUE(Exists(At("work/sub")));
}

TEST_F(Files, DeleteNeverFollowsALink) {
    MakeFolder("outside/deep");
    MakeFile("outside/keep");
    MakeFile("outside/deep/keep2");
    MakeFile("target");
    MakeFolder("tree/sub");
    // One link lies deep in the tree, so the recursive delete meets it on its way and must remove
    // the link without entering it. Another, topLink, is handed to the call directly.
    fs::create_directory_symlink(At("outside"), At("tree/sub/toOutside"));
    fs::create_symlink(At("target"), At("tree/toFile"));
    fs::create_directory_symlink(At("outside"), At("topLink"));
    fs::create_symlink(At("target"), At("toTarget"));
    EXPECT_EQ(xelt_Directory_Delete(Joined("tree").c_str(), true), 1);
    EXPECT_FALSE(Exists(At("tree")));
    EXPECT_EQ(xelt_Directory_Delete(Joined("topLink").c_str(), true), 1);  // the link itself
    EXPECT_FALSE(Exists(At("topLink")));
    // A final separator does not lead through the link either.
    for (const char16_t* end : {u"\\", u"/", u"\\\\"}) {
        SCOPED_TRACE(U8(end));
        // The link is made again each time because the pass before, or the call above the loop,
        // has deleted it.
        fs::create_directory_symlink(At("outside"), At("topLink"));
        EXPECT_EQ(xelt_Directory_Delete((Joined("topLink") + end).c_str(), true), 1);
        EXPECT_FALSE(Exists(At("topLink")));
    }
    // A link to a file with a final separator names nothing, as a file would not.
    EXPECT_EQ(xelt_Directory_Delete((Joined("toTarget") + u"\\").c_str(), true), 0);
    for (const char* kept : {"outside/keep", "outside/deep/keep2", "target", "toTarget"})
        EXPECT_TRUE(Exists(At(kept))) << kept;
}

TEST_F(Files, WriteAndAppendBytes) {
    // Without the UTF-8 flag each unit is written low byte first and with no mark in front. U+00E9
    // becomes E9 00, and U+1F600 is the pair D83D DE00, written as 3D D8 00 DE. Such strings are
    // built with a length, since a zero byte would otherwise cut them short.
    struct Row {
        const char16_t* text;
        bool utf8;
        std::string bytes;
    } rows[] = {
        {u"\u00E9", true, "\xC3\xA9"},
        {u"\u00E9", false, std::string("\xE9\x00", 2)},
        {u"a\nb", true, "a\nb"},  // no line-end translation
        {u"\U0001F600", false, std::string("\x3D\xD8\x00\xDE", 4)},
        {u"", true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(U8(row.text) + (row.utf8 ? " utf8" : " utf16"));
        // Each row writes to the same file, so a shorter text after a longer one also shows that
        // nothing of the old content remains.
        EXPECT_EQ(xelt_File_WriteAllText(Joined("w").c_str(), row.text, row.utf8), 1);
        EXPECT_EQ(ReadFile(At("w")), row.bytes);
    }
    // The first append finds no file and creates it; the second adds to the end.
    EXPECT_EQ(xelt_File_AppendAllText(Joined("ap").c_str(), u"a", true), 1);
    EXPECT_EQ(xelt_File_AppendAllText(Joined("ap").c_str(), u"b", true), 1);
    EXPECT_EQ(ReadFile(At("ap")), "ab");
    EXPECT_EQ(xelt_File_WriteAllText(Joined("ap").c_str(), u"new", true), 1);
    EXPECT_EQ(ReadFile(At("ap")), "new");

    // Both functions share one signature and must refuse the same arguments. A missing parent
    // folder is not created, and a bare name with no folder in front gives 0.
    for (auto fn : {xelt_File_WriteAllText, xelt_File_AppendAllText}) {
        EXPECT_EQ(fn((Joined("nofolder") + u"\\f").c_str(), u"x", true), 0);
        EXPECT_FALSE(Exists(At("nofolder")));
        EXPECT_EQ(fn(u"bare.txt", u"x", true), 0);
        EXPECT_EQ(fn(nullptr, u"x", true), 0);
        EXPECT_EQ(fn(u"", u"x", true), 0);
        EXPECT_EQ(fn(Joined("w").c_str(), nullptr, true), 0);
    }
    // A read-only file is not replaced.
    MakeFile("ro", "old");
    ASSERT_EQ(chmod(At("ro").c_str(), 0444), 0);
    EXPECT_EQ(xelt_File_WriteAllText(Joined("ro").c_str(), u"new", true), 0);
    EXPECT_EQ(ReadFile(At("ro")), "old");
    // Nor appended to, even by root, whom the file's mode does not stop.
    EXPECT_EQ(xelt_File_AppendAllText(Joined("ro").c_str(), u"new", true), 0);
    EXPECT_EQ(ReadFile(At("ro")), "old");
}

TEST_F(Files, ReadAllTextAsWindowsTextModeReadsIt) {
    // Only a carriage return directly before a line feed is dropped, so "\r\r\n" keeps its first
    // one, and so does "a\r\x1A\n", where another byte stands between. The byte 0x1A and a zero
    // end the text, a leading UTF-8 mark is removed, and a byte that is not UTF-8 turns into
    // U+FFFD.
    struct Row {
        std::string bytes;
        u16string text;
    } rows[] = {
        {"a\r\nb", u"a\nb"},
        {"\xEF\xBB\xBFx", u"x"},
        {"a\x1A"
         "b",
         u"a"},
        {std::string("a\0b", 3), u"a"},
        {"\r\r\n", u"\r\n"},
        {"a\r", u"a\r"},
        {"a\r\x1A\n", u"a\r"},
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"\xFF", u"\uFFFD"},
        {"", u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        MakeFile("r", row.bytes);
        const u16string path = Joined("r");
        // The buffer is larger than the size passed to the calls and filled with a marker, so any
        // unit written too far shows.
        std::vector<xelt_wchar> buf(row.text.size() + 4, u'#');
        // A size equal to the text's length has no room for the closing zero, so the call fails
        // and leaves the buffer untouched. For "a\r\nb" the text is 3 units after translation: 3
        // is refused and 4 is enough.
        EXPECT_EQ(xelt_File_ReadAllText(path.c_str(), row.text.size(), buf.data()), 0);
        EXPECT_EQ(buf, std::vector<xelt_wchar>(row.text.size() + 4, u'#'));
        EXPECT_EQ(xelt_File_ReadAllText(path.c_str(), row.text.size() + 1, buf.data()), 1);
        EXPECT_EQ(u16string(buf.data()), row.text);
        // The unit after the closing zero must keep its marker.
        EXPECT_EQ(buf[row.text.size() + 1], u'#');
        EXPECT_EQ(xelt_File_ReadAllText(path.c_str(), 100, nullptr), 0);
    }
    xelt_wchar buf[8];
    EXPECT_EQ(xelt_File_ReadAllText(Joined("missing").c_str(), 8, buf), 0);
    MakeFolder("dir");
    EXPECT_EQ(xelt_File_ReadAllText(Joined("dir").c_str(), 8, buf), 0);
    EXPECT_EQ(xelt_File_ReadAllText(nullptr, 8, buf), 0);
}

TEST_F(Files, CopyAndMove) {
    MakeFile("src", "source");
    MakeFile("dst", "old");
    const u16string src = Joined("src"), dst = Joined("dst");
    EXPECT_EQ(xelt_File_Copy(src.c_str(), dst.c_str(), false), 0);
    EXPECT_EQ(ReadFile(At("dst")), "old");
    EXPECT_EQ(xelt_File_Copy(src.c_str(), dst.c_str(), true), 1);
    EXPECT_EQ(ReadFile(At("dst")), "source");
    // The mode and modification time come along.
    ASSERT_EQ(chmod(At("src").c_str(), 0640), 0);
    // A fixed time far in the past, since a copy stamped with the current time could not match it
    // by chance.
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, At("src").c_str(), times, 0), 0);
    EXPECT_EQ(xelt_File_Copy(src.c_str(), Joined("fresh").c_str(), false), 1);
    struct stat st {};
    ASSERT_EQ(stat(At("fresh").c_str(), &st), 0);
    // The mask drops the bits for the file type and leaves the permissions alone.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    // A read-only destination is refused even with overwrite.
    MakeFile("ro", "kept");
    ASSERT_EQ(chmod(At("ro").c_str(), 0444), 0);
    EXPECT_EQ(xelt_File_Copy(src.c_str(), Joined("ro").c_str(), true), 0);
    EXPECT_EQ(ReadFile(At("ro")), "kept");
    EXPECT_EQ(xelt_File_Copy(Joined("missing").c_str(), dst.c_str(), true), 0);
    EXPECT_EQ(xelt_File_Copy(src.c_str(), u"", true), 0);
    EXPECT_EQ(xelt_File_Copy(src.c_str(), nullptr, true), 0);
    MakeFolder("folder");
    EXPECT_EQ(xelt_File_Copy(Joined("folder").c_str(), Joined("x").c_str(), true), 0);
    EXPECT_EQ(xelt_File_Copy(src.c_str(), Joined("folder").c_str(), true), 0);

    // Without overwrite an existing destination stops the move, and the source must still be there
    // afterwards.
    EXPECT_EQ(xelt_File_Move(src.c_str(), dst.c_str(), false), 0);
    EXPECT_TRUE(Exists(At("src")));
    EXPECT_EQ(xelt_File_Move(src.c_str(), Joined("moved").c_str(), false), 1);
    EXPECT_FALSE(Exists(At("src")));
    EXPECT_EQ(ReadFile(At("moved")), "source");
    // A source that cannot be deleted stays, and the move still reports 1.
    ASSERT_EQ(chmod(At("moved").c_str(), 0444), 0);
    // The read-only mode prevents the removal of the source but not the copy, so both names exist
    // afterwards. A result of 1 does not prove that the source is gone.
    EXPECT_EQ(xelt_File_Move(Joined("moved").c_str(), Joined("again").c_str(), false), 1);
    EXPECT_TRUE(Exists(At("moved")));
    EXPECT_TRUE(Exists(At("again")));
}

TEST_F(Files, ReadOnlyFilesRefuseDeletion) {
    MakeFile("f");
    const u16string f = Joined("f");
    // The group may write at first, which makes the later steps tell more: setting read-only
    // clears that bit too, and lifting it gives write access back to the owner alone, so the mode
    // ends as 0644 and not 0664.
    ASSERT_EQ(chmod(At("f").c_str(), 0664), 0);
    EXPECT_EQ(xelt_File_SetReadOnly(f.c_str(), true), 1);
    struct stat st {};
    ASSERT_EQ(stat(At("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);  // every write bit cleared
    EXPECT_EQ(xelt_File_Delete(f.c_str()), 0);
    EXPECT_TRUE(Exists(At("f")));
    EXPECT_EQ(xelt_File_SetReadOnly(f.c_str(), false), 1);
    ASSERT_EQ(stat(At("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(xelt_File_Delete(f.c_str()), 1);
    EXPECT_FALSE(Exists(At("f")));
    EXPECT_EQ(xelt_File_Delete(f.c_str()), 0);
    EXPECT_EQ(xelt_File_SetReadOnly(f.c_str(), true), 0);
    MakeFolder("d");
    // Folders are refused here, whereas the folder function also deletes files.
    EXPECT_EQ(xelt_File_Delete(Joined("d").c_str()), 0);
    EXPECT_EQ(xelt_File_SetReadOnly(Joined("d").c_str(), true), 0);
    EXPECT_TRUE(Exists(At("d")));
    // A link is deleted, its target kept.
    MakeFile("target");
    fs::create_symlink(At("target"), At("link"));
    EXPECT_EQ(xelt_File_Delete(Joined("link").c_str()), 1);
    EXPECT_TRUE(Exists(At("target")));
}

TEST_F(Files, Sizes) {
    MakeFile("empty", "");
    MakeFile("five", "12345");
    fs::create_symlink(At("five"), At("link"));
    MakeFolder("d");
    EXPECT_EQ(xelt_File_FileSize(Joined("empty").c_str()), 0);
    EXPECT_EQ(xelt_File_FileSize(Joined("five").c_str()), 5);
    // The size is that of the link's target, not of the link. Failures give -1, which keeps them
    // apart from an empty file's 0.
    EXPECT_EQ(xelt_File_FileSize(Joined("link").c_str()), 5);
    EXPECT_EQ(xelt_File_FileSize(Joined("missing").c_str()), -1);
    EXPECT_EQ(xelt_File_FileSize(Joined("d").c_str()), -1);
    EXPECT_EQ(xelt_File_FileSize(nullptr), -1);
    // Only the low 32 bits come back: 4 GiB + 5 => 5 (a sparse file).
    int fd = open(At("big").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // The file is extended without data being written, so it takes almost no disk space. Its size
    // is 4294967301.
    ASSERT_EQ(ftruncate(fd, (1LL << 32) + 5), 0);
    close(fd);
    EXPECT_EQ(xelt_File_FileSize(Joined("big").c_str()), 5);
}

TEST_F(Files, FileBuffers) {
    MakeFile("crlf", "a\r\nb");
    CReadFilebuf missing(Joined("missing").c_str());
    EXPECT_FALSE(missing.is_open());
    CReadFilebuf read(Joined("crlf").c_str());
    ASSERT_TRUE(read.is_open());
    // The position at the end is the size in bytes. All 4 are counted, so the carriage return is
    // kept and nothing is translated.
    EXPECT_EQ(read.pubseekoff(0, std::ios::end), 4);
    // Back to the start, or the read below would begin at the end and get nothing.
    read.pubseekoff(0, std::ios::beg);
    char bytes[8] = {};
    EXPECT_EQ(read.sgetn(bytes, 8), 4);
    EXPECT_EQ(std::string(bytes), "a\r\nb");
    // Open elsewhere at the same time, for reading and for writing.
    CReadFilebuf second(Joined("crlf").c_str());
    EXPECT_TRUE(second.is_open());
    {
        // Opening for writing empties the file at once, even while two readers hold it. The block
        // closes the buffer before the content is checked.
        CWriteFilebuf write(Joined("crlf").c_str());
        EXPECT_TRUE(write.is_open());
    }
    EXPECT_EQ(ReadFile(At("crlf")), "");  // emptied
    CWriteFilebuf nowhere((Joined("nofolder") + u"\\f").c_str());
    EXPECT_FALSE(nowhere.is_open());
    // A folder is not a file to read, and a read-only file is not emptied.
    MakeFolder("folder");
    CReadFilebuf folder(Joined("folder").c_str());
    EXPECT_FALSE(folder.is_open());
    MakeFile("ro", "kept");
    ASSERT_EQ(chmod(At("ro").c_str(), 0444), 0);
    {
        CWriteFilebuf readOnly(Joined("ro").c_str());
        EXPECT_FALSE(readOnly.is_open());
    }
    EXPECT_EQ(ReadFile(At("ro")), "kept");
    std::basic_filebuf<char>* base = &read;
    // The reader can be recognised through a standard file buffer pointer as the library's own
    // kind, and it is not mistaken for a writer.
    EXPECT_NE(dynamic_cast<TorvidFilebuf*>(base), nullptr);
    EXPECT_EQ(dynamic_cast<CWriteFilebuf*>(base), nullptr);
}

// Out of memory, a file function reports its failure; no exception reaches the host.
TEST_F(Files, NoExceptionLeavesAFunctionWhenMemoryRunsOut) {
#if defined(XELT_TEST_ASAN) || defined(XELT_TEST_TSAN)
    GTEST_SKIP() << "the sanitizer's allocator does not fail softly";
#else
    MakeFile("small", "x");
    // As UTF-16 these 15 MB would need 30 MB, more than the 16 MB passed to CapAddressSpace below.
    MakeFile("big", std::string(std::size_t{15} << 20, 'b'));  // read whole, then copied
    const u16string small = Joined("small");
    const u16string big = Joined("big");
    const u16string out = Joined("out");
    // The limit applies to a whole process, so it is set in a child and the other tests keep their
    // memory.
    int rc = xelt_test::RunInChild([&] {
        // This string and the paths are built before the limit is set, because afterwards the
        // string itself could not be allocated.
        const u16string huge(std::size_t{32} << 20, u'x');  // 64 MB: every copy of it fails
        if (!xelt_test::CapAddressSpace(std::size_t{16} << 20)) return 1;
        try {
            xelt_wchar buf[600];
            if (xelt_File_Exists(huge.c_str()) != 0) return 2;
            if (xelt_File_FileSize(huge.c_str()) != -1) return 3;
            if (xelt_Directory_Traverse(huge.c_str(), nullptr, nullptr, nullptr, 1, 1) != 0)
                return 4;
            if (xelt_File_ReadAllText(big.c_str(), 600, buf) != 0) return 5;
            if (xelt_File_WriteAllText(out.c_str(), huge.c_str(), true) != 0) return 6;
            // A write that failed must not leave a new, empty file behind.
            if (xelt_File_Exists(out.c_str()) != 0) return 7;
            // A failed rewrite leaves the old file as it was.
            if (xelt_File_WriteAllText(small.c_str(), huge.c_str(), true) != 0) return 11;
            if (xelt_File_FileSize(small.c_str()) != 1) return 12;
            // Small work still succeeds.
            if (xelt_File_FileSize(small.c_str()) != 1) return 8;
            if (xelt_File_ReadAllText(small.c_str(), 600, buf) != 1) return 9;
        } catch (...) {
            return 10;
        }
        return 0;
    });
    EXPECT_EQ(rc, 0);
#endif
}

}  // namespace
