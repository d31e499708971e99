// System information: workers for cores, live and ended processes, the module list, clocks and
// memory.
#include "platform/system_info.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <fstream>
#include <regex>
#include <thread>

#include "os/fs.h"
#include "platform/configuration.h"
#include "support/child.h"
#include "support/low_memory.h"
#include "xelt/system.h"

namespace {

TEST(Workers, ForEachCoreCount) {
    const unsigned int rows[][2] = {{0, 1}, {1, 1},   {2, 2},   {3, 3},
                                    {4, 3}, {5, 4},   {7, 6},   {8, 6},
                                    {9, 7}, {12, 10}, {64, 62}, {4294967295u, 4294967293u}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(WorkersForCores(row[0]), row[1]);
        if (row[0] == 0) continue;  // 0 asks the system
        xelt_SetNumberOfCPUCores(row[0]);
        EXPECT_EQ(xelt_GetNumberOfCPUCores(), row[0]);
        EXPECT_EQ(xelt_GetNumberOfWorkers(), row[1]);
    }
    xelt_SetNumberOfCPUCores(0);
}

// The state letter of /proc/<pid>/stat.
char ProcessState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

TEST(ProcessExists, LiveEndedZombieAndIdsOfNoProcess) {
    EXPECT_TRUE(xelt_Process_IsProcessExists(static_cast<unsigned>(xelt_Process_GetProcessId())));
    EXPECT_EQ(xelt_Process_GetProcessId(), getpid());

    // Ids that would address process groups or that no process can have.
    for (unsigned int id : {0u, 2147483648u, 4294967295u, 4294967294u}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(xelt_Process_IsProcessExists(id));
    }

    // A thread's id names no process.
    std::atomic<pid_t> thread{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        thread = gettid();
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (thread == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(xelt_Process_IsProcessExists(static_cast<unsigned>(thread.load())));
    done = true;
    worker.join();

    // A reaped child, and a zombie that has ended but was not reaped.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c;
        close(pipeFds[1]);
        if (read(pipeFds[0], &c, 1) < 0) _exit(1);
        _exit(0);
    }
    close(pipeFds[0]);
    EXPECT_TRUE(xelt_Process_IsProcessExists(static_cast<unsigned>(child)));
    close(pipeFds[1]);  // lets the child end
    for (int i = 0; i < 500 && ProcessState(child) != 'Z'; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(ProcessState(child), 'Z');
    EXPECT_FALSE(xelt_Process_IsProcessExists(static_cast<unsigned>(child)));
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    EXPECT_FALSE(xelt_Process_IsProcessExists(static_cast<unsigned>(child)));
}

TEST(ProcessExists, AnotherUsersProcessCountsAsRunning) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to drop to nobody";
    const unsigned int parent = static_cast<unsigned>(getpid());
    const int rc = xelt_test::RunInChild([parent] {
        if (setgid(65534) != 0 || setuid(65534) != 0) return 10;
        // The parent belongs to root and refuses signals from nobody.
        return xelt_Process_IsProcessExists(parent) ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
}

TEST(Modules, OneLinePerModuleByAscendingAddress) {
    xelt_wchar* dump = xelt_Process_DumpModulesBaseAddress();
    ASSERT_NE(dump, nullptr);
    const std::string text = os::ToNative(dump);
    delete[] dump;
    const std::regex line(R"(([0-9A-F]{16})\t\t([^\t\n]+)\n)");
    std::string names;
    unsigned long long last = 0;
    std::size_t consumed = 0;
    int count = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line);
         it != std::sregex_iterator(); ++it, ++count) {
        EXPECT_EQ(static_cast<std::size_t>(it->position()), consumed) << "not a module line";
        consumed += static_cast<std::size_t>(it->length());
        const unsigned long long base = std::stoull((*it)[1].str(), nullptr, 16);
        EXPECT_GE(base, last);
        last = base;
        names += (*it)[2].str() + "|";
    }
    EXPECT_EQ(consumed, text.size());
    EXPECT_GT(count, 2);
    EXPECT_NE(names.find("xelt_unit_tests|"), std::string::npos) << names;
    EXPECT_NE(names.find("libc.so.6|"), std::string::npos) << names;
    // The executable's line holds its base address.
    EXPECT_EQ(text.find("\r"), std::string::npos);
}

TEST(Clocks, ThreadTicksAndTheHighResolutionCounter) {
    EXPECT_EQ(xelt_GetCurrentThreadId(), static_cast<unsigned>(gettid()));
    unsigned int other = 0;
    std::thread([&] { other = xelt_GetCurrentThreadId(); }).join();
    EXPECT_NE(other, xelt_GetCurrentThreadId());

    double elapsed = -1;
    const long long start = xelt_GetHiResTickCount(nullptr, &elapsed);
    EXPECT_EQ(elapsed, -1);  // untouched without a start
    const unsigned int ticks = xelt_GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    long long begin = start;
    const long long now = xelt_GetHiResTickCount(&begin, &elapsed);
    EXPECT_GT(now, start);
    EXPECT_GE(elapsed, 30.0);
    EXPECT_LT(elapsed, 5000.0);
    EXPECT_EQ(xelt_GetHiResTickCount(&begin, nullptr) >= now, true);
    // A start that is no counter value of this process: the difference wraps
    // as a 64-bit subtraction does, it does not overflow.
    for (long long far : {LLONG_MIN, LLONG_MIN + 1, LLONG_MAX}) {
        SCOPED_TRACE(far);
        long long farStart = far;
        elapsed = 0;
        const long long at = xelt_GetHiResTickCount(&farStart, &elapsed);
        const auto wrapped = static_cast<long long>(static_cast<unsigned long long>(at) -
                                                    static_cast<unsigned long long>(far));
        EXPECT_EQ(elapsed, static_cast<double>(wrapped) * 1000.0 / 1e9);
        EXPECT_LT(elapsed, 0.0);
    }
    const unsigned int later = xelt_GetTickCount();
    EXPECT_GE(later - ticks, 29u);  // wrapping arithmetic, as callers use it
    EXPECT_LT(later - ticks, 5000u);
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    EXPECT_LT(static_cast<unsigned>(boot.tv_sec * 1000 + boot.tv_nsec / 1000000) - later, 1000u);
}

TEST(MemoryFigures, OfTheProcessAndTheMachine) {
    const double now = xelt_Memory_WorkingSet();
    const double peak = xelt_Memory_PeakWorkingSet();  // read after: the set may grow meanwhile
    EXPECT_GT(now, 0.0);
    EXPECT_GE(peak, now);
    // Touching 64 MiB raises both.
    std::vector<char> big(64u << 20, 1);
    EXPECT_GE(xelt_Memory_WorkingSet(), now + 60.0);
    EXPECT_GE(xelt_Memory_PeakWorkingSet(), now + 60.0);
    EXPECT_EQ(big[12345], 1);

    xelt_test::ScopedTempDir dir;
    const int rc = xelt_test::RunInChild([&] {
        testing::SetConfigurationFallbackPath(os::FromNative(dir.path() + "/none"));
        const double available = xelt_Memory_PhysicalAvailable();
        return available > 1.0 ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);

    unsigned long long value = 7;
    EXPECT_EQ(xelt_IsOSx64RunningLargeAddressAware32BitProcess(&value), 0);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(xelt_IsOSx64RunningLargeAddressAware32BitProcess(nullptr), 0);
}

}  // namespace

// Out of memory, the queries give their failure results; no exception reaches the host.
TEST(SystemInfo, NoExceptionLeavesAQueryWhenMemoryRunsOut) {
    if (!xelt_test::CanExhaustMemory()) GTEST_SKIP() << "the sanitizer's allocator fails hard";
    const unsigned int self = static_cast<unsigned>(getpid());
    const int rc = xelt_test::RunWithMemoryExhausted([self] {
        g_configurationLoaded.store(true);  // the loader is tested with the configuration
        // A process that runs is still seen to run.
        if (!xelt_Process_IsProcessExists(self)) return 1;
        if (xelt_Process_IsProcessExists(0)) return 2;
        xelt_wchar* dump = xelt_Process_DumpModulesBaseAddress();
        if (dump) return 3;  // no room for the list
        if (xelt_Memory_WorkingSet() != 0.0) return 4;
        if (xelt_Memory_PeakWorkingSet() != 0.0) return 5;
        if (xelt_Memory_PhysicalAvailable() != 0.0) return 6;
        return 0;
    });
    EXPECT_EQ(rc, 0) << "99: an exception left a query";
    // The loader's list is whole again afterwards.
    xelt_wchar* dump = xelt_Process_DumpModulesBaseAddress();
    ASSERT_NE(dump, nullptr);
    delete[] dump;
}
