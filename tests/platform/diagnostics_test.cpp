// Alerts and assertions: the box through the OS layer's sink, its text, and the trace line after
// it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <vector>

#include "os/fs.h"
#include "os/test_seams.h"
#include "platform/tracer.h"
#include "support/child.h"
#include "support/low_memory.h"
#include "xelt/diagnostics.h"
#include "xelt/xelt.h"

namespace {

// Boxes and debugger trace lines in the order they happen.
class DiagnosticsTest : public ::testing::Test {
  protected:
    // The tracer is switched to a block owned by the fixture, and its former block is kept for the
    // destructor. Level 4 lets the assertion's trace line through; at 3 it is held back, which one
    // test relies on.
    DiagnosticsTest() : m_saved(g_tracer.m_block) {
        m_block.m_level = 4;
        m_block.m_outputMode = TracerOutputDebugger;
        g_tracer.m_block = &m_block;
        os::testing::SetMessageBoxSink(
            [this](const std::u16string& text, const std::u16string& caption, unsigned flags) {
                m_events.push_back("box " + std::to_string(flags) + " " + os::ToNative(caption) +
                                   ": " + os::ToNative(text));
            });
        // A line break arrives as a write of its own and is dropped, so one trace line makes one
        // event. The time stamp at its start is cut off because it differs from run to run.
        os::testing::SetDebugSink([this](const std::string& bytes) {
            if (bytes != "\n")
                m_events.push_back(
                    "trace " + std::regex_replace(bytes, std::regex(R"(^\[[-0-9T:]+\]: \t)"), ""));
        });
    }
    // Both sinks hold this, and the tracer points at a member, so they must be reset before the
    // fixture is gone. The conversion path is kept outside the fixture too, and if left set it
    // would add a "converting" part to later assertions.
    ~DiagnosticsTest() override {
        os::testing::SetMessageBoxSink(nullptr);
        os::testing::SetDebugSink(nullptr);
        g_tracer.m_block = m_saved;
        xelt_SetCurrentConversionPath(u"");
    }

