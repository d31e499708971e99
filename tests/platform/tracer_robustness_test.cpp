// The tracer under pressure: a block it must not trust, an opener racing a closer, threads that
// trace while the process exits, and a log path changed while it is read.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "os/test_seams.h"
#include "platform/tracer.h"
#include "support/child.h"
#include "support/sanitizers.h"

namespace {

std::string ShmName(pid_t pid) { return "/TorvidTracerSharedMemory" + std::to_string(pid); }

// Each test's child gets a settings folder with no settings.
class TracerRobustness : public ::testing::Test {
  protected:
    xelt_test::ScopedTempDir m_dir;
    xelt_test::ScopedEnv m_env{"XDG_CONFIG_HOME", m_dir.path().c_str()};
};

TEST_F(TracerRobustness, UntrustedObjectGivesAPrivateBlockAndOneDebuggerLine) {
    int rc = xelt_test::RunInChild([] {
        g_tracer.Close();  // removes the name: nobody else holds it
        const std::string name = ShmName(getpid());
        int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd < 0 || fchmod(fd, 0666) != 0 || ftruncate(fd, sizeof(STracerMemBlock)) != 0)
            return 1;
        auto* planted = static_cast<STracerMemBlock*>(
            mmap(nullptr, sizeof(STracerMemBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        planted->m_level = 7;
        planted->m_outputMode = TracerOutputConsole;
        std::vector<std::string> seen;
        os::testing::SetDebugSink([&](const std::string& s) { seen.push_back(s); });
        const bool opened = g_tracer.Open(getpid());
        STracerMemBlock* block = g_tracer.m_block.load();
        int result = 0;
        if (!opened || !block || block == planted || g_tracer.m_mapping != -1) result = 2;
        // Filled from the user's settings as a new block; the object is untouched.
        else if (std::u16string(block->m_executableName) != u"xelt_unit_tests" ||
                 block->m_level != 0 || block->m_noEventLog != 1)
            result = 3;
        else if (planted->m_level != 7 || planted->m_executableName[0] != 0)
            result = 4;
        planted->m_level = 5;  // a change by whoever made it reaches nothing
        if (!result && (block->m_level != 0 || xelt_GetTracerMemBlock() != block)) result = 5;
        g_tracer.Close();
        g_tracer.Open(getpid());  // refused again, told only once
        os::testing::SetDebugSink(nullptr);
        const std::string expected = "/dev/shm" + name + " (owner uid " +
                                     std::to_string(geteuid()) + ", mode 0666, 3672 bytes)";
        if (!result && (seen.size() != 1 || seen[0].find(expected) == std::string::npos))
            result = 6;
        struct stat st {};
        if (!result && stat(("/dev/shm" + name).c_str(), &st) != 0) result = 7;  // not removed
        g_tracer.Close();
        shm_unlink(name.c_str());
        return result;
    });
    EXPECT_EQ(rc, 0);
}

// Anyone may make a folder or a socket in the shared-memory folder under the
// process's name; the process still traces by its user's settings.
TEST_F(TracerRobustness, FolderOrSocketUnderTheNameGivesAPrivateBlock) {
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "folder" : "socket");
        int rc = xelt_test::RunInChild([folder] {
            g_tracer.Close();
            const std::string path = "/dev/shm" + ShmName(getpid());
            if (folder) {
                if (mkdir(path.c_str(), 0700) != 0) return 1;
            } else {
                const int s = socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
                if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                    return 1;
            }
            os::testing::SetDebugSink([](const std::string&) {});
            const bool opened = g_tracer.Open(getpid());
            os::testing::SetDebugSink(nullptr);
            STracerMemBlock* block = g_tracer.m_block.load();
            int result = 0;
            if (!opened || !block || g_tracer.m_mapping != -1)
                result = 2;
            else if (std::u16string(block->m_executableName) != u"xelt_unit_tests")
                result = 3;
            struct stat st {};
            if (!result && (lstat(path.c_str(), &st) != 0 ||
                            (folder ? !S_ISDIR(st.st_mode) : !S_ISSOCK(st.st_mode))))
                result = 4;  // left as it is
            g_tracer.Close();
            if (folder)
                rmdir(path.c_str());
            else
                unlink(path.c_str());
            return result;
        });
        EXPECT_EQ(rc, 0);
    }
}

TEST_F(TracerRobustness, OpenerStartsAgainWhenTheNameWasRemovedBeforeItsHold) {
    int rc = xelt_test::RunInChild([] {
        g_tracer.Close();
        const std::string name = ShmName(getpid());
        int pauses = 0;
        // In the gap between shm_open and flock a closer that found no holder
        // removes the name.
        os::testing::SetSharedOpenPause([&] {
            if (pauses++ == 0) shm_unlink(name.c_str());
        });
        const bool opened = g_tracer.Open(getpid());
        os::testing::SetSharedOpenPause(nullptr);
        if (!opened || pauses != 2) return 1;
        struct stat named {
        }, held{};
        if (stat(("/dev/shm" + name).c_str(), &named) != 0) return 2;
        if (fstat(g_tracer.m_mapping, &held) != 0 || held.st_ino != named.st_ino) return 3;
        // Another module opening the name finds the filled block.
        int fd = shm_open(name.c_str(), O_RDONLY, 0);
        auto* seen = static_cast<const STracerMemBlock*>(
            mmap(nullptr, sizeof(STracerMemBlock), PROT_READ, MAP_SHARED, fd, 0));
        if (seen == MAP_FAILED || std::u16string(seen->m_executableName) != u"xelt_unit_tests")
            return 4;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

// Host threads keep tracing while the process ends; the library's exit-time
// close must never pull the block from under them.
TEST_F(TracerRobustness, ThreadsTracingThroughExitNeverCrash) {
    const std::string log = m_dir.path() + "/exit.log";
    for (int run = 0; run < 100; ++run) {
        SCOPED_TRACE(run);
        int rc = xelt_test::RunInChild([&] {
            g_tracer.Close();
            if (!g_tracer.Open(getpid())) return 1;
            STracerMemBlock* block = g_tracer.m_block.load();
            for (size_t i = 0; i < log.size(); ++i) block->m_logFile[i] = log[i];
            block->m_outputMode = run % 2 ? TracerOutputFile : TracerOutputNone;
            block->m_level = 4;
            for (int t = 0; t < 3; ++t)
                std::thread([] {
                    for (;;) g_tracer.TraceF(4, u"%s %d", u"tracing", 1);
                }).detach();
            usleep(200 + 37 * (run % 10));
            return 0;  // exit() runs the library's exit-time destructors
        });
        ASSERT_EQ(rc, 0);
    }
}

TEST_F(TracerRobustness, MessagesRacingACloseAreDropped) {
    int rc = xelt_test::RunInChild([] {
        g_tracer.Close();
        if (!g_tracer.Open(getpid())) return 1;
        STracerMemBlock* block = g_tracer.m_block.load();
        block->m_outputMode = TracerOutputDebugger;
        block->m_level = 4;
        std::atomic<int> written{0};
        os::testing::SetDebugSink([&](const std::string&) { written.fetch_add(1); });
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t)
            threads.emplace_back([&] {
                while (!stop.load()) g_tracer.Trace(4, u"x");
            });
        while (written.load() == 0) usleep(100);
        g_tracer.Close();
        const int atClose = written.load();
        usleep(2000);
        stop = true;
        for (auto& t : threads) t.join();
        os::testing::SetDebugSink(nullptr);
        // A message that passed the filter before the close may still finish
        // (two debugger texts each); nothing starts after it.
        return written.load() - atClose <= 2 * 3 ? 0 : 2;
    });
    EXPECT_EQ(rc, 0);
}

// Another module switches the log path between two names, unit by unit, while
// this one traces: the lines land in one of the two files, all but a rare one
// whose read met a writer stalled inside its write.
TEST_F(TracerRobustness, LogPathChangedWhileReadGoesToAPathSomeWriterSet) {
    const std::string a = m_dir.path() + "/aaaaaaaa.log";
    const std::string b = m_dir.path() + "/bbbbbbbb.log";
    STracerMemBlock block{};
    block.m_level = 4;
    block.m_outputMode = TracerOutputFile;
    for (size_t i = 0; i < a.size(); ++i) block.m_logFile[i] = a[i];
    CSharedMemoryTracer tracer;
    tracer.m_block = &block;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int n = 0; !stop.load(); ++n) {
            const std::string& path = n % 2 ? a : b;
            for (size_t i = 0; i < path.size(); ++i)
                std::atomic_ref<char16_t>(block.m_logFile[i])
                    .store(static_cast<char16_t>(path[i]), std::memory_order_relaxed);
            // A few microseconds between changes, as a module that sets the
            // path now and then; the tracer reads it meanwhile.
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(5);
            while (std::chrono::steady_clock::now() < until) {
            }
        }
    });
    constexpr int kMessages = 2000;
    for (int i = 0; i < kMessages; ++i) tracer.Trace(4, u"m");
    stop = true;
    writer.join();

    std::map<std::string, int> lines;
    DIR* dir = opendir(m_dir.path().c_str());
    ASSERT_NE(dir, nullptr);
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string bytes = xelt_test::ReadFile(m_dir.path() + "/" + name);
        int count = 0;
        for (size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos; at += 2) ++count;
        lines[name] = count;
    }
    closedir(dir);
    // Two agreeing reads cannot see a writer that stalls halfway through a
    // path for as long as both reads take (the machine may pause its thread
    // there); that takes a preemption inside a write of a few dozen units, so
    // such lines are rare.
    [[maybe_unused]] int elsewhere = 0;
    for (const auto& [name, count] : lines)
        if (name != "aaaaaaaa.log" && name != "bbbbbbbb.log") elsewhere += count;
#ifndef XELT_TEST_TSAN
    // Under ThreadSanitizer every store and load is slowed enough that a
    // writer stalls inside both reads often; there the test watches for races only.
    EXPECT_LE(elsewhere, kMessages / 100);
#endif
    const int total = lines["aaaaaaaa.log"] + lines["bbbbbbbb.log"];
    // A message whose path did not settle within a few reads is dropped.
    EXPECT_LE(total, kMessages);
    EXPECT_GE(total, kMessages / 2);
}

}  // namespace
