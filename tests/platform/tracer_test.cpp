// The tracer: level filter, formatting, the exact bytes of each output, and the settings read at
// creation.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <regex>
#include <thread>
#include <vector>

#include "os/test_faults.h"
#include "os/test_seams.h"
#include "platform/tracer.h"
#include "support/child.h"

namespace {

// Matches 27 characters: a bracketed date and time down to milliseconds, then a colon and a space.
// The tab before the message is not part of it, so the tests add "\t" themselves.
const std::string kStamp = R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d:\d{3}\]: )";

// A tracer over a block in local memory, as another module would set it.
struct LocalTracer {
    // The tracer holds a pointer to this block. Declared first, the block is destroyed after the
    // tracer, so the pointer never dangles.
    STracerMemBlock block{};
    CSharedMemoryTracer tracer;
    LocalTracer(uint32_t level, uint32_t mode) {
        block.m_level = level;
        block.m_outputMode = mode;
        tracer.m_block = &block;
    }
    // Widens one byte to one UTF-16 unit, which is right for ASCII paths only. No terminator is
    // written: it is the zero left by block{}, so call this once per tracer, with a path shorter
    // than m_logFile.
    void SetLogFile(const std::string& path) {
        for (size_t i = 0; i < path.size(); ++i)
            block.m_logFile[i] = static_cast<char16_t>(path[i]);
    }
};

TEST(Tracer, LevelFilter) {
    // The filter is not a plain threshold: 6 lets level 6 through but refuses 4, and 5 lets 4
    // through but refuses 6. The -1 row becomes 0xFFFFFFFF as uint32_t and refuses the three
    // levels asked.
    struct Row {
        int configured;
        bool pass1, pass4, pass6;
    } rows[] = {{3, true, false, false}, {4, true, true, false}, {5, true, true, false},
                {6, true, false, true},  {7, true, true, true},  {-1, false, false, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.configured);
        LocalTracer t(static_cast<uint32_t>(row.configured), TracerOutputNone);
        EXPECT_EQ(t.tracer.IsEnabled(1), row.pass1);
        EXPECT_EQ(t.tracer.IsEnabled(4), row.pass4);
        EXPECT_EQ(t.tracer.IsEnabled(6), row.pass6);
    }
    CSharedMemoryTracer none;
    EXPECT_FALSE(none.IsEnabled(1));
}

TEST(Tracer, DebuggerOutputIsALineBreakThenTheLine) {
    std::vector<std::string> seen;
    os::testing::SetDebugSink([&](const std::string& s) { seen.push_back(s); });
    LocalTracer t(4, TracerOutputDebugger);
    t.tracer.Trace(4, u"caf\u00E9");
    // From here no call may reach the sink: level 5 is refused at the configured 4, and a null
    // text or format is dropped rather than read.
    t.tracer.Trace(5, u"refused");
    t.tracer.Trace(4, nullptr);
    t.tracer.TraceF(4, nullptr);
    os::testing::SetDebugSink(nullptr);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "\n");
    EXPECT_TRUE(std::regex_match(seen[1], std::regex(kStamp + "\tcaf\xC3\xA9"))) << seen[1];
}

TEST(Tracer, LogFileLineBytes) {
    xelt_test::ScopedTempDir dir;
    const std::string log = dir.path() + "/t.log";
    LocalTracer t(4, TracerOutputFile);
    t.SetLogFile(log);
    t.tracer.Trace(4, u"one\ntwo \xD800!");
    // Here %s takes a char16_t string and %ld a 32-bit integer, unlike printf on 64-bit Linux,
    // where %ld reads a 64-bit long.
    t.tracer.TraceF(4, u"%s=%ld", u"n", static_cast<int32_t>(42));
    const std::string bytes = xelt_test::ReadFile(log);
    // Each message: CR LF, then the UTF-8 line with every LF as CR LF; a lone surrogate as U+FFFD.
    EXPECT_TRUE(std::regex_match(
        bytes, std::regex("\r\n" + kStamp + "\tone\r\ntwo \xEF\xBF\xBD!\r\n" + kStamp + "\tn=42")))
        << bytes;
}