    STracerMemBlock m_block{};
    STracerMemBlock* m_saved;
    std::vector<std::string> m_events;
};

TEST_F(DiagnosticsTest, AssertionBoxThenTraceLine) {
    // Only what follows the last slash or backslash of a path is shown, so a path ending in one
    // gives ''. The "converting" part depends on whether a path is set, not on its name: "docs\"
    // still adds it, with ''. Null texts count as empty.
    struct Row {
        const char16_t* expression;
        const char16_t* file;
        int line;
        const char16_t* conversionPath;
        std::string text;
    } rows[] = {
        {u"n > 0", u"C:\\src\\reader", 120, u"", "n > 0 in 'reader' at line 120"},
        {u"n > 0", u"C:\\src\\reader", 120, u"C:\\docs\\input.pdf",
         "n > 0 in 'reader' at line 120 converting 'input.pdf'"},
        {u"p", u"/home/u/src/x.cpp", -1, u"/data/in/a b.pdf",
         "p in 'x.cpp' at line -1 converting 'a b.pdf'"},
        {u"p", u"C:\\src\\", 7, u"", "p in '' at line 7"},
        {u"p", u"", 0, u"", "p in '' at line 0"},
        {nullptr, nullptr, 2147483647, u"docs\\", " in '' at line 2147483647 converting ''"},
        {u"caf\u00E9", u"f", -2147483647 - 1, u"", "caf\xC3\xA9 in 'f' at line -2147483648"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        m_events.clear();
        xelt_SetCurrentConversionPath(row.conversionPath);
        EXPECT_EQ(xelt_Assert(row.expression, row.file, row.line), 0);
        // This has to be an ASSERT, since the next lines index both events and must not run if one
        // is missing.
        ASSERT_EQ(m_events.size(), 2u);
        EXPECT_EQ(m_events[0], "box 16 Torvid Release Assertion: " + row.text);
        EXPECT_EQ(m_events[1], "trace RELEASE ASSERT: " + row.text);
    }
}

TEST_F(DiagnosticsTest, TheBoxIsShownWhateverTheTracerAdmits) {
    // One level below the fixture's 4, the trace line disappears while the box stays, so the list
    // holds a single event.
    m_block.m_level = 3;
    EXPECT_EQ(xelt_Assert(u"x", u"f", 1), 0);
    EXPECT_EQ(m_events,
              std::vector<std::string>{"box 16 Torvid Release Assertion: x in 'f' at line 1"});
}

TEST_F(DiagnosticsTest, AlertShowsAnErrorBoxAndReturns0) {
    EXPECT_EQ(xelt_Alert(u"Disk full", u"Converter"), 0);
    EXPECT_EQ(xelt_Alert(nullptr, nullptr), 0);
    EXPECT_EQ(m_events, (std::vector<std::string>{"box 16 Converter: Disk full", "box 16 : "}));
}

TEST_F(DiagnosticsTest, ConversionPathBuffer) {
    // The buffer starts with a known word, so a refused call can be seen to have written nothing.
    char16_t buf[16] = u"untouched";
    EXPECT_EQ(xelt_GetCurrentConversionPath(16, buf), 0);        // none set
    EXPECT_EQ(xelt_SetCurrentConversionPath(u"C:\\in.pdf"), 0);  // 9 units
    // The 9 units need a tenth for the closing 0, so a capacity of 9 is refused and 10 is enough.
    EXPECT_EQ(xelt_GetCurrentConversionPath(9, buf), 0);
    EXPECT_EQ(std::u16string(buf), u"untouched");
    EXPECT_EQ(xelt_GetCurrentConversionPath(10, nullptr), 0);
    EXPECT_EQ(xelt_GetCurrentConversionPath(10, buf), 1);
    EXPECT_EQ(std::u16string(buf), u"C:\\in.pdf");
    EXPECT_EQ(xelt_SetCurrentConversionPath(nullptr), 0);  // clears it, as an empty text does
    EXPECT_EQ(xelt_GetCurrentConversionPath(16, buf), 0);
    xelt_SetCurrentConversionPath(u"x");
    EXPECT_EQ(xelt_SetCurrentConversionPath(u""), 0);
    EXPECT_EQ(xelt_GetCurrentConversionPath(16, buf), 0);
    xelt_Assert(u"e", u"f", 1);
    EXPECT_EQ(m_events[0], "box 16 Torvid Release Assertion: e in 'f' at line 1");
}

// Out of memory the calls still return 0 and no exception reaches the host; a
// path that cannot be copied leaves no path, not the previous document's.
TEST_F(DiagnosticsTest, NoExceptionLeavesACallWhenMemoryRunsOut) {
    if (!xelt_test::CanExhaustMemory()) GTEST_SKIP() << "the sanitizer's allocator fails hard";
    // A first path is set while memory is still available. If the failed call below kept it, the
    // final query would return 1 and the child would give 4.
    xelt_SetCurrentConversionPath(u"C:\\docs\\the-first-document.pdf");
    // Longer than any room the path has held, so that setting it must allocate.
    const std::u16string second = u"C:\\docs\\" + std::u16string(300, u'x') + u".pdf";
    const int rc = xelt_test::RunWithMemoryExhausted([&second] {
        if (xelt_Alert(u"The disk is full, nothing was saved", u"Converter") != 0) return 1;
        if (xelt_Assert(u"pages.size() > index", u"C:\\src\\reader.cpp", 120) != 0) return 2;
        if (xelt_SetCurrentConversionPath(second.c_str()) != 0) return 3;
        // The second path has 312 units and would fit in 400, so a result of 0 means that no path
        // is set, not that the buffer was too small.
        char16_t buffer[400];
        return xelt_GetCurrentConversionPath(400, buffer) == 0 ? 0 : 4;
    });
    EXPECT_EQ(rc, 0) << "99: an exception left a call";
}

// Debugger output through the system's own sink: a text whose conversion
// cannot be allocated is dropped, and no exception reaches the host.
TEST(DebuggerOutput, NoExceptionLeavesItWhenMemoryRunsOut) {
    if (!xelt_test::CanExhaustMemory()) GTEST_SKIP() << "the sanitizer's allocator fails hard";
    // Each é takes two bytes in UTF-8, so the converted text would need 8000 bytes, which cannot
    // be had once memory is used up.
    const std::u16string text(4000, u'\u00E9');
    const int rc = xelt_test::RunWithMemoryExhausted([&text] {
        xelt_OutputDebugStringW(text.c_str());
        xelt_OutputDebugStringA("x");
        return 0;
    });
    EXPECT_EQ(rc, 0) << "99: an exception left a call";
}

TEST(MessageBox, WithoutADesktopItIsALineOnStandardError) {
    std::string out;
    // Standard error is redirected in a child, so the test program's own output is not disturbed
    // and the lines come back in out.
    const int rc = xelt_test::RunInChild(
        [] {
            dup2(1, 2);  // stderr into the captured output
            xelt_Alert(u"Disk full \u00E9", u"Converter");
            STracerMemBlock* saved = g_tracer.m_block;
            g_tracer.m_block = nullptr;  // no trace line in the output
            xelt_Assert(u"n > 0", u"C:\\src\\reader", 120);
            g_tracer.m_block = saved;
            return 0;
        },
        &out);
    EXPECT_EQ(rc, 0);
    // Each box becomes one line, made of the caption, a colon and the text in UTF-8. The assertion
    // has no "converting" part because no path is set.
    EXPECT_EQ(out,
              "Converter: Disk full \xC3\xA9\n"
              "Torvid Release Assertion: n > 0 in 'reader' at line 120\n");
}

}  // namespace
