// System information: processes, modules, threads, clocks, cores and workers, memory and the
// options word.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "os/format.h"
#include "os/process.h"
#include "platform/configuration.h"
#include "platform/no_throw.h"
#include "platform/system_info.h"
#include "xelt/system.h"

namespace {

// At 8 bytes a handle, 8096 / 8 = 1012. A longer module list gives no dump at all, not a cut one.
constexpr std::size_t kMaxModules = 1012;  // 8096 bytes of module handles
// Room for the address and its two tabs only; the file name is appended to the growing string, so
// its length doesn't matter here.
constexpr std::size_t kModuleLineCapacity = 64;
// Counts the terminator, so at most 259 units of a path are used.
constexpr std::size_t kModulePathCapacity = 260;
// Exactly 1 / 1048576, a power of two, so 3145728 bytes give 3.0 without rounding.
constexpr double kBytesToMiB = 9.5367431640625e-7;

double ToMiB(std::uint64_t bytes) { return static_cast<double>(bytes) * kBytesToMiB; }

// The file-name part as the shell's file-name function finds it: after the last \, / or :.
std::u16string_view FileNamePart(std::u16string_view path) {
    // C:\a\b.dll gives b.dll, a path with no separator comes back whole, and one that ends in a
    // separator gives an empty name.
    const std::size_t at = path.find_last_of(u"\\/:");
    return at == std::u16string_view::npos ? path : path.substr(at + 1);
}

}  // namespace

// One core is left free from 4 cores and two from 8, so 7 and 8 cores both give 6 workers. The
// small counts return first, which keeps the unsigned subtractions from wrapping and the result at
// 1 or more.
unsigned int WorkersForCores(unsigned int cores) {
    if (cores == 0) return 1;
    if (cores < 4) return cores;
    if (cores < 8) return cores - 1;
    return cores - 2;
}

extern "C" {

// An id above 2147483647 comes out negative; casting back to a 32-bit unsigned type, as the
// temporary-file manager does, restores it.
XELT_API int xelt_Process_GetProcessId(void) { return static_cast<int>(os::ProcessId()); }

XELT_API bool xelt_Process_IsProcessExists(unsigned int processId) {
    return os::ProcessExists(processId);
}

// The text has one line for each module, in rising order of base address. The caller owns the
// returned array, which comes from new[] and must be released to match. Null means no modules,
// more than kMaxModules or no memory for the copy.
XELT_API xelt_wchar* xelt_Process_DumpModulesBaseAddress(void) {
    return NoThrow<xelt_wchar*>(nullptr, []() -> xelt_wchar* {
        std::vector<os::LoadedModule> modules = os::LoadedModules();
        if (modules.empty() || modules.size() > kMaxModules) return nullptr;
        std::sort(
            modules.begin(), modules.end(),
            [](const os::LoadedModule& a, const os::LoadedModule& b) { return a.base < b.base; });
        std::u16string text;
        for (const os::LoadedModule& module : modules) {
            char16_t line[kModuleLineCapacity];
            os::FormatW(line, kModuleLineCapacity, u"%p\t\t", reinterpret_cast<void*>(module.base));
            text += line;
            // The module's path arrives in 260 units, cut when longer.
            const std::u16string_view path =
                std::u16string_view(module.path)
                    .substr(0, std::min(module.path.size(), kModulePathCapacity - 1));
            text += FileNamePart(path);
            text += u'\n';
        }
        // The extra unit is the terminator, which c_str() supplies and the copy below includes.
        // The copy is needed because the string dies with this call.
        auto* copy = new (std::nothrow) xelt_wchar[text.size() + 1];
        if (!copy) return nullptr;
        std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(xelt_wchar));
        return copy;
    });
}

XELT_API unsigned int xelt_GetCurrentThreadId(void) { return os::ThreadId(); }

// The count is 32 bits wide and wraps, so take differences in unsigned arithmetic: from 0xFFFFFFF0
// to 0x10 is 32.
XELT_API unsigned int xelt_GetTickCount(void) { return os::TickCount(); }

