// What a host sees of libxelt.so: its exports, its load and unload, and the shared tracer block.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>

#include "support/child.h"
#include "xelt/xelt.h"

namespace {

std::string ShmName() { return "/TorvidTracerSharedMemory" + std::to_string(getpid()); }
bool ShmExists() { return access(("/dev/shm" + ShmName()).c_str(), F_OK) == 0; }

template <typename Fn>
Fn Sym(void* lib, const char* name) {
    return reinterpret_cast<Fn>(dlsym(lib, name));
}

STracerMemBlock* BlockOf(void* lib) {
    auto get = Sym<STracerMemBlock* (*)()>(lib, "xelt_GetTracerMemBlock");
    return get ? get() : nullptr;
}

// Makes the block as another module of the process would, and keeps holding
// it (hold = true) or leaves it behind like a process that died.
STracerMemBlock* MakeBlock(bool hold, uint32_t level) {
    int fd = shm_open(ShmName().c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || ftruncate(fd, sizeof(STracerMemBlock)) != 0) return nullptr;
    void* p = mmap(nullptr, sizeof(STracerMemBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return nullptr;
    auto* block = static_cast<STracerMemBlock*>(p);
    block->m_level = level;
    block->m_outputMode = TracerOutputConsole;
    if (hold)
        flock(fd, LOCK_SH);
    else
        close(fd);
    return block;
}

TEST(Exports, OnlyTheInterfaceIsExported) {
    std::string cmd = std::string("nm -D --defined-only ") + XELT_SO_PATH;
    FILE* nm = popen(cmd.c_str(), "r");
    ASSERT_NE(nm, nullptr);
    char line[1024];
    int count = 0;
    // Flat functions and the class interface in torvid:: (mangled _ZN6torvid /
    // _ZNK6torvid, with its type information _ZTI/_ZTS and virtual tables
    // _ZTV), the engine factory of the global namespace, and the global classes
    // CTorvidLocale, CTorvidTranslation and SLangInfo with theirs.
    const std::regex allowed(
        R"(^[0-9a-f]+ [TDBRVWu] (xelt_\w+|_ZN?K?6torvid\w*|_ZT[ISV]N6torvid\w+|)"
        R"(_Z27xelt_GetDefaultRandomEnginev|)"
        R"(_ZNK?(13CTorvidLocale|18CTorvidTranslation|9SLangInfo)\w+|)"
        R"(_ZT[ISV](13CTorvidLocale|18CTorvidTranslation))\n?$)");
    while (fgets(line, sizeof line, nm)) {
        ++count;
        EXPECT_TRUE(std::regex_match(line, allowed)) << line;
    }
    pclose(nm);
    EXPECT_GT(count, 0);
    void* lib = dlopen(XELT_SO_PATH, RTLD_NOW);
    ASSERT_NE(lib, nullptr);
    // Every symbol a host may look up; one per line, so that each family adds its own.
    std::ifstream list(XELT_EXPORTS_LIST);
    ASSERT_TRUE(list.is_open());
    for (std::string name; std::getline(list, name);)
        if (!name.empty()) {
            EXPECT_NE(dlsym(lib, name.c_str()), nullptr) << name;
        }
    EXPECT_EQ(dlsym(lib, "g_tracer"), nullptr);
    dlclose(lib);
}

extern "C" int xelt_test_c_interface(void* lib);
extern "C" int xelt_test_c_language(void* lib);

TEST(Library, VersionFromC) {
    void* lib = dlopen(XELT_SO_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(xelt_test_c_interface(lib), 10019910);
    EXPECT_EQ(xelt_test_c_language(lib), 89);
    dlclose(lib);
}

TEST(Library, LoadMakesTheBlockOnceAndTheLastUnloadRemovesIt) {
    xelt_test::ScopedTempDir dir;
    xelt_test::ScopedEnv cfg("XDG_CONFIG_HOME", dir.path().c_str());
    int rc = xelt_test::RunInChild([] {
        if (ShmExists()) return 1;
        void* first = dlopen(XELT_SO_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!first) return 2;
        STracerMemBlock* block = BlockOf(first);
        if (!block || !ShmExists()) return 3;
        if (std::u16string(block->m_executableName) != u"xelt_host_tests") return 4;
        if (std::u16string(block->m_folderName) != u"TorvidDocuments") return 5;
        if (block->m_level != 0 || block->m_outputMode != 0 || block->m_noEventLog != 1) return 6;
        block->m_level = 77;
        void* second = dlopen(XELT_SO_PATH, RTLD_NOW | RTLD_LOCAL);  // runs nothing again
        if (second != first || BlockOf(second) != block || block->m_level != 77) return 7;
        dlclose(second);
        if (!ShmExists()) return 8;
        dlclose(first);
        if (ShmExists()) return 9;
        if (dlopen(XELT_SO_PATH, RTLD_NOW | RTLD_NOLOAD)) return 10;  // really unloaded
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

// A service that kept per-thread state with a destructor would keep the
// library mapped after its last dlclose for as long as the thread lives.
TEST(Library, UnloadsAfterUsingItsServicesOnALiveThread) {
    int rc = xelt_test::RunInChild([] {
        void* lib = dlopen(XELT_SO_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!lib) return 1;
        using MakeUuid = std::string (*)();
        auto uuid = reinterpret_cast<MakeUuid>(
            dlsym(lib, "_ZN6torvid8platform19CreateUniqueStringAB5cxx11Ev"));
        if (!uuid || uuid().size() != 36) return 2;
        dlclose(lib);
        if (dlopen(XELT_SO_PATH, RTLD_NOW | RTLD_NOLOAD)) return 3;
        // Nothing of the library is left to run at a fork.
        pid_t pid = fork();
        if (pid == 0) _exit(0);
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 4;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

TEST(Library, BlockOfAnotherModuleIsUsedUnchanged) {
    int rc = xelt_test::RunInChild([] {
        STracerMemBlock* theirs = MakeBlock(true, 5);
        if (!theirs) return 1;
        void* lib = dlopen(XELT_SO_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!lib) return 2;
        STracerMemBlock* block = BlockOf(lib);
        if (!block || block->m_level != 5 || block->m_outputMode != TracerOutputConsole) return 3;
        if (block->m_executableName[0] != 0) return 4;  // not filled from the settings
        block->m_level = 6;
        if (theirs->m_level != 6) return 5;  // one block, shared
        dlclose(lib);
        if (!ShmExists()) return 6;  // still held by its maker
        shm_unlink(ShmName().c_str());
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

TEST(Library, StaleBlockIsFilledAfresh) {
    int rc = xelt_test::RunInChild([] {
        if (!MakeBlock(false, 5)) return 1;  // left behind: nobody holds it
        void* lib = dlopen(XELT_SO_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!lib) return 2;
        STracerMemBlock* block = BlockOf(lib);
        if (!block || block->m_level != 0 || block->m_outputMode != 0) return 3;
        if (std::u16string(block->m_executableName) != u"xelt_host_tests") return 4;
        dlclose(lib);
        return ShmExists() ? 5 : 0;
    });
    EXPECT_EQ(rc, 0);
}

TEST(Library, SettingsFromTheUserRegistryFile) {
    xelt_test::ScopedTempDir dir;
    xelt_test::ScopedEnv cfg("XDG_CONFIG_HOME", dir.path().c_str());
    mkdir((dir.path() + "/TorvidDocuments").c_str(), 0700);
    const std::string log = dir.path() + "/host.log";
    xelt_test::WriteFile(dir.path() + "/TorvidDocuments/HKEY_CURRENT_USER.reg",
                         "[HKEY_CURRENT_USER\\Software\\TorvidDocuments]\n"
                         "\"xelt_host_tests_Log\"=\"" +
                             log +
                             "\"\n"
                             "\"xelt_host_tests_Log_Level\"=dword:00000005\n"
                             "\"DumpFlag\"=dword:00000001\n");
    xelt_test::WriteFile(log, std::string(3145729, 'x'));
    int rc = xelt_test::RunInChild([&] {
        void* lib = dlopen(XELT_SO_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!lib) return 1;
        STracerMemBlock* b = BlockOf(lib);
        if (!b || b->m_level != 5 || b->m_outputMode != TracerOutputFile || b->m_dumpFlag != 1)
            return 2;
        std::u16string path(b->m_logFile);
        if (path.size() != log.size()) return 3;
        struct stat st {};
        if (stat(log.c_str(), &st) != 0 || st.st_size != 0) return 4;  // emptied
        dlclose(lib);
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace
