// Test seams of the OS layer: overrides and replaceable sinks, built only into the test build.
#pragma once

#ifndef XELT_TESTING
#error "the test seams exist only in the test build"
#endif

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace os::testing {

// Replaces the ANSI code page that os::AnsiCodePage() reports; 0 restores the system's.
void SetAnsiCodePageOverride(std::uint32_t codePage);

// Replaces the user's locale setting that the locale service reads from LC_ALL,
// LC_MESSAGES and LANG ("de_DE.UTF-8"): it then gives the ISO names and, unless
// overridden below, the LCID. Null restores the environment.
void SetUserLocaleOverride(const char* name);
// Replaces the user's default LCID (0 included); nullopt restores the locale's.
void SetUserDefaultLcidOverride(std::optional<std::uint32_t> lcid);
// Replaces the locale name given for an LCID; an empty function restores the table's.
using LcidLocaleNameFn = std::function<std::u16string(std::uint32_t lcid)>;
void SetLcidLocaleNameOverride(LcidLocaleNameFn fn);

// Replaces the debugger output; the sink receives each text's bytes (wide text
// as UTF-8). An empty function restores syslog.
using DebugSink = std::function<void(const std::string& bytes)>;
void SetDebugSink(DebugSink sink);

// Receives every option of the web call as it is set (see test_faults.h). An
// empty function stops the reports.
using HttpOptionSink = std::function<void(long option, const char* text)>;
void SetHttpOptionSink(HttpOptionSink sink);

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

// Replaces what a known folder reports (os/known_folders.h): the text is
// handed out as it stands, an empty one standing for a folder the system
// cannot give. Null restores the system's folder.
enum class KnownFolder { kFonts, kLocalAppData, kCommonAppData };
void SetKnownFolderOverride(KnownFolder which, const std::u16string* folder);

// Runs hook in every opener of shared memory between its shm_open and its
// flock, so a test can act in that gap. An empty function removes it.
void SetSharedOpenPause(std::function<void()> hook);

// Replaces the path of the library's own file as the module service reports it
// (and so the support folder of a settings object made afterwards); null
// restores the real one.
void SetLibraryPathOverride(const std::u16string* path);

}  // namespace os::testing
