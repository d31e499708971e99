// The configuration loader: the file's location, its line syntax and the one-time load under a
// mutex.
#include "platform/configuration.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "os/fs.h"
#include "os/test_faults.h"
#include "platform/tracer.h"
#include "platform/wide_string.h"

#ifndef XELT_CONFIGURATION_FALLBACK
#define XELT_CONFIGURATION_FALLBACK "/etc/TorvidDocuments/configuration.txt"
#endif

constinit std::atomic<bool> g_configurationLoaded{false};
constinit std::atomic<unsigned int> g_numberOfCPUCores{0};
constinit std::atomic<unsigned int> g_physicalAvailableMB{0};
constinit std::atomic<unsigned int> g_vantoOptions{0};

namespace {

constexpr char16_t kFileName[] = u"configuration.txt";
constexpr int kTraceLevel = 4;

#ifdef XELT_TESTING
std::mutex g_fallbackMutex;
std::u16string g_fallbackOverride;
#endif

std::u16string FallbackPath() {
#ifdef XELT_TESTING
    std::lock_guard lock(g_fallbackMutex);
    if (!g_fallbackOverride.empty()) return g_fallbackOverride;
#endif
    return os::FromNative(XELT_CONFIGURATION_FALLBACK);
}

// Sets a value from the file when it has the key with a value other than 0.
void Apply(const std::map<std::u16string, std::int32_t>& values, const char16_t* key,
           std::atomic<unsigned int>& target) {
    const auto found = values.find(key);
    if (found != values.end() && found->second != 0)
        target.store(static_cast<unsigned int>(found->second));  // -1 => 4294967295
}

}  // namespace

void ReadConfigurationFile(const std::u16string& path) {
    using namespace wide_string;
    std::vector<std::u16string> lines;
    if (os::testing::FaultActive(os::testing::Fault::kOpenConfiguration)) return;
    if (!ReadAllLines(path, lines)) return;
    g_tracer.TraceF(kTraceLevel, u"LoadConfiguration: '%ls'", path.c_str());
    std::map<std::u16string, std::int32_t> values;
    for (std::u16string& line : lines) {
        TrimInPlace(line);
        if (line.empty()) continue;
        // Only the line's first "/" can start a comment.
        const int slash = FindFirstOf(line, {u'/'});
        if (slash != -1 && static_cast<std::size_t>(slash) + 1 < line.size() &&
            line[static_cast<std::size_t>(slash) + 1] == u'/') {
            line.resize(static_cast<std::size_t>(slash));
            TrimInPlace(line);
        }
        const std::vector<std::u16string> pieces =
            Split(ReplaceChar(line, u' ', u'\t'), u'\t', true);
        if (pieces.size() < 2) continue;
        int value = 0;
        if (!TryParseInteger(pieces[1], &value)) {
            g_tracer.TraceF(kTraceLevel, u"\t%ls\t= ?", pieces[0].c_str());
            continue;
        }
        values[pieces[0]] = value;
        g_tracer.TraceF(kTraceLevel, u"\t%ls\t= %ld", pieces[0].c_str(),
                        static_cast<std::int32_t>(value));
    }
    Apply(values, u"Cores", g_numberOfCPUCores);
    Apply(values, u"MBMax", g_physicalAvailableMB);
    Apply(values, u"VantoOptions", g_vantoOptions);
}

void LoadConfiguration() {
    using namespace wide_string;
    if (g_configurationLoaded.load()) return;  // queries after the first take no lock
    static std::mutex loadMutex;
    std::lock_guard lock(loadMutex);
    if (g_configurationLoaded.load()) return;  // another thread loaded meanwhile
    // A file that cannot be read for want of memory is one that cannot be
    // read: nothing loaded, and no exception reaches the query's caller.
    try {
        std::u16string path;
        const bool beside = GetExecutablePath(path) && GetDirectoryName(path, path) &&
                            CombinePath(path, kFileName, path) && FileExists(path);
        if (!beside) path = FallbackPath();
        if (beside || FileExists(path)) ReadConfigurationFile(path);
    } catch (...) {
    }
    g_configurationLoaded.store(true);
}

#ifdef XELT_TESTING
void testing::SetConfigurationFallbackPath(const std::u16string& path) {
    std::lock_guard lock(g_fallbackMutex);
    g_fallbackOverride = path;
}

void testing::ResetConfiguration() {
    g_configurationLoaded.store(false);
    g_numberOfCPUCores.store(0);
    g_physicalAvailableMB.store(0);
    g_vantoOptions.store(0);
}
#endif