TEST(Tracer, NothingWrittenWithoutAPathOrWithAnUnknownMode) {
    xelt_test::ScopedTempDir dir;
    std::vector<std::string> seen;
    os::testing::SetDebugSink([&](const std::string& s) { seen.push_back(s); });
    LocalTracer t(4, TracerOutputFile);  // empty log path
    t.tracer.Trace(4, u"x");
    // Now a path is there, so only the unknown mode 9 can keep the message from being written.
    t.block.m_outputMode = 9;
    t.SetLogFile(dir.path() + "/t.log");
    t.tracer.Trace(4, u"x");
    os::testing::SetDebugSink(nullptr);
    EXPECT_TRUE(seen.empty());
    struct stat st {};
    EXPECT_NE(stat((dir.path() + "/t.log").c_str(), &st), 0);
}

TEST(Tracer, ConsoleLineIsUtf8AndALineFeed) {
    std::string out;
    int rc = xelt_test::RunInChild(
        [] {
            LocalTracer t(4, TracerOutputConsole);
            // U+1F600 is two units in UTF-16 and must come out as one four-byte sequence, F0 9F 98
            // 80. Console lines have no line break in front, only a line feed at the end.
            t.tracer.Trace(4, u"\u00E9\U0001F600");
            return 0;
        },
        &out);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(std::regex_match(out, std::regex(kStamp + "\t\xC3\xA9\xF0\x9F\x98\x80\n"))) << out;
}

TEST(Tracer, TraceFCutsAt8191UnitsAndSurvivesBadFormats) {
    std::vector<std::string> seen;
    os::testing::SetDebugSink([&](const std::string& s) { seen.push_back(s); });
    LocalTracer t(4, TracerOutputDebugger);
    const std::u16string big(9000, u'x');
    t.tracer.TraceF(4, u"%s", big.c_str());
    // An unknown directive such as %q leaves the text empty, yet the message is still sent: the
    // last check expects the stamp and tab alone.
    t.tracer.TraceF(4, u"bad %q directive", 1);
    os::testing::SetDebugSink(nullptr);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(std::regex_match(seen[1], std::regex(kStamp + "\tx{8191}")));
    EXPECT_TRUE(std::regex_match(seen[3], std::regex(kStamp + "\t"))) << seen[3];
}

TEST(Tracer, LongNonAsciiLineIsCutAtACharacterBoundary) {
    xelt_test::ScopedTempDir dir;
    LocalTracer t(4, TracerOutputFile);
    t.SetLogFile(dir.path() + "/t.log");
    t.tracer.Trace(4, std::u16string(4000, u'\u20AC').c_str());  // 12,000 bytes of UTF-8
    const std::string bytes = xelt_test::ReadFile(dir.path() + "/t.log");
    ASSERT_GE(bytes.size(), 2u);
    const std::string line = bytes.substr(2);
    EXPECT_LE(line.size(), 8191u);
    // A euro sign that no longer fits leaves at most two bytes unused, so 8189 to 8191 pass. With
    // the 28 bytes of stamp and tab, 2721 signs make 28 + 8163 = 8191.
    EXPECT_GT(line.size(), 8191u - 3);
    EXPECT_EQ(line.substr(line.size() - 3), "\xE2\x82\xAC");
}

TEST(Tracer, ConcurrentWritersLoseNoMessageAndNeverInterleave) {
    xelt_test::ScopedTempDir dir;
    const std::string log = dir.path() + "/t.log";
    constexpr int kPerWriter = 300;
    // Each writer has a tracer and block of its own, so the four share the log's path but no
    // tracer. The 400 equal letters make a mixed line easy to tell.
    auto writeMany = [&](char16_t tag) {
        LocalTracer t(4, TracerOutputFile);
        t.SetLogFile(log);
        std::u16string text = std::u16string(400, tag);
        for (int i = 0; i < kPerWriter; ++i) t.tracer.Trace(4, text.c_str());
    };
    // The writing process is forked before any thread starts (a child forked
    // while threads allocate can inherit a held allocator lock) and waits for
    // the threads to start, so that all four write at once.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t child = fork();
    if (child == 0) {
        // Without this the child would itself hold a write end, and its read could never see end
        // of file if the parent died.
        close(go[1]);
        char c;
        if (read(go[0], &c, 1) != 1) _exit(1);
        writeMany(u'c');
        // _exit skips destructors and exit handlers, so the child cannot clean up objects the
        // parent still uses, dir among them.
        _exit(0);
    }
    close(go[0]);
    std::thread a(writeMany, u'a'), b(writeMany, u'b');
    EXPECT_EQ(write(go[1], "g", 1), 1);
    close(go[1]);
    writeMany(u'd');
    a.join();
    b.join();
    int status = 0;
    waitpid(child, &status, 0);

    const std::string bytes = xelt_test::ReadFile(log);
    const std::regex line("\r\n" + kStamp + "\t(a{400}|b{400}|c{400}|d{400})");
    int count = 0;
    for (std::sregex_iterator it(bytes.begin(), bytes.end(), line), end; it != end; ++it) ++count;
    EXPECT_EQ(count, 4 * kPerWriter);
    // Line break 2, stamp 27, tab 1 and text 400 make 430 bytes, so 1200 messages give 516,000.
    // Equality rules out stray bytes between the matched lines, which the count alone would miss.
    EXPECT_EQ(bytes.size(), static_cast<size_t>(count) * (2 + 27 + 1 + 400));
}

// A log path that names a pipe with no reader cannot be opened, as a pipe
// without a server cannot: the message is lost and the tracing thread goes on.
// With a reader, the line arrives.
TEST(Tracer, LogPathOfAPipeNeverHangsTheTracingThread) {
    xelt_test::ScopedTempDir dir;
    const std::string fifo = dir.path() + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int rc = xelt_test::RunInChild([&] {
        alarm(10);
        LocalTracer t(4, TracerOutputFile);
        t.SetLogFile(fifo);
        t.tracer.Trace(4, u"lost");
        // O_NONBLOCK lets this open return with no writer there. It comes after the first message,
        // which therefore found no reader.
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        if (reader < 0) return 1;
        t.tracer.Trace(4, u"read");
        char buf[256];
        const ssize_t n = read(reader, buf, sizeof buf);
        if (n <= 0) return 2;
        const std::string got(buf, static_cast<size_t>(n));
        // The match covers everything read, so a "lost" that was kept and sent late would give 3.
        // It also shows that one failed open does not switch the log off for good.
        return std::regex_match(got, std::regex("\r\n" + kStamp + "\tread")) ? 0 : 3;
    });
    EXPECT_EQ(rc, 0);
}

