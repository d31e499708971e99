// Process identity.
#pragma once

#include <cstdint>

namespace os {

// The id of the calling process.
std::uint32_t ProcessId();

}  // namespace os
