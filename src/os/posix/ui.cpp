// Debugger output on POSIX: syslog, or the test sink.
#include "os/ui.h"

#include <syslog.h>

#include <string>

#ifdef XELT_TESTING
#include <mutex>

#include "os/test_seams.h"
#endif

namespace os {

#ifdef XELT_TESTING
namespace {
std::mutex g_sinkMutex;
testing::DebugSink g_sink;
}  // namespace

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

#include <cstdio>

namespace os {

void WriteConsole(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

}  // namespace os
