// UUIDs: the version and variant bits in the structure's layout, the text form, uniqueness.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "os/uuid.h"
#include "support/child.h"
#include "xelt/uuid.h"

namespace {

using Bytes = std::array<unsigned char, 16>;

// Made before the library's objects, so destroyed after them: at that point of
// a process end a UUID is asked for when the test says so.
bool g_drawAtTheEnd = false;
struct LateDraw {
    ~LateDraw() {
        if (!g_drawAtTheEnd) return;
        unsigned char uid[16] = {};
        if (torvid::platform::CreateUID(uid) != 1 || uid[7] >> 4 != 4) _exit(3);
    }
};
__attribute__((init_priority(2000))) LateDraw g_lateDraw;

TEST(Uuid, VersionFourAndVariantInTheStructureLayout) {
    for (int i = 0; i < 1000; ++i) {
        Bytes uid{};
        ASSERT_EQ(torvid::platform::CreateUID(uid.data()), 1);
        // Data3 is little-endian: its high nibble is the high nibble of byte 7.
        EXPECT_EQ(uid[7] >> 4, 4);
        EXPECT_EQ(uid[8] & 0xC0, 0x80);
    }
    EXPECT_EQ(torvid::platform::CreateUID(nullptr), 0);
}

TEST(Uuid, TextFollowsTheFieldsInLowerCase) {
    const os::Uuid known{
        0x01234567, 0x89ab, 0x4def, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xf7}};
    EXPECT_EQ(os::UuidToString(known), "01234567-89ab-4def-8011-2233445566f7");
    EXPECT_EQ(os::UuidToWideString(known), u"01234567-89ab-4def-8011-2233445566f7");

    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    for (int i = 0; i < 100; ++i) {
        std::string a = torvid::platform::CreateUniqueStringA();
        EXPECT_TRUE(std::regex_match(a, form)) << a;
        std::u16string w = torvid::platform::CreateUniqueStringW();
        ASSERT_EQ(w.size(), 36u);
        EXPECT_TRUE(std::regex_match(std::string(w.begin(), w.end()), form));
    }
}

// The bytes are the structure's, so the text read from them shows the same fields.
TEST(Uuid, BytesAndTextDescribeOneLayout) {
    Bytes uid{};
    ASSERT_EQ(torvid::platform::CreateUID(uid.data()), 1);
    os::Uuid fields;
    std::memcpy(&fields, uid.data(), 16);
    char expected[40];
    std::snprintf(expected, sizeof expected, "%02x%02x%02x%02x-%02x%02x-%02x%02x-", uid[3], uid[2],
                  uid[1], uid[0], uid[5], uid[4], uid[7], uid[6]);
    EXPECT_EQ(os::UuidToString(fields).substr(0, 19), expected);
}

TEST(Uuid, HundredThousandDistinctValuesAcrossThreads) {
    constexpr int kThreads = 4, kEach = 25000;
    std::vector<std::vector<Bytes>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            made[t].resize(kEach);
            for (auto& uid : made[t]) torvid::platform::CreateUID(uid.data());
        });
    for (auto& t : threads) t.join();
    std::set<Bytes> all;
    for (auto& list : made) all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
}

TEST(Uuid, MadeAfterTheProcessWideObjectsAreGone) {
    EXPECT_EQ(xelt_test::RunInChild([] {
                  Bytes uid{};
                  if (torvid::platform::CreateUID(uid.data()) != 1) return 1;  // the pool is used
                  g_drawAtTheEnd = true;
                  return 0;
              }),
              0);
}

// A fork while other threads make UUIDs leaves the child able to make them.
TEST(Uuid, ChildForkedWhileOtherThreadsDrawCanDraw) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&stop] {
            Bytes uid{};
            while (!stop) torvid::platform::CreateUID(uid.data());
        });
    int stuck = 0;
    for (int i = 0; i < 50; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            alarm(5);
            Bytes uid{};
            _exit(torvid::platform::CreateUID(uid.data()) == 1 ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        stuck += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        if (stuck) break;
    }
    stop = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(stuck, 0);
}

// A forked child must not hand out the UUIDs its parent hands out next.
TEST(Uuid, ParentAndForkedChildNeverRepeatEachOther) {
    Bytes first{};
    ASSERT_EQ(torvid::platform::CreateUID(first.data()), 1);  // the pool is filled
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        for (int i = 0; i < 64; ++i) {
            Bytes uid{};
            torvid::platform::CreateUID(uid.data());
            if (write(pipeFds[1], uid.data(), 16) != 16) _exit(2);
        }
        _exit(0);
    }
    close(pipeFds[1]);
    std::set<Bytes> child;
    Bytes uid{};
    while (read(pipeFds[0], uid.data(), 16) == 16) child.insert(uid);
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(child.size(), 64u);
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(torvid::platform::CreateUID(uid.data()), 1);
        EXPECT_EQ(child.count(uid), 0u) << "parent value " << i << " repeated in the child";
    }
}

}  // namespace
