// The shared tracer block as a host sees it: which objects under its name the library trusts,
// the blocks of dead processes it removes, readers that outlive the library's close, and load
// and unload cycles that leak nothing.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/child.h"
#include "xelt/xelt.h"

namespace {

std::string ShmName(pid_t pid) { return "/TorvidTracerSharedMemory" + std::to_string(pid); }
std::string ShmPath(pid_t pid) { return "/dev/shm" + ShmName(pid); }
bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

STracerMemBlock* BlockOf(void* lib) {
    auto get = reinterpret_cast<STracerMemBlock* (*)()>(dlsym(lib, "xelt_GetTracerMemBlock"));
    return get ? get() : nullptr;
}

// Runs body in a child that has become user nobody; its result, or -1.
int AsNobody(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Makes an object under name with the given mode and size and a level of 7;
// returns its descriptor (kept open) or -1.
int Plant(const std::string& name, mode_t mode, off_t size) {
    int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || fchmod(fd, mode) != 0 || ftruncate(fd, size) != 0) return -1;
    if (size >= static_cast<off_t>(sizeof(STracerMemBlock))) {
        void* p = mmap(nullptr, sizeof(STracerMemBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) return -1;
        static_cast<STracerMemBlock*>(p)->m_level = 7;
        static_cast<STracerMemBlock*>(p)->m_outputMode = TracerOutputFile;
        munmap(p, sizeof(STracerMemBlock));
    }
    return fd;
}

// The object's level as its own mapping shows it, or -1.
int LevelOf(const std::string& name) {
    int fd = shm_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0) return -1;
    void* p = mmap(nullptr, sizeof(STracerMemBlock), PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) return -1;
    int level = static_cast<int>(static_cast<const STracerMemBlock*>(p)->m_level);
    munmap(p, sizeof(STracerMemBlock));
    return level;
}

class SharedBlock : public ::testing::Test {
  protected:
    void SetUp() override { chmod(m_dir.path().c_str(), 0755); }
    xelt_test::ScopedTempDir m_dir;
    xelt_test::ScopedEnv m_env{"XDG_CONFIG_HOME", m_dir.path().c_str()};
};

// An object under the process's name is shared only when it is this user's
// own and no one else may write it; anything else leaves it as it is and the
// library traces with a private block filled from the user's settings.
TEST_F(SharedBlock, OnlyAnObjectOfThisUserThatNoOneElseMayWriteIsShared) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const std::string target = m_dir.path() + "/target";
    xelt_test::WriteFile(target, "");
    struct Row {
        const char* what;
        std::function<bool(const std::string& name)> plant;  // before the library loads
        bool shared;
    } rows[] = {
        {"another user's 0666 object",
         [](const std::string& name) {
             return AsNobody([&] {
                        return Plant(name, 0666, sizeof(STracerMemBlock)) >= 0 ? 0 : 1;
                    }) == 0;
         },
         false},
        {"this user's 0666 object",
         [](const std::string& name) { return Plant(name, 0666, sizeof(STracerMemBlock)) >= 0; },
         false},
        {"this user's 0600 object",
         [](const std::string& name) { return Plant(name, 0600, 100) >= 0; }, true},
        {"a held object of 100 bytes",
         [](const std::string& name) {
             int fd = Plant(name, 0600, 100);
             return fd >= 0 && flock(fd, LOCK_SH) == 0;  // held until the child ends
         },
         false},
        {"a symbolic link",
         [&](const std::string& name) {
             return symlink(target.c_str(), ("/dev/shm" + name).c_str()) == 0;
         },
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        int rc = xelt_test::RunInChild([&] {
            const std::string name = ShmName(getpid());
            if (!row.plant(name)) return 1;
            const int before = LevelOf(name);
            void* lib = dlopen(XELT_SO_PATH, RTLD_NOW | RTLD_LOCAL);
            if (!lib) return 2;
            STracerMemBlock* block = BlockOf(lib);
            if (!block) return 3;
            // Filled as a new block either way (a stale shared one is refilled).
            if (std::u16string(block->m_executableName) != u"xelt_host_tests" ||
                block->m_level != 0)
                return 4;
            block->m_level = 3;
            if (row.shared) {
                if (LevelOf(name) != 3) return 5;  // one block
            } else {
                if (LevelOf(name) != before) return 6;  // the object keeps its bytes
                // Whatever its maker writes into it reaches nothing here.
                if (before >= 0 && AsNobody([&] {
                                       int fd = shm_open(name.c_str(), O_RDWR, 0);
                                       if (fd < 0) return 0;  // not nobody's to write
                                       void* p = mmap(nullptr, sizeof(STracerMemBlock),
                                                      PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
                                       if (p == MAP_FAILED) return 1;
                                       static_cast<STracerMemBlock*>(p)->m_level = 6;
                                       return 0;
                                   }) != 0)
                    return 7;
                if (block->m_level != 3) return 8;
            }
            dlclose(lib);
            // A refused object keeps its name; a shared one goes with its last holder.
            if (Exists("/dev/shm" + name) == row.shared) return 9;
            unlink(("/dev/shm" + name).c_str());
            return 0;
        });
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(xelt_test::ReadFile(target), "");
    }
}

// At load the library removes this user's blocks whose process has ended and
// that no one holds; a live process's, another user's and a held one stay.
TEST_F(SharedBlock, LoadRemovesOnlyUnheldBlocksOfThisUsersDeadProcesses) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    int rc = xelt_test::RunInChild([] {
        std::vector<pid_t> made;  // every name this test may leave, removed at the end
        auto body = [&]() -> int {
            // A live process that holds its block until its pipe closes.
            int ready[2], hold[2];
            if (pipe(ready) != 0 || pipe(hold) != 0) return 2;
            pid_t live = fork();
            if (live == 0) {
                close(ready[0]);
                close(hold[1]);
                if (!dlopen(XELT_SO_PATH, RTLD_NOW | RTLD_LOCAL)) _exit(1);
                char c = 1;
                if (write(ready[1], &c, 1) != 1) _exit(1);
                ssize_t got = read(hold[0], &c, 1);
                std::exit(got < 0 ? 1 : 0);  // unloads, removing its block
            }
            made.push_back(live);
            close(ready[1]);
            close(hold[0]);
            char c = 0;
            if (read(ready[0], &c, 1) != 1) return 3;
            // Two children that load the library together (so neither load
            // removes the other's block) and end without unloading it.
            int loaded[2], go[2];
            if (pipe(loaded) != 0 || pipe(go) != 0) return 2;
            pid_t dead[2];
            for (pid_t& pid : dead) {
                pid = fork();
                if (pid == 0) {
                    close(go[1]);
                    if (!dlopen(XELT_SO_PATH, RTLD_NOW | RTLD_LOCAL)) _exit(1);
                    char one = 1;
                    if (write(loaded[1], &one, 1) != 1) _exit(1);
                    ssize_t got = read(go[0], &one, 1);
                    _exit(got < 0 ? 1 : 0);
                }
                made.push_back(pid);
            }
            close(go[0]);
            for (int i = 0; i < 2; ++i)
                if (read(loaded[0], &c, 1) != 1) return 3;
            close(go[1]);
            int status = 0;
            for (pid_t pid : dead) {
                waitpid(pid, &status, 0);
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
            }
            // Another user's process that died leaving its block.
            pid_t foreign = fork();
            if (foreign == 0) {
                if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
                _exit(Plant(ShmName(getpid()), 0600, sizeof(STracerMemBlock)) >= 0 ? 0 : 1);
            }
            made.push_back(foreign);
            waitpid(foreign, &status, 0);
            // A dead process's block that someone still holds. It is planted
            // and held while the process still runs: another test's load in
            // between would take an unheld block of a dead process.
            int stay[2];
            if (pipe(stay) != 0) return 2;
            pid_t held = fork();
            if (held == 0) {
                close(stay[1]);
                char one;
                _exit(read(stay[0], &one, 1) < 0 ? 1 : 0);
            }
            made.push_back(held);
            close(stay[0]);
            int heldFd = Plant(ShmName(held), 0600, sizeof(STracerMemBlock));
            if (heldFd < 0 || flock(heldFd, LOCK_SH) != 0) return 4;
            close(stay[1]);
            waitpid(held, &status, 0);
            // The dead children's blocks may already be gone: any load by this
            // user (another test's, say) removes them.
            if (!Exists(ShmPath(live)) || !Exists(ShmPath(foreign))) return 5;

            void* lib = dlopen(XELT_SO_PATH, RTLD_NOW | RTLD_LOCAL);
            int result = 0;
            if (!lib)
                result = 6;
            else if (Exists(ShmPath(dead[0])) || Exists(ShmPath(dead[1])))
                result = 7;
            else if (!Exists(ShmPath(live)) || !Exists(ShmPath(foreign)) || !Exists(ShmPath(held)))
                result = 8;
            close(hold[1]);
            waitpid(live, &status, 0);
            if (lib) dlclose(lib);
            if (!result && Exists(ShmPath(live))) result = 9;  // it unloaded at its exit
            return result;
        };
        const int result = body();
        for (pid_t pid : made) shm_unlink(ShmName(pid).c_str());
        return result;
    });
    EXPECT_EQ(rc, 0);
}

// Another module's threads keep reading the block through the address the
// library gave them while the library closes it, at dlclose and at exit.
TEST_F(SharedBlock, ReadersOfTheBlockSurviveTheLibrarysClose) {
    for (bool atExit : {false, true}) {
        for (int run = 0; run < 100; ++run) {
            SCOPED_TRACE(std::string(atExit ? "exit, run " : "dlclose, run ") +
                         std::to_string(run));
            int rc = xelt_test::RunInChild([&] {
                void* lib = dlopen(XELT_SO_PATH, RTLD_NOW | RTLD_LOCAL);
                STracerMemBlock* block = lib ? BlockOf(lib) : nullptr;
                if (!block) return 1;
                block->m_level = 4;
                for (int t = 0; t < 3; ++t)
                    std::thread([block] {
                        for (unsigned sum = 0;; ++sum) {
                            sum += std::atomic_ref<uint32_t>(block->m_level)
                                       .load(std::memory_order_relaxed);
                            sum += std::atomic_ref<char16_t>(block->m_logFile[100])
                                       .load(std::memory_order_relaxed);
                        }
                    }).detach();
                usleep(100 + 29 * (run % 10));
                if (atExit) return 0;  // exit() closes the library's tracer
                dlclose(lib);
                usleep(1000);
                return block->m_level == 0 ? 0 : 2;  // what is left reads as nothing
            });
            ASSERT_EQ(rc, 0);
        }
    }
}

// Load, use every service, unload, three times: nothing is left behind
// (LeakSanitizer checks at the child's exit in the sanitizer build).
TEST_F(SharedBlock, LoadUseUnloadCyclesLeaveNothing) {
    mkdir((m_dir.path() + "/TorvidDocuments").c_str(), 0700);
    xelt_test::WriteFile(m_dir.path() + "/TorvidDocuments/HKEY_CURRENT_USER.reg",
                         "[HKEY_CURRENT_USER\\Software\\TorvidDocuments]\n"
                         "\"xelt_host_tests_Log\"=\"" +
                             m_dir.path() + "/cycle.log\"\n");
    int rc = xelt_test::RunInChild([] {
        for (int cycle = 0; cycle < 3; ++cycle) {
            void* lib = dlopen(XELT_SO_PATH, RTLD_NOW | RTLD_LOCAL);
            if (!lib) return 1;
            auto major = reinterpret_cast<int (*)()>(dlsym(lib, "xelt_Version_GetVersionMajor"));
            auto isAlpha = reinterpret_cast<int (*)(int)>(dlsym(lib, "_ZN6torvid3pal8IsWAlphaEi"));
            auto debugA =
                reinterpret_cast<void (*)(const char*)>(dlsym(lib, "xelt_OutputDebugStringA"));
            if (!major || !isAlpha || !debugA || major() != 10) return 2;
            if (!isAlpha(0xE9) || isAlpha('1')) return 3;
            debugA("\n");  // line breaks alone are not sent on
            STracerMemBlock* block = BlockOf(lib);
            if (!block || block->m_outputMode != TracerOutputFile) return 4;
            dlclose(lib);
            if (Exists(ShmPath(getpid()))) return 5;
        }
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace
