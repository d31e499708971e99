// What a host sees of the path and file families through libxelt.so.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/child.h"
#include "xelt/xelt.h"

namespace {

// Returns null for a missing name; the function type is the caller's word alone, so it must match
// the library's declaration.
template <typename Fn>
Fn Sym(void* lib, const char* name) {
    return reinterpret_cast<Fn>(dlsym(lib, name));
}

// Copies one byte to one UTF-16 unit, which is right for ASCII only: a multi-byte UTF-8 character
// would become several wrong units.
std::u16string Widen(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Paths built with the library's own functions mix separators and still
// reach the file system as nested folders.
TEST(HostPaths, CombinedPathsMakeWalkAndDeleteNestedFolders) {
    xelt_test::ScopedTempDir dir;
    void* lib = dlopen(XELT_SO_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr);
    auto combine = Sym<int (*)(const xelt_wchar*, const xelt_wchar*, size_t, xelt_wchar*)>(
        lib, "xelt_Path_Combine");
    auto create = Sym<int (*)(const xelt_wchar*)>(lib, "xelt_Directory_CreateDirectory");
    auto write =
        Sym<int (*)(const xelt_wchar*, const xelt_wchar*, bool)>(lib, "xelt_File_WriteAllText");
    auto traverse =
        Sym<int (*)(const xelt_wchar*, void*, TraverseCallback, TraverseCallback, int, int)>(
            lib, "xelt_Directory_Traverse");
    auto remove = Sym<int (*)(const xelt_wchar*, bool)>(lib, "xelt_Directory_Delete");
    ASSERT_TRUE(combine && create && write && traverse && remove);

    const std::u16string top = Widen(dir.path());
    xelt_wchar path[512];
    ASSERT_EQ(combine(top.c_str(), u"a\\b", 512, path), 1);
    // The join adds a backslash and keeps the one already in "a\b", while the temporary folder's
    // part keeps its slashes.
    EXPECT_EQ(std::u16string(path), top + u"\\a\\b");
    // A single call makes both levels, a and then b inside it, although only backslashes separate
    // them.
    ASSERT_EQ(create(path), 1);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/a/b"));
    // The buffer is input and output at once, so the function must cope with the two overlapping.
    ASSERT_EQ(combine(path, u"note.txt", 512, path), 1);  // in place
    ASSERT_EQ(write(path, u"hi", true), 1);
    EXPECT_EQ(xelt_test::ReadFile(dir.path() + "/a/b/note.txt"), "hi");
    // Both callbacks return 1 throughout, and the expected 3 matches what was made below the top
    // folder: a, b and note.txt.
    EXPECT_EQ(traverse(
                  top.c_str(), nullptr, [](const xelt_wchar*, void*) { return 1; },
                  [](const xelt_wchar*, void*) { return 1; }, 1, 0),
              3);
    // The buffer still holds the path of note.txt, so it is built anew from the top folder before
    // the delete.
    ASSERT_EQ(combine(top.c_str(), u"a", 512, path), 1);
    // Folder a still contains b and the note, so this succeeds only if the delete takes the
    // contents too.
    EXPECT_EQ(remove(path, true), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/a"));
    dlclose(lib);
}

TEST(HostPaths, LibraryPathIsTheLoadedFile) {
    // The child's return value tells which step failed: 1 the load, 2 the lookup, 3 a path that
    // differs from the one given to dlopen.
    int rc = xelt_test::RunInChild([] {
        void* lib = dlopen(XELT_TESTING_SO_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!lib) return 1;
        auto path = Sym<const char16_t* (*)()>(lib, "xelt_testing_LibraryPath");
        if (!path) return 2;
        if (std::u16string(path()) != Widen(XELT_TESTING_SO_PATH)) return 3;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace
