// The configuration file: its locations, its line syntax, the one-time load and the queries that
// trigger it.
#include "platform/configuration.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <thread>
#include <vector>

#include "os/fs.h"
#include "os/test_faults.h"
#include "os/test_seams.h"
#include "platform/tracer.h"
#include "support/child.h"
#include "support/low_memory.h"
#include "xelt/system.h"

namespace {

// Points the tracer at a local console block for the life of a child's body.
struct ConsoleTrace {
    // The tracer holds a raw pointer to this member, so the guard must outlive any tracing done
    // through it. Value initialization zeroes the fields that the constructor does not set.
    STracerMemBlock block{};
    STracerMemBlock* saved;
    ConsoleTrace() : saved(g_tracer.m_block) {
        block.m_level = 4;
        block.m_outputMode = TracerOutputConsole;
        g_tracer.m_block = &block;
    }
    ~ConsoleTrace() {
        // Pushes out what stdio still buffers, so the trace lines reach the captured output even
        // if the process ends without the usual stdio shutdown.
        std::fflush(stdout);
        g_tracer.m_block = saved;
    }
};

// The trace lines without their time stamps and the tracer's tab.
std::string Messages(const std::string& out) {
    // One tab goes with each stamp. A tab that follows it survives, which is why the expected key
    // lines below still start with one, as in "\tCores\t= 6".
    return std::regex_replace(out, std::regex(R"(\[[-0-9T:]+\]: \t)"), "");
}

// A host executable in a scratch folder (bin/host, never run), and the fixed
// location of the build pointed at etc/configuration.txt beside it.
class ConfigurationTest : public ::testing::Test {
  protected:
    // m_dir is declared last in the class but is still constructed before this body runs, so its
    // path can be used here. No configuration file is written; each test chooses which of the two
    // places gets one.
    ConfigurationTest() {
        mkdir((m_dir.path() + "/bin").c_str(), 0700);
        mkdir((m_dir.path() + "/etc").c_str(), 0700);
    }
    std::string Beside() const { return m_dir.path() + "/bin/configuration.txt"; }
    std::string Fallback() const { return m_dir.path() + "/etc/configuration.txt"; }
    // The path as the loader traces it: the executable's folder joined with a backslash.
    std::string TracedBeside() const { return m_dir.path() + "/bin\\configuration.txt"; }

    // Runs body in a child with fresh configuration state; its trace lines land in *traces.
    int Run(const std::function<int()>& body, std::string* traces) {
        std::string out;
        // The overrides, the reset and the load all happen in the child, so the parent's globals
        // stay as they were and a test can call Run repeatedly, getting a first load each time.
        const int rc = xelt_test::RunInChild(
            [&] {
                // Both locations must be in place before body runs, because the first query inside
                // it may trigger the load.
                os::testing::SetExecutablePathOverride(os::FromNative(m_dir.path() + "/bin/host"));
                testing::SetConfigurationFallbackPath(os::FromNative(Fallback()));
                testing::ResetConfiguration();
                // Created last and destroyed after body's result is computed, so the trace covers
                // the whole body and is flushed before the child's function returns.
                ConsoleTrace trace;
                return body();
            },
            &out);
        if (traces) *traces = Messages(out);
        return rc;
    }

