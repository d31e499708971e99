// The load and unload sequence of the library's process-wide objects, seen from a child process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/test_seams.h"
#include "platform/library.h"
#include "platform/load_order.h"
#include "platform/tracer.h"
#include "support/child.h"
#include "support/temp_support.h"
#include "xelt/temp_file_manager.h"
#include "xelt/translation.h"

namespace {

// Every step holds the library's own object, each marking its step. The
// process-wide translation manager goes with its holder at step 3b.
struct Manager : CTorvidTranslation {
    ~Manager() override { os::testing::RecordLoadStep('M'); }
};

struct LocalStatic {
    ~LocalStatic() {
        g_tracer.Trace(4, u"traced before close");
        os::testing::RecordLoadStep('L');
    }
};

// The cleaner's step holds the real holder: its last clean-up, at unload,
// runs after the tracer is closed, so it cleans but writes nothing.
TEST(LoadOrder, HookFirstThenStepsThenReverseAndHookLast) {
    EXPECT_EQ(os::testing::LoadSteps(), "Habcdef");
    EXPECT_NE(GetLibraryModuleHandle(), nullptr);
    ASSERT_NE(g_tracer.m_block, nullptr);

    xelt_test::ScopedTempDir temp;
    const std::string prefixFolder = temp.path() + "/TorvidDocuments";
    // A marked folder that cannot be deleted: each clean-up traces it.
    const std::string stuck = prefixFolder + "/pid_1~";
    xelt_test::MakeFolder(stuck);
    xelt_test::WriteFile(stuck + "/kept", "x");
    chmod((stuck + "/kept").c_str(), 0444);
    const std::string dead = prefixFolder + "/pid_" + std::to_string(xelt_test::DeadPid());

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string out;
    int rc = xelt_test::RunInChild(
        [&] {
            close(fds[0]);
            os::testing::SetLoadStepFd(fds[1]);
            setenv("TMPDIR", temp.path().c_str(), 1);
            static LocalStatic made;  // made on first use, after load
            (void)made;
            CTorvidTranslation::SetTranslation(new Manager);
            g_tracer.m_block.load()->m_outputMode = TracerOutputConsole;
            g_tracer.m_block.load()->m_level = 4;
            torvid::pal::TorvidTempFileManager manager;  // fills the holder and cleans
            xelt_test::MakeFolder(dead);                 // left for the last clean-up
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
    EXPECT_FALSE(xelt_test::Exists(dead));
    EXPECT_EQ(xelt_test::CountOf(out, "TorvidTempFileManager::CleanUp failed to delete directory"),
              1)
        << out;
}

}  // namespace
