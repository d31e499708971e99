// The settings object and the in-memory folder settings: fit rule, empty values, backslash and
// "tessdata" rules, trace lines, defaults from the support folder, single instance.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "os/fs.h"
#include "os/test_seams.h"
#include "platform/globals.h"
#include "platform/tracer.h"
#include "support/child.h"
#include "support/low_memory.h"
#include "support/sanitizers.h"
#include "xelt/xelt.h"

namespace {

using Getter = int (*)(xelt_wchar*, size_t);
using Setter = int (*)(const xelt_wchar*);

// Each test starts and ends without an instance, so the next use makes a new one.
class Settings : public ::testing::Test {
  protected:
    void SetUp() override { ResetXeltGlobalsForTesting(); }
    void TearDown() override { ResetXeltGlobalsForTesting(); }

    // The text the getter wrote, or kUntouched when it wrote nothing.
    static std::u16string Get(Getter get, int* result = nullptr, size_t capacity = 600) {
        // The '#' filling tells an untouched buffer from one that received an empty text: a getter
        // that writes just the terminator leaves a zero in unit 0, so the result is u"" and not
        // kUntouched.
        std::vector<xelt_wchar> buffer(capacity, u'#');
        int r = get(buffer.data(), capacity);
        if (result) *result = r;
        if (std::all_of(buffer.begin(), buffer.end(), [](xelt_wchar c) { return c == u'#'; }))
            return kUntouched;
        // If no terminator was written, find gives the end and the whole buffer comes back,
        // trailing '#' included, so a comparison with the expected text fails.
        return std::u16string(buffer.begin(), std::find(buffer.begin(), buffer.end(), 0));
    }
    static constexpr const char16_t* kUntouched = u"<untouched>";
};

// The path up to its last slash, without the slash: "/a/b/prog" gives "/a/b". Serves as the
// expected value wherever a folder defaults to that of the program.
std::u16string ExecutableFolder() {
    std::u16string exe = os::ExecutablePath();
    return exe.substr(0, exe.find_last_of(u'/'));
}

// Captures the library's trace lines (level 4, debugger output) while alive.
struct TraceCapture {
    // Lines in the order they were traced. The sink appends through a captured this, so the object
    // must stay where it was built until its destructor has run.
    std::vector<std::string> lines;
    uint32_t level, mode;
    TraceCapture() {
        // The level and mode live in a block shared by the whole process; they are kept here so
        // that the destructor can put them back for later tests.
        level = g_tracer.m_block.load()->m_level;
        mode = g_tracer.m_block.load()->m_outputMode;
        g_tracer.m_block.load()->m_level = 4;
        g_tracer.m_block.load()->m_outputMode = TracerOutputDebugger;
        os::testing::SetDebugSink([this](const std::string& s) {
            // A write of a lone line end is dropped. The rest loses everything up to its first
            // tab; without a tab, find gives npos, npos + 1 wraps to 0 and the text is kept whole.
            if (s != "\n") lines.push_back(s.substr(s.find('\t') + 1));
        });
    }
    ~TraceCapture() {
        // The sink goes first, since it points at this object and its lines, which cease to exist
        // after the destructor.
        os::testing::SetDebugSink(nullptr);
        g_tracer.m_block.load()->m_level = level;
        g_tracer.m_block.load()->m_outputMode = mode;
    }
};

std::string Utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += static_cast<char>(c);  // the tests' paths are ASCII
    return out;
}

TEST_F(Settings, FitRuleCapacityEqualToTheLengthFailsOneMoreSucceeds) {
    struct Row {
        const char* name;
        Setter set;
        Getter get;
    } rows[] = {
        {"font", xelt_Directory_SetFontDirectory, xelt_Directory_GetFontDirectory},
        {"fonts db", xelt_Path_SetFontsDataBaseFile, xelt_Path_GetFontsDataBaseFile},
        {"iris", xelt_Directory_SetIRISBinaryDirectory, xelt_Directory_GetIRISBinaryDirectory},
        {"tesseract", xelt_Directory_SetTesseractDataDirectory,
         xelt_Directory_GetTesseractDataDirectory},
        {"colour", xelt_Directory_SetColorProfileDirectory,
         xelt_Directory_GetColorProfileDirectory},
    };
    const std::u16string value = u"C:\\data\\set";  // 11 units
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(row.set(value.c_str()), 1);
        int r = -1;
        // The terminator needs a unit of its own: 11 units of text fail in a buffer of 11 and
        // succeed in one of 12.
        EXPECT_EQ(Get(row.get, &r, value.size()), kUntouched);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(Get(row.get, &r, value.size() + 1), value);
        EXPECT_EQ(r, 1);
        // A null buffer fails although the stated capacity of 100 would hold the value.
        EXPECT_EQ(row.get(nullptr, 100), 0);
    }
    // The buffer stays untouched, unit 0 included.
    xelt_wchar buffer[4] = {u'a', u'b', u'c', u'd'};
    // The font folder still holds the 11-unit value from the loop, so 4 units are too few.
    EXPECT_EQ(xelt_Directory_GetFontDirectory(buffer, 4), 0);
    EXPECT_EQ(std::u16string(buffer, 4), u"abcd");
}

