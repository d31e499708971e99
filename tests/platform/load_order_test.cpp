// The load and unload sequence of the library's process-wide objects, seen from a child process.
#include <gtest/gtest.h>
#include <unistd.h>

#include "os/test_seams.h"
#include "platform/library.h"
#include "platform/load_order.h"
#include "platform/tracer.h"
#include "support/child.h"
#include "xelt/translation.h"

namespace {

// A stand-in at the step whose object another part of the library owns (the
// language-tag tables, the translation manager's holder and the settings
// object mark their steps themselves). The one at the cleaner's step
// traces from its destructor, as the cleaner's last clean-up does: that runs
// after the tracer is closed and must write nothing.
template <char Made, char Destroyed>
struct Probe {
    Probe() { os::testing::RecordLoadStep(Made); }
    ~Probe() {
        if (Made == 'd') g_tracer.Trace(4, u"traced after close");
        os::testing::RecordLoadStep(Destroyed);
    }
};
XELT_LOAD_STEP(kLoadStepCleaner) Probe<'d', 'D'> g_probeD;

// The process-wide translation manager goes with its holder at step 3b.
struct Manager : CTorvidTranslation {
    ~Manager() override { os::testing::RecordLoadStep('M'); }
};

struct LocalStatic {
    ~LocalStatic() {
        g_tracer.Trace(4, u"traced before close");
        os::testing::RecordLoadStep('L');
    }
};

TEST(LoadOrder, HookFirstThenStepsThenReverseAndHookLast) {
    EXPECT_EQ(os::testing::LoadSteps(), "Habcdef");
    EXPECT_NE(GetLibraryModuleHandle(), nullptr);
    ASSERT_NE(g_tracer.m_block, nullptr);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string out;
    int rc = xelt_test::RunInChild(
        [&] {
            close(fds[0]);
            os::testing::SetLoadStepFd(fds[1]);
            static LocalStatic made;  // made on first use, after load
            (void)made;
            CTorvidTranslation::SetTranslation(new Manager);
            g_tracer.m_block->m_outputMode = TracerOutputConsole;
            g_tracer.m_block->m_level = 4;
            return 0;
        },
        &out);
    close(fds[1]);
    char buf[64];
    ssize_t n = read(fds[0], buf, sizeof buf);
    close(fds[0]);
    EXPECT_EQ(rc, 0);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "HabcdefLFEDCMBAh");
    EXPECT_NE(out.find("traced before close"), std::string::npos) << out;
    EXPECT_EQ(out.find("traced after close"), std::string::npos) << out;
}

}  // namespace
