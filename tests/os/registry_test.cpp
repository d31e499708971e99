// The read-only registry stand-in: .reg parsing and the Windows value-size rules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "os/registry.h"
#include "support/child.h"

namespace {

class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override { mkdir((m_dir.path() + "/TorvidDocuments").c_str(), 0700); }
    void Write(const std::string& text) {
        xelt_test::WriteFile(m_dir.path() + "/TorvidDocuments/HKEY_CURRENT_USER.reg", text);
    }
    xelt_test::ScopedTempDir m_dir;
    xelt_test::ScopedEnv m_env{"XDG_CONFIG_HOME", m_dir.path().c_str()};
};

constexpr char16_t kKey[] = u"Software\\TorvidDocuments\\";

TEST_F(RegistryTest, ReadsStringsAndDwordsWithWindowsSizes) {
    Write(
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\TorvidDocuments]\r\n"
        "\"conv_Log\"=\"/var/log/caf\xC3\xA9 \\\"x\\\\.log\"\r\n"
        "\"conv_Log_Level\"=dword:0000000a\r\n"
        "\"Five\"=\"5\"\r\n"
        "\"Bin\"=hex:01,02,\\\r\n  03,04\r\n"
        "\"After\"=dword:00000001\r\n"
        "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
        "\"DumpFlag\"=dword:00000009\r\n");
    auto key = os::RegistryKey::OpenCurrentUser(kKey);
    ASSERT_TRUE(key);

    char16_t path[260] = {};
    uint32_t size = 0;
    ASSERT_TRUE(key->QueryValue(u"CONV_log", path, sizeof path, &size));  // names ignore case
    EXPECT_EQ(std::u16string(path), u"/var/log/caf\u00E9 \"x\\.log");
    EXPECT_EQ(size, (std::u16string(path).size() + 1) * 2);  // UTF-16 with its terminator

    int32_t level = 0;
    ASSERT_TRUE(key->QueryValue(u"conv_Log_Level", &level, 4));
    EXPECT_EQ(level, 10);
    // A one-character string read into 4 bytes is its UTF-16 form.
    ASSERT_TRUE(key->QueryValue(u"Five", &level, 4));
    EXPECT_EQ(level, 0x35);
    EXPECT_FALSE(key->QueryValue(u"Bin", &level, 4));  // other types read as absent
    EXPECT_TRUE(key->QueryValue(u"After", &level, 4));
    EXPECT_FALSE(key->QueryValue(u"DumpFlag", &level, 4));  // another key's value
    EXPECT_FALSE(key->QueryValue(u"missing", &level, 4));
}

TEST_F(RegistryTest, ValueLargerThanTheBufferIsAbsent) {
    Write("[Software\\TorvidDocuments]\n\"s\"=\"abcd\"\n");
    auto key = os::RegistryKey::OpenCurrentUser(kKey);
    ASSERT_TRUE(key);
    char16_t buf[5];
    EXPECT_TRUE(key->QueryValue(u"s", buf, 10));
    EXPECT_FALSE(key->QueryValue(u"s", buf, 9));
}

TEST_F(RegistryTest, KeyOpensOnlyWhenItExists) {
    EXPECT_FALSE(os::RegistryKey::OpenCurrentUser(kKey));  // no file
    Write("[HKEY_CURRENT_USER\\Software\\Else]\n");
    EXPECT_FALSE(os::RegistryKey::OpenCurrentUser(kKey));
    Write("[HKEY_CURRENT_USER\\Software\\TorvidDocuments\\Sub]\n");
    EXPECT_TRUE(os::RegistryKey::OpenCurrentUser(kKey));  // a subkey makes its parent exist
}

TEST_F(RegistryTest, ParsedAnewOnEveryOpen) {
    Write("[Software\\TorvidDocuments]\n\"v\"=dword:00000001\n");
    auto first = os::RegistryKey::OpenCurrentUser(kKey);
    Write("[Software\\TorvidDocuments]\n\"v\"=dword:00000002\n");
    auto second = os::RegistryKey::OpenCurrentUser(kKey);
    uint32_t a = 0, b = 0;
    ASSERT_TRUE(first && second);
    first->QueryValue(u"v", &a, 4);
    second->QueryValue(u"v", &b, 4);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
}