    xelt_test::ScopedTempDir m_dir;
};

TEST_F(ConfigurationTest, TheExampleFile) {
    // Covers leading blanks, a space or a tab as separator, and a trailing comment. "0x10" is not
    // taken as a number: it is traced as "?" and the options stay 0. The last line is all comment,
    // so it gives no trace line and MBMax keeps 2048.
    xelt_test::WriteFile(Beside(),
                         "  Cores 6 // six\nMBMax\t2048\nVantoOptions 0x10\n// MBMax 1\n");
    std::string traces;
    const int rc = Run(
        [] {
            // This first query loads the whole file; the next two find their values already there.
            // Each failing step returns its own code, which the parent's EXPECT_EQ then shows.
            if (xelt_GetNumberOfCPUCores() != 6) return 1;
            if (xelt_Memory_PhysicalAvailable() != 2048.0) return 2;
            if (xelt_GetVantoOptions() != 0) return 3;
            return g_configurationLoaded.load() ? 0 : 4;
        },
        &traces);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(traces, "LoadConfiguration: '" + TracedBeside() +
                          "'\n\tCores\t= 6\n\tMBMax\t= 2048\n\tVantoOptions\t= ?\n");
}

// A row whose line yields no key and value, such as "Cores=4", traces only the header. In "Name
// x//y 5" the cut leaves "Name x", and x is no number, hence "?". In "a/b 5 // c" the search for a
// comment ends at the slash inside the key, and the value is still 5 because later fields are
// ignored. The byte-order mark sits alone on its line, so it cannot spoil the VantoOptions key
// further down.
TEST_F(ConfigurationTest, LineRules) {
    const unsigned int system = std::thread::hardware_concurrency();
    struct Row {
        const char* name;
        std::string file;
        // Unsigned, so "Cores -1" is expected as 4294967295 while the trace shows the signed -1.
        unsigned int cores;
        unsigned int megabytes;  // 0: the system's figure
        unsigned int options;
        std::string traced;  // after the LoadConfiguration line
    } rows[] = {
        {"zero leaves the system's count", "Cores 0", system, 0, 0, "\tCores\t= 0\n"},
        {"no separator", "Cores=4", system, 0, 0, ""},
        {"further fields ignored", "Cores 4 8", 4, 0, 0, "\tCores\t= 4\n"},
        {"keys are case-sensitive", "cores 4", system, 0, 0, "\tcores\t= 4\n"},
        {"cut at the first slash's //", "Name x//y 5", system, 0, 0, "\tName\t= ?\n"},
        {"only the first slash counts", "a/b 5 // c", system, 0, 0, "\ta/b\t= 5\n"},
        {"the last line counts", "MBMax 100\nMBMax 200", system, 200, 0,
         "\tMBMax\t= 100\n\tMBMax\t= 200\n"},
        {"negative as its 32-bit pattern", "Cores -1", 4294967295u, 0, 0, "\tCores\t= -1\n"},
        {"CR LF line ends", "Cores 3\r\nVantoOptions\t\t9\r\n", 3, 0, 9,
         "\tCores\t= 3\n\tVantoOptions\t= 9\n"},
        {"LF line ends", "Cores 3\nVantoOptions\t\t9\n", 3, 0, 9,
         "\tCores\t= 3\n\tVantoOptions\t= 9\n"},
        {"a no-break space separates nothing",
         "Cores\xC2\xA0"
         "4",
         system, 0, 0, ""},
        {"a lone slash is no comment", "MBMax 7 / 8", system, 7, 0, "\tMBMax\t= 7\n"},
        {"a value beyond 32 bits saturates", "MBMax 99999999999", system, 2147483647u, 0,
         "\tMBMax\t= 2147483647\n"},
        {"byte-order mark and blank lines", "\xEF\xBB\xBF\n\n  \nVantoOptions 1\n", system, 0, 1,
         "\tVantoOptions\t= 1\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        xelt_test::WriteFile(Beside(), row.file);
        std::string traces;
        const int rc = Run(
            [&] {
                if (xelt_GetNumberOfCPUCores() != row.cores) return 1;
                if (row.megabytes && xelt_Memory_PhysicalAvailable() != row.megabytes) return 2;
                // With no MBMax the query would answer with the machine's own figure, which the
                // test cannot predict. The stored value is checked instead: 0 means the file set
                // nothing.
                if (!row.megabytes && g_physicalAvailableMB.load() != 0) return 2;
                return xelt_GetVantoOptions() == row.options ? 0 : 3;
            },
            &traces);
        EXPECT_EQ(rc, 0) << "1: cores, 2: memory, 3: options";
        // The header line is expected for each row, even where no setting was taken, because the
        // file itself was read.
        EXPECT_EQ(traces, "LoadConfiguration: '" + TracedBeside() + "'\n" + row.traced);
    }
}

TEST_F(ConfigurationTest, BesideTheExecutableThenTheFixedLocation) {
    xelt_test::WriteFile(Fallback(), "VantoOptions 2\n");
    std::string traces;
    EXPECT_EQ(Run([] { return static_cast<int>(xelt_GetVantoOptions()); }, &traces), 2);
    // The fixed location is traced exactly as it was given, with forward slashes; only the path
    // beside the executable is joined with a backslash.
    EXPECT_EQ(traces, "LoadConfiguration: '" + Fallback() + "'\n\tVantoOptions\t= 2\n");

    xelt_test::WriteFile(Beside(), "VantoOptions 1\n");
    // Both files exist now and the fallback still says 2, so the 1 shows that the file beside the
    // executable wins. The new child starts unloaded, so nothing carries over from the first Run.
    EXPECT_EQ(Run([] { return static_cast<int>(xelt_GetVantoOptions()); }, nullptr), 1);
}

TEST_F(ConfigurationTest, NoFileUnreadableOrTooLongLoadsNothingAndTracesNothing) {
    struct Row {
        const char* name;
        // "VantoOptions 5\n" is 15 characters, so the padded row comes to exactly 1,024,000, the
        // shortest length that is refused.
        std::string file;  // empty: none
        bool fault;
    } rows[] = {
        {"no file anywhere", "", false},
        {"cannot be opened", "VantoOptions 5\n", true},
        {"1,024,000 units", "VantoOptions 5\n" + std::string(1024000 - 15, ' '), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what an earlier row left, so that a row with an empty text really runs without a
        // file.
        std::remove(Beside().c_str());
        if (!row.file.empty()) xelt_test::WriteFile(Beside(), row.file);
        std::string traces;
        const int rc = Run(
            [&] {
                // Set inside the child, so the fault ends with it and cannot reach the next row.
                os::testing::SetFault(os::testing::Fault::kOpenConfiguration, row.fault);
                if (xelt_GetVantoOptions() != 0) return 1;
                // The flag is set even though nothing was read: a failed attempt counts as the one
                // load and is not repeated by later queries.
                return g_configurationLoaded.load() ? 0 : 2;
            },
            &traces);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(traces, "");
    }
    // One unit less is read.
    xelt_test::WriteFile(Beside(), "VantoOptions 5\n" + std::string(1024000 - 16, ' '));
    // 15 + 1,024,000 - 16 = 1,023,999 units, the longest file that is still read, and its setting
    // takes effect.
    EXPECT_EQ(Run([] { return static_cast<int>(xelt_GetVantoOptions()); }, nullptr), 5);
}

TEST_F(ConfigurationTest, ReadOncePerProcessAndOnceUnderConcurrentFirstQueries) {
    xelt_test::WriteFile(Beside(), "VantoOptions 3\nCores 5\n");
    std::string traces;
    const int rc = Run(
        [&] {
            std::vector<std::thread> threads;
            std::vector<unsigned int> seen(8);
            // Each thread gets its own copy of i and writes its own element, so the results need
            // no lock. A thread that arrives while another is loading must wait for the values;
            // returning early would give 0 instead of 3.
            for (std::size_t i = 0; i < seen.size(); ++i)
                threads.emplace_back([&, i] { seen[i] = xelt_GetVantoOptions(); });
            for (auto& t : threads) t.join();
            for (unsigned int v : seen)
                if (v != 3) return 1;
            // Later changes to the file are not seen.
            xelt_test::WriteFile(Beside(), "VantoOptions 4\nCores 9\n");
            // Once the load is done, an explicit call changes nothing either.
            LoadConfiguration();
            if (xelt_GetVantoOptions() != 3) return 2;
            xelt_SetNumberOfCPUCores(0);  // asks the system again, not the file
            return xelt_GetNumberOfCPUCores() == std::thread::hardware_concurrency() ? 0 : 3;
        },
        &traces);
    EXPECT_EQ(rc, 0);
    // A second load would repeat the header and both settings, so this exact text also proves that
    // the eight threads caused a single load.
    EXPECT_EQ(traces,
              "LoadConfiguration: '" + TracedBeside() + "'\n\tVantoOptions\t= 3\n\tCores\t= 5\n");
}

TEST_F(ConfigurationTest, SettersBeforeAndAfterTheLoad) {
    xelt_test::WriteFile(Beside(), "Cores 6\n");
    EXPECT_EQ(Run(
                  [] {
                      xelt_SetNumberOfCPUCores(2);
                      // A set count is returned without reading the file.
                      if (xelt_GetNumberOfCPUCores() != 2 || g_configurationLoaded.load()) return 1;
                      xelt_GetVantoOptions();  // loads it: its Cores replaces the 2
                      if (xelt_GetNumberOfCPUCores() != 6) return 2;
                      // After the load no further file read can replace a set value, so the 3
                      // stays.
                      xelt_SetNumberOfCPUCores(3);
                      return xelt_GetNumberOfCPUCores() == 3 ? 0 : 3;
                  },
                  nullptr),
              0);

    EXPECT_EQ(Run(
                  [] {
                      // The file still holds only a Cores line, so loading it leaves the memory
                      // figure alone. Setting 0 drops the 512 and brings back the system's figure.
                      xelt_Memory_SetPhysicalAvailable(512);
                      if (xelt_Memory_PhysicalAvailable() != 512.0) return 1;
                      xelt_Memory_SetPhysicalAvailable(0);
                      const double system = xelt_Memory_PhysicalAvailable();
                      return system > 0.0 && system != 512.0 ? 0 : 2;
                  },
                  nullptr),
              0);

    xelt_test::WriteFile(Beside(), "MBMax 100\n");
    EXPECT_EQ(Run(
                  [] {
                      // Unlike a set core count, a set memory figure does not keep the query from
                      // loading the file, so the 100 replaces the 512.
                      xelt_Memory_SetPhysicalAvailable(512);
                      // The first memory query loads the file, whose MBMax wins.
                      return xelt_Memory_PhysicalAvailable() == 100.0 ? 0 : 1;
                  },
                  nullptr),
              0);
}

// The open descriptors of this process.
int OpenDescriptors() {
    // The count includes the "." and ".." entries and the descriptor opened for the listing
    // itself, so only the difference between two calls means anything. It is 0 when the folder
    // cannot be opened.
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir)) ++count;
        closedir(dir);
    }
    return count;
}