// A reader that goes away while a line is being written costs that line, not
// the process (a pipe's SIGPIPE would end it).
TEST(Tracer, LogPipeWhoseReaderGoesAwayLosesTheLineOnly) {
    xelt_test::ScopedTempDir dir;
    const std::string fifo = dir.path() + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int rc = xelt_test::RunInChild([&] {
        alarm(10);
        // The reader has to come first: a non-blocking open for writing fails with ENXIO on a pipe
        // nobody reads.
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        const int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (reader < 0 || filler < 0) return 1;
        // A full pipe: the tracer's write waits until the reader goes.
        const std::string chunk(4096, 'f');
        while (write(filler, chunk.data(), chunk.size()) > 0) {
        }
        // Closes the only read end after 100 ms, by when the tracer should be waiting in its
        // write. That write then fails with EPIPE, and a SIGPIPE not held back would end the child
        // before it returns 0.
        std::thread closer([reader] {
            usleep(100 * 1000);
            close(reader);
        });
        LocalTracer t(4, TracerOutputFile);
        t.SetLogFile(fifo);
        t.tracer.Trace(4, u"lost");
        closer.join();
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

// A read-only log file is neither written nor emptied, whoever runs the
// process (root ignores the file's mode).
TEST(Tracer, ReadOnlyLogFileIsLeftAsItIs) {
    xelt_test::ScopedTempDir dir;
    const std::string log = dir.path() + "/t.log";
    xelt_test::WriteFile(log, "kept");
    ASSERT_EQ(chmod(log.c_str(), 0444), 0);
    LocalTracer t(4, TracerOutputFile);
    t.SetLogFile(log);
    t.tracer.Trace(4, u"x");
    EXPECT_EQ(xelt_test::ReadFile(log), "kept");
}

// The value names in the settings tests below start with this name, so renaming the test program
// breaks them too.
TEST(Tracer, ExecutableBaseName) { EXPECT_EQ(GetExecutableBaseName(), u"xelt_unit_tests"); }

// ---- Settings read when the library creates the block ----

class TracerSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { mkdir((m_dir.path() + "/TorvidDocuments").c_str(), 0700); }
    // The values follow the key's header line, so each one needs its own newline. The file lies
    // under XDG_CONFIG_HOME, which m_env points at m_dir.
    void WriteReg(const std::string& values) {
        xelt_test::WriteFile(m_dir.path() + "/TorvidDocuments/HKEY_CURRENT_USER.reg",
                             "[HKEY_CURRENT_USER\\Software\\TorvidDocuments]\n" + values);
    }
    STracerMemBlock Read() {
        STracerMemBlock block{};
        // Set beforehand to show that reading the settings leaves this field alone; a test below
        // expects it still to be 1.
        block.m_noEventLog = 1;
        ReadTracerSettings(block);
        return block;
    }
    std::string LogPath() const { return m_dir.path() + "/x.log"; }
    // Must stay ahead of m_env, whose initialiser takes its path.
    xelt_test::ScopedTempDir m_dir;
    xelt_test::ScopedEnv m_env{"XDG_CONFIG_HOME", m_dir.path().c_str()};
};

TEST_F(TracerSettingsTest, LogPathSwitchesFileOutputOnWithLevelAndDumpFlag) {
    WriteReg("\"xelt_unit_tests_Log\"=\"" + LogPath() + "\"\n" +
             "\"xelt_unit_tests_Log_Level\"=dword:00000007\n\"DumpFlag\"=dword:00000003\n");
    STracerMemBlock b = Read();
    EXPECT_EQ(b.m_level, 7u);
    EXPECT_EQ(b.m_outputMode, static_cast<uint32_t>(TracerOutputFile));
    EXPECT_EQ(b.m_noEventLog, 1u);
    EXPECT_EQ(std::u16string(b.m_logFile).size(), LogPath().size());
    EXPECT_EQ(std::u16string(b.m_executableName), u"xelt_unit_tests");
    EXPECT_EQ(std::u16string(b.m_folderName), u"TorvidDocuments");
    EXPECT_EQ(b.m_dumpFlag, 3u);
}

TEST_F(TracerSettingsTest, LevelRules) {
    // In the string row the digit 5 is the character code 0x35 and the other bytes are zero, so
    // the little-endian number is 0x35, not 5.
    struct Row {
        std::string levelValue;
        uint32_t expected;
    } rows[] = {
        {"", 4},  // no level value: 4
        {"\"xelt_unit_tests_Log_Level\"=dword:00000002\n", 2},
        {"\"xelt_unit_tests_Log_Level\"=\"5\"\n", 0x35},    // a string read as 4 bytes
        {"\"xelt_unit_tests_Level\"=dword:00000002\n", 4},  // not the executable's name + _Level
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.levelValue);
        WriteReg("\"xelt_unit_tests_Log\"=\"" + LogPath() + "\"\n" + row.levelValue);
        EXPECT_EQ(Read().m_level, row.expected);
    }
}

TEST_F(TracerSettingsTest, LogPathFitsTheBlockWithItsTerminator) {
    struct Row {
        size_t units;
        bool accepted;
    } rows[] = {{1, true}, {259, true}, {260, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.units);
        // The file need not exist: it is only emptied when it does.
        const std::string path =
            (m_dir.path() + "/" + std::string(row.units, 'p'))
                .substr(row.units > 1 ? 0 : m_dir.path().size() + 1, row.units);
        // path now has exactly row.units characters: directory, slash and as many p's as fit, or
        // the single letter "p" for 1. With the terminator, 259 units make 260; a path of 260 is
        // refused whole, not cut.
        WriteReg("\"xelt_unit_tests_Log\"=\"" + path + "\"\n");
        STracerMemBlock b = Read();
        EXPECT_EQ(std::u16string(b.m_logFile).size(), row.accepted ? row.units : 0u);
        EXPECT_EQ(b.m_outputMode, row.accepted ? uint32_t{TracerOutputFile} : 0u);
    }
}

TEST_F(TracerSettingsTest, WithoutALogPathNothingIsSwitchedOn) {
    WriteReg("\"DumpFlag\"=dword:00000001\n\"xelt_unit_tests_Log_Level\"=dword:00000007\n");
    STracerMemBlock b = Read();
    // The level value 7 is in the file but counts only beside a log path. The dump flag and
    // executable name are filled in regardless.
    EXPECT_EQ(b.m_level, 0u);
    EXPECT_EQ(b.m_outputMode, 0u);
    EXPECT_EQ(b.m_logFile[0], 0);
    EXPECT_EQ(b.m_dumpFlag, 1u);
    EXPECT_EQ(std::u16string(b.m_executableName), u"xelt_unit_tests");
}

TEST_F(TracerSettingsTest, LogLargerThan3MiBIsEmptied) {
    WriteReg("\"xelt_unit_tests_Log\"=\"" + LogPath() + "\"\n");
    // 3 * 1024 * 1024 is 3145728: a log of just that size is kept, and one byte more empties it.
    for (size_t size : {size_t{3145728}, size_t{3145729}}) {
        SCOPED_TRACE(size);
        xelt_test::WriteFile(LogPath(), std::string(size, 'x'));
        Read();
        EXPECT_EQ(xelt_test::ReadFile(LogPath()).size(), size == 3145728 ? size : 0u);
    }
    // A read-only log stays whole, as its open for writing fails.
    xelt_test::WriteFile(LogPath(), std::string(3145729, 'x'));
    ASSERT_EQ(chmod(LogPath().c_str(), 0444), 0);
    Read();
    EXPECT_EQ(xelt_test::ReadFile(LogPath()).size(), 3145729u);
    unlink(LogPath().c_str());
    Read();
    struct stat st {};
    EXPECT_NE(stat(LogPath().c_str(), &st), 0);  // never created here
}

}  // namespace

namespace {

TEST(TracerBlock, MappingFailureLeavesNoBlockAndDropsMessages) {
    std::string out;
    // Runs in a child because it closes and reopens g_tracer, which the tests in this process
    // share.
    int rc = xelt_test::RunInChild(
        [] {
            g_tracer.Close();
            os::testing::SetFault(os::testing::Fault::kMapSharedBlock, true);
            const bool opened = g_tracer.Open(getpid());
            os::testing::SetFault(os::testing::Fault::kMapSharedBlock, false);
            // A failed mapping leaves the descriptor in m_mapping open, with m_block null; Close
            // must then set m_mapping back to -1.
            if (opened || g_tracer.m_block || g_tracer.m_mapping < 0) return 1;
            if (xelt_GetTracerMemBlock()) return 2;
            g_tracer.Trace(1, u"dropped");
            g_tracer.Close();
            if (g_tracer.m_mapping != -1) return 3;
            // Reopening maps the block again; the name was removed by the close.
            return g_tracer.Open(getpid()) && g_tracer.m_block.load()->m_noEventLog == 1 ? 0 : 4;
        },
        &out);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "");
}

}  // namespace
