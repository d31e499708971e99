// Test seams of the OS layer: overrides and replaceable sinks, built only into the test build.
#pragma once

#ifndef XELT_TESTING
#error "the test seams exist only in the test build"
#endif

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace os::testing {

// Replaces the ANSI code page that os::AnsiCodePage() reports; 0 restores the system's.
void SetAnsiCodePageOverride(std::uint32_t codePage);

// Replaces the debugger output; the sink receives each text's bytes (wide text
// as UTF-8). An empty function restores syslog.
using DebugSink = std::function<void(const std::string& bytes)>;
void SetDebugSink(DebugSink sink);

// Replaces the message box; the sink receives text, caption and flags. An
// empty function restores the line on stderr.
using MessageBoxSink =
    std::function<void(const std::u16string& text, const std::u16string& caption, unsigned flags)>;
void SetMessageBoxSink(MessageBoxSink sink);

// Replaces the path os::ExecutablePath() reports (the host executable's);
// empty restores the real one.
void SetExecutablePathOverride(const std::u16string& path);

// Load and unload steps, recorded as they happen, for the load-order tests:
// 'H' the start-up hook, 'a'..'f' the construction of steps 3a..3f, 'A'..'F'
// their destruction, 'L' a function-local static's destruction, 'h' the last
// call. When an fd is set, the last call writes the whole record to it.
void RecordLoadStep(char step);
std::string LoadSteps();
void SetLoadStepFd(int fd);

// Replaces the text measurer of path compaction (one pixel per unit); an
// empty function restores it.
using TextMeasurer = std::function<unsigned(void* deviceContext, std::u16string_view text)>;
void SetTextMeasurer(TextMeasurer measurer);

}  // namespace os::testing