TEST_F(Settings, EmptyValuesAndTheirResults) {
    int r = -1;
    // A setting with no value is still a success here: the getter writes the terminator and
    // returns 1.
    EXPECT_EQ(Get(xelt_Path_GetFontsDataBaseFile, &r), u"");
    EXPECT_EQ(r, 1);
    EXPECT_EQ(Get(xelt_Directory_GetIRISBinaryDirectory, &r), u"");
    EXPECT_EQ(r, 0) << "no IRIS folder is a failure, with the buffer emptied";
    // One unit is enough for an empty text. The '#' shows that the zero found afterwards came from
    // the getter, even though it returned 0.
    xelt_wchar one[1] = {u'#'};
    EXPECT_EQ(xelt_Directory_GetIRISBinaryDirectory(one, 1), 0);
    EXPECT_EQ(one[0], 0);
    // Even an empty text needs room for its terminator, so capacity 0 fails.
    EXPECT_EQ(xelt_Path_GetFontsDataBaseFile(one, 0), 0);

    // The system's fonts folder until another is set; an empty one clears it.
    EXPECT_EQ(Get(xelt_Directory_GetFontDirectory, &r), u"/usr/share/fonts");
    ASSERT_EQ(xelt_Directory_SetFontDirectory(u""), 1);
    EXPECT_EQ(Get(xelt_Directory_GetFontDirectory, &r), u"");
    EXPECT_EQ(r, 1);
}

TEST_F(Settings, SettersDropOneFinalBackslashAndRefuseNull) {
    struct Row {
        std::u16string in, stored;
    } rows[] = {
        {u"C:\\data\\", u"C:\\data"},
        {u"C:\\data\\\\", u"C:\\data\\"},
        {u"C:/data/", u"C:/data/"},
        {u"C:\\da\\ta", u"C:\\da\\ta"},
        {u"\\", u""},
        {u"/home/u\\", u"/home/u"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Utf8(row.in));
        // The helper is checked directly and then through two setters, so that all three agree on
        // a row. Of two final backslashes one stays; a final slash is not touched.
        EXPECT_EQ(RemoveTrailingBackslash(row.in), row.stored);
        ASSERT_EQ(xelt_Path_SetFontsDataBaseFile(row.in.c_str()), 1);
        EXPECT_EQ(Get(xelt_Path_GetFontsDataBaseFile), row.stored);
        ASSERT_EQ(xelt_Directory_SetIRISBinaryDirectory(row.in.c_str()), 1);
        EXPECT_EQ(Get(xelt_Directory_GetIRISBinaryDirectory), row.stored);
    }
    // A known value goes in first, so the last check can show that a refused null leaves the
    // earlier setting alone.
    ASSERT_EQ(xelt_Directory_SetFontDirectory(u"/kept"), 1);
    for (Setter set :
         {xelt_Directory_SetFontDirectory, xelt_Path_SetFontsDataBaseFile,
          xelt_Directory_SetIRISBinaryDirectory, xelt_Directory_SetTesseractDataDirectory,
          xelt_Directory_SetColorProfileDirectory, xelt_Directory_SetAppDataDirectory,
          xelt_Directory_SetCMapDirectory})
        EXPECT_EQ(set(nullptr), 0);
    EXPECT_EQ(Get(xelt_Directory_GetFontDirectory), u"/kept");
}