// The result is the raw counter, to be passed as the start of a later call; *start itself is never
// changed. With a null start, elapsed isn't written. Elapsed time is in milliseconds: 25000 ticks
// at 10000000 a second give 2.5.
XELT_API long long xelt_GetHiResTickCount(long long* start, double* elapsed) {
    const long long now = os::HighResolutionCounter();
    if (!start) return now;
    // Asked once; threads that fill it at the same time store the same value.
    static std::atomic<long long> frequency{0};
    // Zero stands for not asked yet. Relaxed order is enough, as no other data depends on this
    // value being seen.
    long long ticksPerSecond = frequency.load(std::memory_order_relaxed);
    if (ticksPerSecond == 0) {
        ticksPerSecond = os::HighResolutionFrequency();
        frequency.store(ticksPerSecond, std::memory_order_relaxed);
    }
    // The difference wraps, as a 64-bit register does: a start far off (or
    // garbage) gives a strange figure, never undefined behaviour.
    const auto ticks = static_cast<long long>(static_cast<unsigned long long>(now) -
                                              static_cast<unsigned long long>(*start));
    if (elapsed)
        *elapsed = static_cast<double>(ticks) * 1000.0 / static_cast<double>(ticksPerSecond);
    return now;
}

XELT_API unsigned int xelt_GetNumberOfCPUCores(void) {
    if (const unsigned int set = g_numberOfCPUCores.load()) return set;
    const unsigned int n = std::thread::hardware_concurrency();
    // Stored before the configuration is loaded, so that the detected number stands unless the
    // configuration replaces it. The standard library may report 0 when it can't tell; the next
    // call then detects again.
    g_numberOfCPUCores.store(n);
    if (g_configurationLoaded.load()) return n;
    LoadConfiguration();  // its "Cores" may replace the value
    return g_numberOfCPUCores.load();
}

// Setting 0 clears the stored number, so the next read detects it afresh.
XELT_API void xelt_SetNumberOfCPUCores(unsigned int cores) { g_numberOfCPUCores.store(cores); }

XELT_API unsigned int xelt_GetNumberOfWorkers(void) {
    return WorkersForCores(xelt_GetNumberOfCPUCores());
}

XELT_API unsigned int xelt_GetVantoOptions(void) {
    // Zero counts as not set, so a non-zero word already stored is returned without loading the
    // configuration.
    if (g_vantoOptions.load() == 0 && !g_configurationLoaded.load()) LoadConfiguration();
    return g_vantoOptions.load();
}

XELT_API double xelt_Memory_PeakWorkingSet(void) {
    return NoThrow(0.0, [] {
        std::uint64_t bytes = 0;
        return os::PeakWorkingSetBytes(bytes) ? ToMiB(bytes) : 0.0;
    });
}

XELT_API double xelt_Memory_WorkingSet(void) {
    return NoThrow(0.0, [] {
        std::uint64_t bytes = 0;
        return os::WorkingSetBytes(bytes) ? ToMiB(bytes) : 0.0;
    });
}

XELT_API double xelt_Memory_PhysicalAvailable(void) {
    // Loaded before the override is read, since the load may set it. A non-zero override wins over
    // the system's figure.
    if (!g_configurationLoaded.load()) LoadConfiguration();
    if (const unsigned int set = g_physicalAvailableMB.load()) return static_cast<double>(set);
    return NoThrow(0.0, [] {
        std::uint64_t bytes = 0;
        return os::PhysicalAvailableBytes(bytes) ? ToMiB(bytes) : 0.0;
    });
}

// Zero removes the override, and reads go back to asking the system.
XELT_API void xelt_Memory_SetPhysicalAvailable(unsigned int megabytes) {
    g_physicalAvailableMB.store(megabytes);
}

// The answer is fixed at 0, and *value is cleared when given.
XELT_API int xelt_IsOSx64RunningLargeAddressAware32BitProcess(unsigned long long* value) {
    if (value) *value = 0;
    return 0;
}

}  // extern "C"