TEST_F(RegistryTest, LastDefinitionOfANameCountsAcrossManyValues) {
    // 20,000 names, each defined twice (the second time in another case), one
    // then deleted: a linear parse keeps this quick.
    std::string text = "[Software\\TorvidDocuments]\n";
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 20000; ++i)
            text += "\"" + std::string(pass ? "V" : "v") + std::to_string(i) +
                    "\"=dword:" + (pass ? "00000002" : "00000001") + "\n";
    text += "\"v7\"=-\n";
    Write(text);
    auto key = os::RegistryKey::OpenCurrentUser(kKey);
    ASSERT_TRUE(key);
    uint32_t v = 0;
    ASSERT_TRUE(key->QueryValue(u"v19999", &v, 4));
    EXPECT_EQ(v, 2u);
    ASSERT_TRUE(key->QueryValue(u"V0", &v, 4));
    EXPECT_EQ(v, 2u);
    EXPECT_FALSE(key->QueryValue(u"v7", &v, 4));
}

// Names match whatever the case of any letter, as the settings of an
// executable called "öl" are written by hand.
TEST_F(RegistryTest, NamesFoldTheCaseOfEveryLetter) {
    Write(
        "[Software\\TorvidDocuments]\n\"\xC3\x96l_Log\"=\"/x\"\n"
        "\"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91\"=dword:00000003\n");
    auto key = os::RegistryKey::OpenCurrentUser(kKey);
    ASSERT_TRUE(key);
    char16_t path[8] = {};
    EXPECT_TRUE(key->QueryValue(u"\u00F6l_Log", path, sizeof path));
    EXPECT_EQ(std::u16string(path), u"/x");
    uint32_t v = 0;
    EXPECT_TRUE(key->QueryValue(u"\u03C3\u03BF\u03C6\u03B9\u03B1", &v, 4));  // "σοφια"
    EXPECT_EQ(v, 3u);
    EXPECT_FALSE(key->QueryValue(u"ol_Log", path, sizeof path));
}

// Only a regular file of at most 16 MiB is read: a FIFO would block the load
// for ever, a device would grow memory without bound. Such a file opens no key.
TEST_F(RegistryTest, OnlyARegularFileOfAtMost16MiBIsRead) {
    const std::string file = m_dir.path() + "/TorvidDocuments/HKEY_CURRENT_USER.reg";
    const std::string head = "[Software\\TorvidDocuments]\n\"v\"=dword:00000001\n";
    struct Row {
        const char* what;
        std::function<void()> make;
        bool opens;
    } rows[] = {
        {"a FIFO", [&] { mkfifo(file.c_str(), 0600); }, false},
        {"a link to /dev/zero", [&] { symlink("/dev/zero", file.c_str()); }, false},
        {"16 MiB", [&] { Write(head + std::string((16u << 20) - head.size(), ';')); }, true},
        {"16 MiB and a byte",
         [&] { Write(head + std::string((16u << 20) + 1 - head.size(), ';')); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        unlink(file.c_str());
        row.make();
        // In a child with a deadline, so a hang fails the row instead of the run.
        int rc = xelt_test::RunInChild([] {
            alarm(10);
            return os::RegistryKey::OpenCurrentUser(kKey) ? 1 : 0;
        });
        EXPECT_EQ(rc, row.opens ? 1 : 0);
    }
    unlink(file.c_str());
}

TEST(RegistryPath, FollowsXdgConfigHomeElseHome) {
    {
        xelt_test::ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
        EXPECT_EQ(os::RegistryKey::FilePath(), u"/cfg/TorvidDocuments/HKEY_CURRENT_USER.reg");
    }
    xelt_test::ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    xelt_test::ScopedEnv home("HOME", "/home/u");
    EXPECT_EQ(os::RegistryKey::FilePath(),
              u"/home/u/.config/TorvidDocuments/HKEY_CURRENT_USER.reg");
}

}  // namespace

namespace {

// Keys are opened for full access: a settings file the user may read but not
// write opens nothing. Root passes every access check, so this runs as nobody.
TEST(RegistryAccess, FileTheUserCannotWriteOpensNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
    xelt_test::ScopedTempDir dir;
    const std::string folder = dir.path() + "/TorvidDocuments";
    mkdir(folder.c_str(), 0755);
    chmod(dir.path().c_str(), 0755);
    const std::string file = folder + "/HKEY_CURRENT_USER.reg";
    xelt_test::WriteFile(file, "[Software\\TorvidDocuments]\n\"v\"=dword:00000001\n");
    for (mode_t mode : {mode_t{0444}, mode_t{0666}}) {
        SCOPED_TRACE(mode);
        chmod(file.c_str(), mode);
        int rc = xelt_test::RunInChild([&] {
            if (setgid(65534) != 0 || setuid(65534) != 0) return 2;
            setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
            return os::RegistryKey::OpenCurrentUser(kKey) ? 1 : 0;
        });
        EXPECT_EQ(rc, mode == 0444 ? 0 : 1);
    }
}

}  // namespace