TEST_F(Settings, TessdataNamesItsParent) {
    // What the getter falls back to when no tesseract folder is set.
    const std::u16string exeFolder = ExecutableFolder();
    struct Row {
        std::u16string in, got;
    } rows[] = {
        {u"D:\\ocr\\tessdata\\", u"D:\\ocr"},
        {u"D:\\ocr\\tessdata", u"D:\\ocr"},
        {u"/opt/ocr/tessdata", u"/opt/ocr"},
        {u"D:\\ocr\\Tessdata", u"D:\\ocr\\Tessdata"},    // case-sensitive
        {u"D:\\ocr\\tessdata2", u"D:\\ocr\\tessdata2"},  // the whole name
        {u"D:\\ocr\\tessdata\\\\", u"D:\\ocr\\tessdata\\"},
        {u"tessdata", exeFolder},  // its parent is empty: the setting is cleared
        {u"", exeFolder},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Utf8(row.in));
        // The final backslash is dropped before the last name is compared. With two of them,
        // "tessdata\" remains, which is not the bare name, so no parent is taken. The rows share
        // one instance, so the last two also show that an earlier value is really cleared.
        ASSERT_EQ(xelt_Directory_SetTesseractDataDirectory(row.in.c_str()), 1);
        int r = -1;
        EXPECT_EQ(Get(xelt_Directory_GetTesseractDataDirectory, &r), row.got);
        EXPECT_EQ(r, 1);
    }
}

TEST_F(Settings, OcrDataTraceLines) {
    const std::string exe = Utf8(os::ExecutablePath());
    const std::string folder = Utf8(ExecutableFolder());
    {
        // The scope ends the capture before the next one begins, so each list starts empty. This
        // first one needs an instance with no tesseract folder set, as the lines traced then name
        // the executable and the inherited folder.
        TraceCapture trace;
        xelt_wchar small[1];
        // Traced before the buffer is looked at.
        EXPECT_EQ(xelt_Directory_GetTesseractDataDirectory(nullptr, 0), 0);
        EXPECT_EQ(xelt_Directory_GetTesseractDataDirectory(small, 1), 0);
        // Two failing calls with two lines each. The assertion stops the test here if lines are
        // lacking, before they are indexed.
        ASSERT_EQ(trace.lines.size(), 4u);
        EXPECT_EQ(
            trace.lines[0],
            "CXeltGlobals::GetTesseractDataDirectory(). GetExecutablePath() = '" + exe + "'.");
        EXPECT_EQ(
            trace.lines[1],
            "CXeltGlobals::GetTesseractDataDirectory(). m_inheritedTesseractDataDirectory = '" +
                folder + "'.");
        EXPECT_EQ(trace.lines[2], trace.lines[0]);
    }
    {
        TraceCapture trace;
        // The first line expected shows the value with its backslash already dropped, the second
        // the parent that is stored: "/ocr/tessdata\" becomes "/ocr/tessdata", then "/ocr". With a
        // value set, the getter adds a single line.
        ASSERT_EQ(xelt_Directory_SetTesseractDataDirectory(u"/ocr/tessdata\\"), 1);
        EXPECT_EQ(Get(xelt_Directory_GetTesseractDataDirectory), u"/ocr");
        EXPECT_EQ(trace.lines,
                  (std::vector<std::string>{
                      "CXeltGlobals::SetTesseractDataDirectory(). tesseractDataDirectory = "
                      "'/ocr/tessdata'.",
                      "CXeltGlobals::SetTesseractDataDirectory(). m_tesseractDataDirectory = "
                      "'/ocr'.",
                      "CXeltGlobals::GetTesseractDataDirectory(). m_tesseractDataDirectory = "
                      "'/ocr'."}));
    }
    {
        TraceCapture trace;
        // A bare "tessdata" has an empty parent, and the second line then says so in words instead
        // of quoting an empty value.
        ASSERT_EQ(xelt_Directory_SetTesseractDataDirectory(u"tessdata"), 1);
        EXPECT_EQ(trace.lines,
                  (std::vector<std::string>{
                      "CXeltGlobals::SetTesseractDataDirectory(). tesseractDataDirectory = "
                      "'tessdata'.",
                      "CXeltGlobals::SetTesseractDataDirectory(). m_tesseractDataDirectory is "
                      "empty."}));
    }
}

