// A fixture for the temporary-folder tests: a child with its own TMPDIR whose trace lines are read
// back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "platform/cleaner.h"
#include "platform/tracer.h"
#include "support/child.h"
#include "support/temp_support.h"
#include "xelt/temp_file_manager.h"
#include "xelt/xelt.h"

namespace xelt_test {

class TempFolderTest : public ::testing::Test {
  protected:
    // Runs checks in a fresh child: TMPDIR is T(), and the library's level-4
    // trace lines go to a log that TakeTrace() reads. A failed check fails the test.
    void InChild(const std::function<void()>& checks) {
        InChildUnlessRetried([&] {
            checks();
            return true;
        });
    }
    // As InChild; false when the checks answered false, asking to be run again.
    bool InChildUnlessRetried(const std::function<bool()>& checks) {
        constexpr int kRetry = 77;
        std::string out;
        const int rc = RunInChild(
            [&] {
                setenv("TMPDIR", T().c_str(), 1);
                STracerMemBlock* block = g_tracer.m_block;
                if (!block) return 2;
                const std::u16string log = U16(LogPath());
                std::fill(std::begin(block->m_logFile), std::end(block->m_logFile), u'\0');
                std::copy(log.begin(), log.end(), block->m_logFile);
                block->m_outputMode = TracerOutputFile;
                block->m_level = 4;
                if (!checks()) return kRetry;
                return ::testing::Test::HasFailure() ? 1 : 0;
            },
            &out);
        if (rc == kRetry) return false;
        EXPECT_EQ(rc, 0) << out;
        return true;
    }

    // The messages traced since the last call, without their time stamps, LF line breaks.
    std::vector<std::string> TakeTrace() {
        std::string bytes = ReadFile(LogPath());
        if (truncate(LogPath().c_str(), 0) != 0) bytes.clear();
        static const std::regex stamp(R"(\r\n\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d:\d{3}\]: \t)");
        std::vector<std::string> messages(
            std::sregex_token_iterator(bytes.begin(), bytes.end(), stamp, -1),
            std::sregex_token_iterator());
        // The log starts with a line break and a stamp: nothing comes before the first.
        if (!messages.empty() && messages.front().empty()) messages.erase(messages.begin());
        for (std::string& message : messages)
            for (std::size_t at; (at = message.find("\r\n")) != std::string::npos;)
                message.replace(at, 2, "\n");
        return messages;
    }

    // The system's temporary folder of the child, and a folder beside it for everything else.
    const std::string& T() const { return m_temp.path(); }
    const std::string& Work() const { return m_work.path(); }
    std::string LogPath() const { return m_work.path() + "/trace.log"; }
    std::string DefaultPrefixFolder() const { return T() + "/TorvidDocuments"; }
    static std::string OwnPidFolderName() { return "pid_" + std::to_string(getpid()); }

  private:
    ScopedTempDir m_temp;
    ScopedTempDir m_work;
};

}  // namespace xelt_test
