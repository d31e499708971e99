// What a host sees of the temporary folders through libxelt.so: the flat functions, the class
// through its exported constructor and virtual table, and the last clean-up at unload.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <string>
#include <typeinfo>

#include "support/child.h"
#include "support/temp_support.h"
#include "xelt/temp_file_manager.h"
#include "xelt/xelt.h"

namespace {

using torvid::pal::TorvidTempFileManager;
using xelt_test::U16;
using xelt_test::U8;

template <typename Fn>
Fn Sym(void* lib, const char* name) {
    return reinterpret_cast<Fn>(dlsym(lib, name));
}

bool g_hookCalled = false;
bool Hook(const xelt_wchar*) {
    g_hookCalled = true;
    return true;
}

// Calls only virtual operations, so every call goes through the library's
// own virtual table in the slot order of the public header. No type check of
// the sanitizer: it would need the class's type information at link time,
// which a host that loads the library at run time does not have.
__attribute__((no_sanitize("vptr"))) int UseManager(void* storage, const std::u16string& folder) {
    auto* manager = static_cast<TorvidTempFileManager*>(storage);
    xelt_wchar buffer[300];
    if (manager->GetTempDirectory() != folder) return 7;
    if (manager->GetTempDirectory(300, buffer) != 1 || buffer != folder) return 8;
    const std::u16string file = manager->GetTempFile(u"abc", u"txt", nullptr);
    if (file.rfind(folder + u"\\abc", 0) != 0 || !file.ends_with(u".txt") || !g_hookCalled)
        return 9;
    if (manager->GetTempFile(300, buffer, nullptr, u"", nullptr) != 1) return 10;
    if (access(xelt_test::Native(buffer).c_str(), F_OK) != 0) return 11;
    if (manager->DeleteContentTempDirectory() != 1) return 12;
    manager->~TorvidTempFileManager();
    return 0;
}

// Constructs through the exported constructor, then uses the object as above.
TEST(HostTemp, FlatFunctionsAndTheClassThroughItsVirtualTable) {
    xelt_test::ScopedTempDir temp, work;
    std::string out;
    const int rc = xelt_test::RunInChild(
        [&] {
            setenv("TMPDIR", temp.path().c_str(), 1);
            void* lib = dlopen(XELT_SO_PATH, RTLD_NOW | RTLD_LOCAL);
            if (!lib) return 1;
            auto setRoot = Sym<int (*)(const xelt_wchar*)>(lib, "xelt_SetTempRootName");
            auto folder =
                Sym<int (*)(xelt_wchar*, unsigned)>(lib, "xelt_Directory_GetTorvidTempDirectory");
            auto setHook =
                Sym<int (*)(xelt_TempFileHook)>(lib, "xelt_SetTempFileIsAboutToBeCreated");
            auto construct = Sym<void (*)(void*, const xelt_wchar*)>(
                lib, "_ZN6torvid3pal21TorvidTempFileManagerC1EPKDs");
            if (!setRoot || !folder || !setHook || !construct) return 2;

            if (setRoot(u"hostprefix") != 1 || setRoot(nullptr) != 0) return 3;
            xelt_wchar buffer[300];
            const std::u16string expected =
                U16(temp.path()) + u"\\hostprefix\\pid_" + U16(std::to_string(getpid()));
            if (folder(buffer, 300) != 1 || buffer != expected) return 4;
            if (folder(buffer, static_cast<unsigned>(expected.size())) != 0) return 5;
            if (setHook(Hook) != 1) return 6;

            alignas(TorvidTempFileManager) unsigned char storage[sizeof(TorvidTempFileManager)];
            construct(storage, u"work");
            if (const int failed = UseManager(storage, expected + u"\\work")) return failed;

            // The constructor's failure reaches the host as an exception of the library's type.
            xelt_test::WriteFile(work.path() + "/file", "x");
            setRoot(U16(work.path() + "/file/x").c_str());
            try {
                construct(storage, nullptr);
                return 13;
            } catch (const std::exception& e) {
                if (std::strcmp(e.what(), "Unable to get temp directory.") != 0) return 14;
                if (std::string(typeid(e).name()) != "N6torvid3pal22TempDirectoryExceptionE")
                    return 15;
            }
            if (folder(buffer, 300) != 0) return 16;
            dlclose(lib);
            return 0;
        },
        &out);
    EXPECT_EQ(rc, 0) << out;
}

// The last clean-up runs when the library unloads, after its tracer has
// closed: it deletes what ended processes left and writes no line.
TEST(HostTemp, UnloadCleansOnceMoreWithoutTracing) {
    xelt_test::ScopedTempDir temp, work;
    const std::string prefixFolder = temp.path() + "/TorvidDocuments";
    // A marked folder that cannot be deleted: every clean-up would trace it.
    xelt_test::MakeFolder(prefixFolder + "/pid_1~");
    xelt_test::WriteFile(prefixFolder + "/pid_1~/kept", "x");
    chmod((prefixFolder + "/pid_1~/kept").c_str(), 0444);
    const std::string dead = prefixFolder + "/pid_" + std::to_string(xelt_test::DeadPid());
    const std::string log = work.path() + "/trace.log";
    const int rc = xelt_test::RunInChild([&] {
        setenv("TMPDIR", temp.path().c_str(), 1);
        void* lib = dlopen(XELT_SO_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!lib) return 1;
        auto block = Sym<STracerMemBlock* (*)()>(lib, "xelt_GetTracerMemBlock");
        auto folder =
            Sym<int (*)(xelt_wchar*, unsigned)>(lib, "xelt_Directory_GetTorvidTempDirectory");
        if (!block || !block() || !folder) return 2;
        const std::u16string logText = U16(log);
        std::copy(logText.begin(), logText.end(), block()->m_logFile);
        block()->m_outputMode = TracerOutputFile;
        block()->m_level = 4;
        xelt_wchar buffer[300];
        if (folder(buffer, 300) != 1) return 3;  // the first manager cleans, tracing pid_1~
        xelt_test::MakeFolder(dead);
        dlclose(lib);
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(xelt_test::Exists(dead));
    EXPECT_EQ(xelt_test::CountOf(xelt_test::ReadFile(log), "CleanUp failed"), 1)
        << xelt_test::ReadFile(log);
}

}  // namespace