// A file too big for the memory left is one that cannot be read: nothing is
// loaded, the file is closed again, and no exception reaches the host.
TEST_F(ConfigurationTest, AFileBeyondTheMemoryLeftLoadsNothing) {
    if (!xelt_test::CanExhaustMemory()) GTEST_SKIP() << "the sanitizer's allocator fails hard";
    xelt_test::WriteFile(Beside(), "VantoOptions 3\n");
    // The file grows to 256 MiB, eight times the 32 MiB passed to CapAddressSpace below.
    ASSERT_EQ(truncate(Beside().c_str(), off_t{256} << 20), 0);  // sparse: no disk taken
    std::string traces;
    const int rc = Run(
        [] {
            const int before = OpenDescriptors();
            // 10 marks a failed setup, to keep it apart from failures of the query.
            if (!xelt_test::CapAddressSpace(std::size_t{32} << 20)) return 10;
            try {
                if (xelt_GetVantoOptions() != 0) return 1;
            } catch (...) {
                return 99;
            }
            if (!g_configurationLoaded.load()) return 2;
            return OpenDescriptors() == before ? 0 : 3;
        },
        &traces);
    EXPECT_EQ(rc, 0) << "99: an exception left the query; 3: the file stayed open";
    EXPECT_EQ(traces, "");
}

// Out of memory before the file is found: the same.
TEST_F(ConfigurationTest, NoMemoryAtAllLoadsNothing) {
    if (!xelt_test::CanExhaustMemory()) GTEST_SKIP() << "the sanitizer's allocator fails hard";
    xelt_test::WriteFile(Beside(), "VantoOptions 3\nCores 5\n");
    const int rc = Run(
        [] {
            return xelt_test::RunWithMemoryExhausted([] {
                // The file is valid and would give 5 and 3, so the system's count and 0 show that
                // none of it was applied. The load still counts as done.
                if (xelt_GetNumberOfCPUCores() != std::thread::hardware_concurrency()) return 1;
                if (xelt_GetVantoOptions() != 0) return 2;
                return g_configurationLoaded.load() ? 0 : 3;
            });
        },
        nullptr);
    EXPECT_EQ(rc, 0) << "99: an exception left a query";
}

}  // namespace
