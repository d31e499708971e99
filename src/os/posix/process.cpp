// Process identity on POSIX.
#include "os/process.h"

#include <unistd.h>

namespace os {

std::uint32_t ProcessId() { return static_cast<std::uint32_t>(getpid()); }

}  // namespace os
