// Processes, threads, clocks, processors and memory: what the library asks of the system about
// them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace os {

// The id of the calling process.
std::uint32_t ProcessId();

// Whether a process with this id still runs. Ids that name no single process
// (0, above 0x7FFFFFFF) and zombies count as ended; a process of another user,
// which refuses to be signalled, counts as running.
//   ProcessId() => true; the id of a reaped child => false
bool ProcessExists(std::uint32_t processId);

// The kernel's id of the calling thread.
std::uint32_t ThreadId();

// Milliseconds since the system started, time asleep included, wrapping at 2^32.
std::uint32_t TickCount();

// A monotonic counter and its ticks per second (nanoseconds: 1,000,000,000).
std::int64_t HighResolutionCounter();
std::int64_t HighResolutionFrequency();

// Memory figures in bytes; false when the system does not give them.
bool PeakWorkingSetBytes(std::uint64_t& bytes);     // the process's peak resident set
bool WorkingSetBytes(std::uint64_t& bytes);         // the process's resident set now
bool PhysicalAvailableBytes(std::uint64_t& bytes);  // memory available to start new work

// One loaded module: the address it is mapped at and its file path (the
// main program's own path for the executable).
struct LoadedModule {
    std::uint64_t base;
    std::u16string path;
};
// Every module mapped into the process, in the order the loader keeps them;
// none when the list cannot be made (memory runs out).
std::vector<LoadedModule> LoadedModules();

}  // namespace os
