// Test helper: out-of-memory conditions in a child process.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>

namespace xelt_test {

// Limits the address space to what is mapped now plus room bytes, so that a
// larger allocation fails. Only for a child: the limit stays. False when it
// cannot be set.
inline bool LimitAddressSpace(std::size_t room) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    if (pages <= 0) return false;
    const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + room;
    const rlimit space{limit, limit};
    return setrlimit(RLIMIT_AS, &space) == 0;
}

}  // namespace xelt_test