TEST_F(Settings, SupportFolderAndTheResourcesDefaults) {
    // Linked into the test program, the library's own file is the program.
    const std::u16string support = ExecutableFolder();
    int r = -1;
    EXPECT_EQ(Get(xelt_Directory_GetSupportDirectory, &r), support);
    EXPECT_EQ(r, 1);
    // The join uses a backslash on this platform too, so the expected path mixes both separators.
    const std::u16string resources = support + u"\\Resources";
    EXPECT_EQ(Get(xelt_Directory_GetSupportResourcesDirectory, &r), resources);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(Get(xelt_Directory_GetColorProfileDirectory, &r), resources);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(CXeltGlobals::GetInstance()->GetCMapDirectory(), resources + u"\\CMap");
    EXPECT_EQ(CXeltGlobals::GetInstance()->m_defaultColorProfileDirectory, resources);
    EXPECT_EQ(CXeltGlobals::GetInstance()->m_defaultCMapDirectory, resources + u"\\CMap");

    // A set colour-profile folder counts for its getter only.
    ASSERT_EQ(xelt_Directory_SetColorProfileDirectory(u"/profiles\\"), 1);
    EXPECT_EQ(Get(xelt_Directory_GetColorProfileDirectory), u"/profiles");
    EXPECT_EQ(Get(xelt_Directory_GetSupportResourcesDirectory), resources);
    // An empty value brings the default back, unlike the font folder, where an empty value stays
    // empty.
    ASSERT_EQ(xelt_Directory_SetColorProfileDirectory(u""), 1);
    EXPECT_EQ(Get(xelt_Directory_GetColorProfileDirectory), resources);

    // The fit test of the Resources folder is made against the support folder;
    // what then does not fit fails alike.
    EXPECT_EQ(Get(xelt_Directory_GetSupportResourcesDirectory, &r, support.size()), kUntouched);
    EXPECT_EQ(r, 0);
    Get(xelt_Directory_GetSupportResourcesDirectory, &r, resources.size());
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Get(xelt_Directory_GetSupportResourcesDirectory, &r, resources.size() + 1),
              resources);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(xelt_Directory_GetSupportResourcesDirectory(nullptr, 100), 0);
}

TEST_F(Settings, WithoutASupportFolderResourcesLieUnderTheWorkingFolder) {
    xelt_wchar cwd[600];
    ASSERT_EQ(xelt_Directory_GetCurrentDirectory(cwd, 600), 1);
    const std::u16string resources = std::u16string(cwd) + u"\\Resources";
    CXeltGlobals* globals = CXeltGlobals::GetInstance();
    // The instance must exist before the field is changed, because creating it fills in the
    // support folder.
    globals->m_supportDirectory.clear();
    int r = -1;
    EXPECT_EQ(Get(xelt_Directory_GetSupportDirectory, &r), u"");
    EXPECT_EQ(r, 1);
    EXPECT_EQ(Get(xelt_Directory_GetSupportResourcesDirectory, &r), resources);
    EXPECT_EQ(Get(xelt_Directory_GetColorProfileDirectory, &r), resources);
    EXPECT_EQ(r, 1);

    // A support folder of 260 units or more gives no default at all.
    globals->m_supportDirectory = u"/" + std::u16string(259, u's');
    EXPECT_EQ(Get(xelt_Directory_GetColorProfileDirectory, &r), u"");
    EXPECT_EQ(r, 1);
    EXPECT_EQ(globals->GetCMapDirectory(), u"");
    // 259 units pass the length test, but "\Resources" adds 10, and the 269 units of the joined
    // path are too many.
    globals->m_supportDirectory = u"/" + std::u16string(258, u's');
    EXPECT_EQ(Get(xelt_Directory_GetColorProfileDirectory, &r), u"") << "the join does not fit";
}

TEST_F(Settings, InitTakesTheFontsFolderOnceAndOnlyAtCreation) {
    const std::u16string mine = u"/scratch/fonts", none;
    // Must come before the first use of the settings, since the instance asks for the fonts folder
    // when it is created.
    os::testing::SetKnownFolderOverride(os::testing::KnownFolder::kFonts, &mine);
    EXPECT_EQ(Get(xelt_Directory_GetFontDirectory), mine);
    // An empty override means that the system has no fonts folder; a null one, as at the end of
    // the test, removes the override.
    os::testing::SetKnownFolderOverride(os::testing::KnownFolder::kFonts, &none);
    CXeltGlobals::GetInstance()->Init();
    EXPECT_TRUE(CXeltGlobals::GetInstance()->m_initDone);
    EXPECT_EQ(Get(xelt_Directory_GetFontDirectory), mine) << "Init runs once";
    // A new instance asks again and now finds no folder. The override outlasts the reset, which is
    // why the test has to remove it itself.
    ResetXeltGlobalsForTesting();
    int r = -1;
    EXPECT_EQ(Get(xelt_Directory_GetFontDirectory, &r), u"") << "no fonts folder: empty";
    EXPECT_EQ(r, 1);
    os::testing::SetKnownFolderOverride(os::testing::KnownFolder::kFonts, nullptr);
}

