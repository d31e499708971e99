// Debugger output (syslog), the console and message boxes (a line on stderr) on POSIX, or the test
// sinks.
#include "os/ui.h"

#include <syslog.h>

#include <cstdio>
#include <string>

#include "os/utf8.h"

#ifdef XELT_TESTING
#include <mutex>

#include "os/test_seams.h"
#endif

namespace os {

#ifdef XELT_TESTING
namespace {
std::mutex g_sinkMutex;
testing::DebugSink g_sink;
testing::MessageBoxSink g_boxSink;
}  // namespace

void testing::SetMessageBoxSink(MessageBoxSink sink) {
    std::lock_guard lock(g_sinkMutex);
    g_boxSink = std::move(sink);
}

void testing::SetDebugSink(DebugSink sink) {
    std::lock_guard lock(g_sinkMutex);
    g_sink = std::move(sink);
}
#endif

void DebugOutput(std::string_view bytes) {
#ifdef XELT_TESTING
    {
        std::lock_guard lock(g_sinkMutex);
        if (g_sink) {
            g_sink(std::string(bytes));
            return;
        }
    }
#endif
    if (bytes.find_first_not_of("\r\n") == std::string_view::npos) return;
    // The text is an argument, never the format. openlog belongs to the host.
    syslog(LOG_USER | LOG_DEBUG, "%.*s", static_cast<int>(bytes.size()), bytes.data());
}

}  // namespace os

namespace os {

void WriteConsole(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

}  // namespace os

namespace os {

int MessageBox(std::u16string_view text, std::u16string_view caption,
               [[maybe_unused]] unsigned flags) {
#ifdef XELT_TESTING
    {
        std::lock_guard lock(g_sinkMutex);
        if (g_boxSink) {
            g_boxSink(std::u16string(text), std::u16string(caption), flags);
            return 1;
        }
    }
#endif
    std::string line = utf::ToSystemUtf8(caption);
    line += ": ";
    line += utf::ToSystemUtf8(text);
    line += '\n';
    // One call, so that boxes of several threads stay whole lines.
    std::fwrite(line.data(), 1, line.size(), stderr);
    return 1;
}

}  // namespace os
