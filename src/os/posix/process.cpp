// Processes, threads, clocks, processors and memory on Linux: /proc, kill(2), clock_gettime and the
// loader's list.
#include "os/process.h"

#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/fs.h"

namespace os {

namespace {

// A "Name:   1234 kB" line of a /proc file, in bytes.
bool ProcKilobytes(const char* file, const char* name, std::uint64_t& bytes) {
    std::string text = "\n";
    std::string fileText;
    if (!ReadWholeFile(FromNative(file), fileText)) return false;
    text += fileText;
    const std::string key = std::string("\n") + name + ":";
    const std::size_t at = text.find(key);
    if (at == std::string::npos) return false;
    const char* p = text.c_str() + at + key.size();
    while (*p == ' ' || *p == '\t') ++p;
    if (*p < '0' || *p > '9') return false;
    std::uint64_t kb = 0;
    for (; *p >= '0' && *p <= '9'; ++p) kb = kb * 10 + static_cast<std::uint64_t>(*p - '0');
    bytes = kb * 1024;
    return true;
}

}  // namespace

std::uint32_t ProcessId() { return static_cast<std::uint32_t>(getpid()); }

bool ProcessExists(std::uint32_t processId) {
    // kill(0) and kill(-n) would address process groups.
    if (processId == 0 || processId > 0x7FFFFFFFu) return false;
    const pid_t pid = static_cast<pid_t>(processId);
    if (kill(pid, 0) != 0) return errno == EPERM;
    // Signalled fine, but a zombie has ended, and the id of a thread (which
    // kill also takes) names no process. The head of the status file holds
    // both lines; it is read without allocating, so that the answer never
    // depends on free memory.
    char path[48];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char status[2048];
    std::size_t size = 0;
    for (;;) {
        const ssize_t n = read(fd, status + size, sizeof status - 1 - size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        size += static_cast<std::size_t>(n);
        if (size == sizeof status - 1) break;
    }
    close(fd);
    status[size] = 0;
    const char* state = std::strstr(status, "\nState:");
    const char* group = std::strstr(status, "\nTgid:");
    if (!state || !group) return false;
    state += 7;
    while (*state == ' ' || *state == '\t') ++state;
    const char letter = *state;
    const long leader = std::strtol(group + 6, nullptr, 10);
    return letter != 0 && letter != 'Z' && letter != 'X' && leader == pid;
}

std::uint32_t ThreadId() { return static_cast<std::uint32_t>(gettid()); }

std::uint32_t TickCount() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

std::int64_t HighResolutionCounter() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::int64_t HighResolutionFrequency() { return 1000000000; }

bool PeakWorkingSetBytes(std::uint64_t& bytes) {
    return ProcKilobytes("/proc/self/status", "VmHWM", bytes);
}

bool WorkingSetBytes(std::uint64_t& bytes) {
    return ProcKilobytes("/proc/self/status", "VmRSS", bytes);
}

bool PhysicalAvailableBytes(std::uint64_t& bytes) {
    if (ProcKilobytes("/proc/meminfo", "MemAvailable", bytes)) return true;
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return false;
    bytes = (static_cast<std::uint64_t>(info.freeram) + info.bufferram) * info.mem_unit;
    return true;
}

std::vector<LoadedModule> LoadedModules() {
    struct Walk {
        std::vector<LoadedModule> modules;
        bool failed = false;
    } walk;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) -> int {
            auto* walk = static_cast<Walk*>(data);
            // No exception may unwind through the loader, which holds its lock
            // here: running out of memory ends the walk instead.
            try {
                // dlpi_addr is the load bias (0 for an executable that is not
                // position-independent); the module starts at its first segment.
                std::uint64_t lowest = UINT64_MAX;
                for (int i = 0; i < info->dlpi_phnum; ++i)
                    if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_vaddr < lowest)
                        lowest = info->dlpi_phdr[i].p_vaddr;
                if (lowest == UINT64_MAX) lowest = 0;
                const char* name = info->dlpi_name;
                walk->modules.push_back({info->dlpi_addr + lowest,
                                         name && *name ? FromNative(name) : ExecutablePath()});
                return 0;
            } catch (...) {
                walk->failed = true;
                return 1;
            }
        },
        &walk);
    if (walk.failed) return {};
    return std::move(walk.modules);
}

}  // namespace os
