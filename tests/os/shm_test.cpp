// The removal of dead processes' shared blocks, over a folder of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "os/shm.h"
#include "support/child.h"

namespace {

constexpr char kPrefix[] = "TorvidTracerSharedMemory";

pid_t DeadPid() {
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST(RemoveDeadShared, RemovesOnlyUnheldObjectsOfThisUsersEndedProcesses) {
    xelt_test::ScopedTempDir dir;
    const std::string dead = std::to_string(DeadPid());
    const std::string heldPid = std::to_string(DeadPid());
    const std::string foreignPid = std::to_string(DeadPid());
    struct Row {
        std::string name;
        bool removed;
    } rows[] = {
        {kPrefix + dead, true},
        {kPrefix + std::to_string(5000000), true},     // beyond any pid_max: no such process
        {kPrefix + std::to_string(getppid()), false},  // a live process
        {kPrefix + std::to_string(getpid()), false},   // this process
        {kPrefix + heldPid, false},                    // someone holds it
        {kPrefix + foreignPid, false},                 // another user's
        {kPrefix + std::string("0") + dead, false},    // not a name "%u" writes
        {kPrefix + dead + "x", false},
        {kPrefix + std::string("99999999999"), false},
        {"Other" + dead, false},
        {kPrefix + std::string("5000001"), false},  // a symbolic link
    };
    int holder = -1;
    for (const auto& row : rows) {
        const std::string path = dir.path() + "/" + row.name;
        if (row.name.ends_with("5000001")) {
            ASSERT_EQ(symlink((dir.path() + "/target").c_str(), path.c_str()), 0);
            continue;
        }
        int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        if (row.name == kPrefix + heldPid) {
            ASSERT_EQ(flock(fd, LOCK_SH), 0);
            holder = fd;
        } else {
            close(fd);
        }
        if (row.name == kPrefix + foreignPid && chown(path.c_str(), geteuid() + 1, -1) != 0)
            GTEST_SKIP() << "needs root to give a file to another user";
    }
    xelt_test::WriteFile(dir.path() + "/target", "kept");
    EXPECT_EQ(os::RemoveDeadShared(kPrefix, dir.path().c_str()), 2);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        struct stat st {};
        EXPECT_EQ(lstat((dir.path() + "/" + row.name).c_str(), &st) != 0, row.removed);
    }
    EXPECT_EQ(xelt_test::ReadFile(dir.path() + "/target"), "kept");
    close(holder);
    // Let go, the held one goes with the next pass.
    EXPECT_EQ(os::RemoveDeadShared(kPrefix, dir.path().c_str()), 1);
}

}  // namespace
