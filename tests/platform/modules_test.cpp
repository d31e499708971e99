// Module loading and raw-data resources, each case in a child: loaded modules stay loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "os/module.h"
#include "support/child.h"
#include "xelt/modules.h"
#include "xelt/resource.h"

namespace {

namespace fs = std::filesystem;

// Everything loads from here by appending "/name", so it must carry no trailing slash:
// fs::path(kDir).filename() would then be empty. It must also be absolute, because one test moves
// to "/" before using it.
const std::string kDir = XELT_TEST_MODULE_DIR;

// The return leaves the enclosing lambda, so this belongs only in a child's body that returns int;
// the printed line reaches the parent through InChild. The do/while makes it one statement, which
// lets it follow a for without braces.
#define CHILD_CHECK(cond)                                  \
    do {                                                   \
        if (!(cond)) {                                     \
            std::printf("line %d: %s\n", __LINE__, #cond); \
            return 1;                                      \
        }                                                  \
    } while (0)

// Widens byte by byte, which is right for ASCII only: a UTF-8 sequence would become one wrong unit
// per byte. The paths and names passed here therefore have to be ASCII.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Which test module a handle is, or "" for none.
std::string Which(void* handle) {
    if (!handle) return "";
    // dlsym on a handle looks in the module itself before its dependencies, so a module that pulls
    // in another still answers with its own name.
    auto name = reinterpret_cast<const char* (*)()>(dlsym(handle, "torvid_test_module_name"));
    // "?" keeps a library that loaded without the symbol apart from one that did not load, so a
    // mismatch shows which of the two happened.
    return name ? name() : "?";
}

bool Loaded(const std::string& file) {
    // RTLD_NOLOAD gives a handle only if the file is already in the process, so asking does not
    // change the answer.
    void* h = dlopen(file.c_str(), RTLD_NOLOAD | RTLD_LAZY);
    // Even with RTLD_NOLOAD a successful dlopen adds a reference. Without this dlclose the probe
    // itself would keep the module loaded.
    if (h) dlclose(h);
    return h != nullptr;
}

// Runs body in a child process and returns its exit code, 0 for success. Callers compare that code
// with 0 as well, so a failing child is reported twice: once with its output and once with the
// caller's trace.
int InChild(const std::function<int()>& body) {
    std::string out;
    int rc = xelt_test::RunInChild(
        [&] {
            dup2(1, 2);  // the messages of the null names are read from stderr
            return body();
        },
        &out);
    // A failed check in the child is unknown to the parent's test framework; only the exit code
    // and the collected text come back, so the text is made the failure message here.
    if (rc != 0) ADD_FAILURE() << out;
    return rc;
}

// Each row gets a child of its own, so a module loaded for one row cannot make a later row
// succeed.
TEST(Modules, LoadLibraryAppendsTheExtensionOnlyToANameWithout) {
    xelt_test::ScopedTempDir tmp;
    const std::string plain = kDir + "/plain_module.so";
    // The same library under an extension that is not .so: it has to load under exactly this name,
    // with nothing appended.
    fs::copy_file(plain, tmp.path() + "/renamed.bin");
    fs::copy_file(plain, tmp.path() + "/dotted.");
    // A dot in the folder but none in the file name: a search for the last dot in the whole path
    // would take ".b/mylib" for an extension and leave out the .so.
    fs::create_directory(tmp.path() + "/a.b");
    // A different library from the other copies, so the reported name also proves which file was
    // opened.
    fs::copy_file(kDir + "/rc_module.so", tmp.path() + "/a.b/mylib.so");
    struct Row {
        std::string name;
        const char* module;  // "" when nothing loads
    } rows[] = {
        {kDir + "/plain_module", "plain_module"},
        {kDir + "/plain_module.so", "plain_module"},
        {kDir + "\\plain_module", "plain_module"},  // either separator
        {tmp.path() + "/renamed.bin", "plain_module"},
        {tmp.path() + "/renamed", ""},  // renamed.so does not exist
        {tmp.path() + "/dotted.", "plain_module"},
        {tmp.path() + "/a.b/mylib", "rc_module"},  // only the file name's extension counts
        {tmp.path() + "/missing", ""},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(InChild([&] {
                      void* h = xelt_LoadLibraryW(U(row.name).c_str());
                      CHILD_CHECK(Which(h) == row.module);
                      void* a = xelt_LoadLibraryA(row.name.c_str());
                      // Both loads name one file, and a file loaded twice in a process gives the
                      // same handle. For rows that load nothing, this asks for null from the
                      // narrow version too.
                      CHILD_CHECK(a == h);
                      return 0;
                  }),
                  0);
    }
}

TEST(Modules, RelativeAndOverlongNames) {
    EXPECT_EQ(
        InChild([] {
            // A relative name with a separator is taken against the current folder.
            CHILD_CHECK(chdir(fs::path(kDir).parent_path().c_str()) == 0);
            // With a kDir of /b/mods the child stands in /b and asks for mods\plain_module, so
            // this also covers the backslash in a relative name.
            const std::string relative = fs::path(kDir).filename().string() + "\\plain_module";
            CHILD_CHECK(Which(xelt_LoadLibraryW(U(relative).c_str())) == "plain_module");
            // The work buffer holds 259 units, the extension included.
            auto padded = [](const std::string& file, size_t total) {
                // Repeated slashes count as one, so the padding lengthens the name without
                // changing the file. With a kDir of 40 units, a total of 259 and the 15 units of
                // "plain_module.so", it adds 204 slashes. The total must exceed both lengths
                // together, or the unsigned subtraction wraps.
                std::string path = kDir + std::string(total - kDir.size() - file.size(), '/');
                return U(path + file);
            };
            CHILD_CHECK(Which(xelt_LoadLibraryW(padded("plain_module.so", 259).c_str())) ==
                        "plain_module");
            // One unit more than the name above, for the same existing file, so only the length
            // can make it fail.
            CHILD_CHECK(xelt_LoadLibraryW(padded("plain_module.so", 260).c_str()) == nullptr);
            // 256 units and the 3 of ".so" make 259, the last length that fits; the 257 below come
            // to 260.
            CHILD_CHECK(Which(xelt_LoadLibraryW(padded("plain_module", 256).c_str())) ==
                        "plain_module");
            CHILD_CHECK(xelt_LoadLibraryW(padded("plain_module", 257).c_str()) == nullptr);
            // A rooted name skips the support folder but meets the same limit.
            CHILD_CHECK(xelt_LoadSupportLibrary(padded("plain_module", 257).c_str()) == nullptr);
            return 0;
        }),
        0);
}

// The test executable is the library here, so its folder is the support folder.
TEST(Modules, SupportLibrariesComeFromTheSupportFolder) {
    EXPECT_EQ(InChild([] {
                  CHILD_CHECK(chdir("/") == 0);  // not found through the current folder
                  CHILD_CHECK(Which(xelt_LoadSupportLibrary(u"plain_module")) == "plain_module");
                  // A name that already has its extension is looked up in the support folder as
                  // well, with no second .so added.
                  CHILD_CHECK(Which(xelt_LoadSupportLibrary(u"rc_module.so")) == "rc_module");
                  CHILD_CHECK(xelt_LoadSupportLibrary(u"missing_module") == nullptr);
                  CHILD_CHECK(xelt_LoadSupportLibrary(nullptr) == nullptr);
                  // A rooted name is loaded as it stands, with the extension rule.
                  const std::u16string rooted = U(kDir + "/dep_module");
                  CHILD_CHECK(Which(xelt_LoadSupportLibrary(rooted.c_str())) == "dep_module");
                  return 0;
              }),
              0);
}

TEST(Modules, GetModuleHandleFindsLoadedModulesOnlyAndKeepsTheCount) {
    EXPECT_EQ(InChild([] {
                  const std::string file = kDir + "/plain_module.so";
                  // Asked before anything is loaded, by bare name and by full path: a file that
                  // merely exists on disk is not a module yet.
                  CHILD_CHECK(xelt_GetModuleHandleW(u"plain_module") == nullptr);
                  CHILD_CHECK(xelt_GetModuleHandleW(U(file).c_str()) == nullptr);
                  CHILD_CHECK(!Loaded(file));  // looking loads nothing
                  // Loaded directly with dlopen rather than through the library, so the test holds
                  // exactly one reference and can count on it below.
                  void* h = dlopen(file.c_str(), RTLD_NOW);
                  CHILD_CHECK(h);
                  for (const char16_t* name : {u"plain_module", u"plain_module.so"})
                      CHILD_CHECK(xelt_GetModuleHandleW(name) == h);
                  CHILD_CHECK(xelt_GetModuleHandleW(U(file).c_str()) == h);
                  // A path without the extension, as the loaders take it.
                  CHILD_CHECK(xelt_GetModuleHandleW(U(kDir + "/plain_module").c_str()) == h);
                  CHILD_CHECK(xelt_GetModuleHandleW(U(kDir + "\\plain_module").c_str()) == h);
                  CHILD_CHECK(xelt_GetModuleHandleA("plain_module") == h);
                  CHILD_CHECK(xelt_GetModuleHandleW(u"Plain_Module") == nullptr);  // case counts
                  // The start of a file name is not enough; the whole name has to match, with or
                  // without the extension.
                  CHILD_CHECK(xelt_GetModuleHandleW(u"plain") == nullptr);
                  // One dlclose gives back the one reference: the lookups took none.
                  CHILD_CHECK(dlclose(h) == 0);
                  // Had any lookup above kept a reference, the module would still be loaded at
                  // this point.
                  CHILD_CHECK(!Loaded(file));
                  // The host executable and the C library by their file names.
                  CHILD_CHECK(xelt_GetModuleHandleW(u"xelt_unit_tests") == os::MainProgram());
                  // This name already ends in an extension, ".6", so it must be matched as given,
                  // without .so.
                  CHILD_CHECK(xelt_GetModuleHandleW(u"libc.so.6") != nullptr);
                  return 0;
              }),
              0);
}

// A path to something that is not a file gives null at once: the loader
// would block on a pipe, waiting for a writer.
TEST(Modules, APipeOrAFolderIsNoModule) {
    xelt_test::ScopedTempDir tmp;
    // An assertion, because without the pipe the null results below would come from a missing file
    // and prove nothing.
    ASSERT_EQ(mkfifo((tmp.path() + "/pipe.so").c_str(), 0600), 0);
    EXPECT_EQ(InChild([&] {
                  alarm(10);  // a blocked call ends the child
                  for (const std::string& path : {tmp.path() + "/pipe.so", tmp.path()}) {
                      const std::u16string name = U(path);
                      CHILD_CHECK(xelt_GetModuleHandleW(name.c_str()) == nullptr);
                      CHILD_CHECK(xelt_LoadLibraryW(name.c_str()) == nullptr);
                      CHILD_CHECK(xelt_LoadSupportLibrary(name.c_str()) == nullptr);
                      // A path that names no loaded module falls back to the executable, whose
                      // HOST_TABLE is then found. The constructor must reach that point without
                      // opening the pipe.
                      torvid::pal::CResourceDataLoader none(name.c_str(), u"HOST_TABLE");
                      CHILD_CHECK(none.GetData() != nullptr);  // the executable's
                  }
                  // Here the pipe is reached only after .so is appended, so the check for a
                  // regular file has to look at the completed name.
                  CHILD_CHECK(xelt_LoadLibraryW(U(tmp.path() + "/pipe").c_str()) == nullptr);
                  return 0;
              }),
              0);
}

TEST(Modules, NullNamesAreReportedOnStderrAndLeaveTheErrorMode) {
    // Calls RunInChild directly instead of InChild, because the output is examined on success too.
    std::string out;
    int rc = xelt_test::RunInChild(
        [] {
            dup2(1, 2);
            os::SetErrorMode(0x8003);
            // Results are gathered with |= instead of returning at the first bad one, so that all
            // five calls run and the parent finds every expected line.
            int bad = 0;
            bad |= xelt_GetModuleHandleW(nullptr) != nullptr;
            bad |= xelt_GetModuleHandleA(nullptr) != nullptr;
            bad |= xelt_LoadLibraryW(nullptr) != nullptr;
            bad |= xelt_LoadLibraryA(nullptr) != nullptr;
            bad |= xelt_LoadSupportLibrary(nullptr) != nullptr;
            // A null name must leave the mode alone, while a call with a name replaces it, as the
            // next test checks.
            bad |= os::GetErrorMode() != 0x8003;
            return bad;
        },
        &out);
    EXPECT_EQ(rc, 0);
    // perror adds ": " and the text of errno, whatever it is.
    const std::string handle = "GetModuleHandle called without a filename!: ";
    const std::string load = "LoadLibrary called without a filename!: ";
    size_t at = 0;
    // One entry per expected line, in the order of the calls: the W and A versions of
    // GetModuleHandle, then of LoadLibrary. The support loader has no entry.
    for (const std::string* prefix : {&handle, &handle, &load, &load}) {
        SCOPED_TRACE(*prefix);
        // An assertion, since the next offset is worked out from this line and would mean nothing
        // after a mismatch.
        ASSERT_EQ(out.compare(at, prefix->size(), *prefix), 0) << out;
        at = out.find('\n', at);
        ASSERT_NE(at, std::string::npos);
        // Steps past the newline to the next message; after the last one this equals the size of
        // the output.
        ++at;
    }
    EXPECT_EQ(at, out.size()) << "the support loader writes nothing";
}

TEST(Modules, EveryCallWithANameSetsFailCriticalErrors) {
    using Call = std::function<void()>;
    const std::u16string missing = U(kDir + "/missing");
    // Too long to load: as they stand, or once the extension is appended.
    const std::u16string overlong(300, u'x'), noRoomForExtension(258, u'x');
    const std::string overlongA(300, 'x');
    // The calls find nothing or fail, some on length alone, so the mode has to be set before any
    // early exit. 258 units plus ".so" make 261, over the limit of 259; the last call puts a slash
    // in front so that the support loader takes the name as rooted.
    const Call calls[] = {
        [] { xelt_GetModuleHandleW(u"x"); },
        [] { xelt_GetModuleHandleA("x"); },
        [&] { xelt_LoadLibraryW(missing.c_str()); },
        [] { xelt_LoadLibraryA("missing_module"); },
        [] { xelt_LoadSupportLibrary(u"missing_module"); },
        [&] { xelt_LoadLibraryW(overlong.c_str()); },
        [&] { xelt_LoadLibraryW(noRoomForExtension.c_str()); },
        [&] { xelt_LoadLibraryA(overlongA.c_str()); },
        [&] { xelt_LoadSupportLibrary(overlong.c_str()); },
        [&] { xelt_LoadSupportLibrary((u"/" + noRoomForExtension).c_str()); },
    };
    int i = 0;
    for (const auto& call : calls) {
        SCOPED_TRACE(i++);
        EXPECT_EQ(InChild([&] {
                      // Set anew in each child, so no call can profit from the mode an earlier one
                      // left. The check afterwards is for equality, so bits of 0x8003 that are not
                      // in the expected value must be gone.
                      os::SetErrorMode(0x8003);
                      call();
                      CHILD_CHECK(os::GetErrorMode() == os::kSemFailCriticalErrors);
                      return 0;
                  }),
                  0);
    }
}

// Takes the length from GetSize, so zero bytes inside a resource survive. "(null)" marks a missing
// resource, while one that exists with no bytes gives an empty string.
std::string Bytes(const torvid::pal::CResourceDataLoader& r) {
    return r.GetData() ? std::string(reinterpret_cast<const char*>(r.GetData()), r.GetSize())
                       : "(null)";
}

TEST(Resources, NamedAndNumberedResourcesOfALoadedModule) {
    EXPECT_EQ(
        InChild([] {
            using torvid::pal::CResourceDataLoader;
            // The load must come first: for a module that is not loaded, the lookups below would
            // turn to the executable's resources.
            CHILD_CHECK(xelt_LoadLibraryW(U(kDir + "/rc_module").c_str()));
            CHILD_CHECK(Bytes(CResourceDataLoader(u"rc_module", u"GREETING")) ==
                        "Hello from a resource.\n");
            CHILD_CHECK(Bytes(CResourceDataLoader(u"rc_module.so", u"greeting")) ==
                        "Hello from a resource.\n");  // names without regard to case
            // The length is given because the data begins with a zero byte; built from the literal
            // alone, the string would be empty.
            const std::string blob("\x00\x01\x7f\x80\xfe\xff\x00xyz", 10);
            CHILD_CHECK(Bytes(CResourceDataLoader(u"rc_module", XELT_MAKEINTRESOURCE(101))) ==
                        blob);
            // "#101" is the number 101 written as text. Plain "101" is an ordinary name, and the
            // list of absent ones below includes it.
            CHILD_CHECK(Bytes(CResourceDataLoader(u"rc_module", u"#101")) == blob);
            // The module by the path it was loaded by, not the executable.
            CHILD_CHECK(Bytes(CResourceDataLoader(U(kDir + "/rc_module").c_str(),
                                                  XELT_MAKEINTRESOURCE(101))) == blob);
            // The build's id 0103 is 103, not an octal 67.
            CHILD_CHECK(Bytes(CResourceDataLoader(u"rc_module", XELT_MAKEINTRESOURCE(103))) ==
                        "Hello from a resource.\n");
            CHILD_CHECK(!CResourceDataLoader(u"rc_module", XELT_MAKEINTRESOURCE(67)).GetData());
            CResourceDataLoader empty(u"rc_module", u"empty.resource");
            // An existing resource of no bytes keeps a pointer, so callers have to test GetData,
            // not GetSize, to learn whether it was found.
            CHILD_CHECK(empty.GetData() != nullptr && empty.GetSize() == 0);
            for (const char16_t* absent : {u"GREETINGS", u"#102", u"101", u"#", u""}) {
                CResourceDataLoader none(u"rc_module", absent);
                CHILD_CHECK(none.GetData() == nullptr && none.GetSize() == 0);
            }
            // The fallback is for a missing module, not for a missing resource: once rc_module is
            // found, the executable is not searched.
            CResourceDataLoader none(u"rc_module", XELT_MAKEINTRESOURCE(7));
            CHILD_CHECK(none.GetData() == nullptr);  // 7 is the executable's
            return 0;
        }),
        0);
}

TEST(Resources, TheHostExecutableStandsInForNullAndMissingModules) {
    EXPECT_EQ(
        InChild([] {
            using torvid::pal::CResourceDataLoader;
            const std::string host = "0123456789abcdefghijklmnopqrstuvwxyz";
            CHILD_CHECK(Bytes(CResourceDataLoader(nullptr, u"host_table")) == host);
            CHILD_CHECK(Bytes(CResourceDataLoader(u"not_loaded", u"HOST_TABLE")) == host);
            CHILD_CHECK(Bytes(CResourceDataLoader(nullptr, XELT_MAKEINTRESOURCE(7))) ==
                        "Hello from a resource.\n");
            CHILD_CHECK(Bytes(CResourceDataLoader(nullptr, u"GREETING")) == "(null)");
            // A module without a table of its own: its dependency's does not count.
            CHILD_CHECK(xelt_LoadLibraryW(U(kDir + "/dep_module").c_str()));
            // Shows that loading dep_module brought rc_module in with it, without which the next
            // check would prove little.
            CHILD_CHECK(xelt_GetModuleHandleW(u"rc_module"));
            CHILD_CHECK(Bytes(CResourceDataLoader(u"dep_module", u"GREETING")) == "(null)");
            // The same resource is found when its owner is named, so the null above comes from the
            // choice of module and not from absent data.
            CHILD_CHECK(Bytes(CResourceDataLoader(u"rc_module", u"GREETING")) != "(null)");
            // A module without any table.
            CHILD_CHECK(xelt_LoadLibraryW(U(kDir + "/plain_module").c_str()));
            // The executable does have HOST_TABLE, but a loaded module without resources still
            // counts as found, so there is no fallback.
            CHILD_CHECK(Bytes(CResourceDataLoader(u"plain_module", u"HOST_TABLE")) == "(null)");
            return 0;
        }),
        0);
}

TEST(Resources, CallerBytesAndCopiesKeepPointerAndSize) {
    using torvid::pal::CResourceDataLoader;
    unsigned char bytes[3] = {1, 2, 3};
    // The loader keeps the caller's pointer and makes no copy of the bytes, so the array has to
    // outlive this object and its copies.
    CResourceDataLoader mine(bytes, 3);
    EXPECT_EQ(mine.GetData(), bytes);
    EXPECT_EQ(mine.GetSize(), 3u);
    CResourceDataLoader nothing(nullptr, 99);  // nothing is tested
    EXPECT_EQ(nothing.GetSize(), 99u);
    CResourceDataLoader copy(mine);
    EXPECT_EQ(copy.GetData(), bytes);
    // Assignment replaces both fields, so the old size of 99 must not remain beside the new
    // pointer.
    nothing = mine;
    EXPECT_EQ(nothing.GetData(), bytes);
    EXPECT_EQ(nothing.GetSize(), 3u);
    // With 8-byte pointers, 16 bytes hold the pointer and the size with any padding. A virtual
    // function or a further pointer would break this.
    static_assert(sizeof(CResourceDataLoader) == 16);
}

}  // namespace