// Out of memory, a setter or getter reports 0; no exception reaches the host.
TEST_F(Settings, NoExceptionLeavesAFunctionWhenMemoryRunsOut) {
#if defined(XELT_TEST_ASAN) || defined(XELT_TEST_TSAN)
    GTEST_SKIP() << "the sanitizer's allocator does not fail softly";
#else
    // The address space limit is set in a child process, so it ends with the child. The exit code
    // tells which step failed.
    int rc = xelt_test::RunInChild([] {
        const std::u16string huge(std::size_t{16} << 20, u'x');  // 32 MB
        // Both values are stored while memory is still plentiful; the steps after the cap build on
        // them.
        if (xelt_Directory_SetColorProfileDirectory(huge.c_str()) != 1) return 1;
        if (xelt_Directory_SetFontDirectory(u"/kept") != 1) return 2;
        // Room for little more than what is already mapped.
        if (!xelt_test::CapAddressSpace(std::size_t{16} << 20)) return 3;
        try {
            if (xelt_Directory_SetFontDirectory(huge.c_str()) != 0) return 4;
            if (xelt_Directory_SetTesseractDataDirectory(huge.c_str()) != 0) return 5;
            xelt_wchar buffer[600];
            if (xelt_Directory_GetColorProfileDirectory(buffer, 600) != 0) return 6;
            // The failed setter must have left the earlier font folder whole, and a short value
            // can still be read under the cap.
            if (xelt_Directory_GetFontDirectory(buffer, 600) != 1) return 7;
            if (std::u16string(buffer) != u"/kept") return 8;
        } catch (...) {
            return 9;
        }
        return 0;
    });
    EXPECT_EQ(rc, 0);
#endif
}

TEST_F(Settings, ScannedPageDetectionIsOffUntilSet) {
    // Starts as true, so the false seen next must have been written by the getter.
    bool value = true;
    EXPECT_EQ(xelt_GetScannedPageDetection(&value), 1);
    EXPECT_FALSE(value);
    EXPECT_EQ(xelt_SetScannedPageDetection(true), 1);
    EXPECT_EQ(xelt_GetScannedPageDetection(&value), 1);
    EXPECT_TRUE(value);
    EXPECT_EQ(xelt_GetScannedPageDetection(nullptr), 0);
    EXPECT_EQ(xelt_SetScannedPageDetection(false), 1);
    EXPECT_EQ(xelt_GetScannedPageDetection(&value), 1);
    EXPECT_FALSE(value);
}

TEST_F(Settings, ConcurrentFirstUseMakesOneInstanceAndDefaultsStayWhole) {
    // The race exists just at the first use, so each round drops the instance and runs it anew.
    for (int round = 0; round < 20; ++round) {
        ResetXeltGlobalsForTesting();
        constexpr int kThreads = 8;
        // Each thread writes its own element, and the elements are read after the joins, so the
        // vectors need no lock.
        std::vector<CXeltGlobals*> seen(kThreads);
        std::vector<std::u16string> profiles(kThreads);
        std::vector<std::thread> threads;
        std::atomic<int> ready{0};
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                ready.fetch_add(1);
                // Threads spin here until all eight have arrived, which makes their first calls
                // overlap as closely as possible.
                while (ready.load() < kThreads) {
                }
                seen[i] = CXeltGlobals::GetInstance();
                profiles[i] = seen[i]->GetColorProfileDirectory();
            });
        for (auto& t : threads) t.join();
        for (int i = 0; i < kThreads; ++i) {
            EXPECT_EQ(seen[i], seen[0]);
            // The default is worked out on several threads at once; none of them may get an empty
            // or partly built path.
            EXPECT_EQ(profiles[i], ExecutableFolder() + u"\\Resources");
        }
        EXPECT_EQ(CXeltGlobals::GetInstance(), seen[0]);
    }
}

}  // namespace
