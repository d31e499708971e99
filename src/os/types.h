// Fixed-width stand-ins for the Windows types the library's rules are stated in.
#pragma once

#include <cstdint>

namespace os {

using DWORD = std::uint32_t;
using LONG = std::int32_t;
using BOOL = int;
using UINT = unsigned;
using LCID = std::uint32_t;
using LANGID = std::uint16_t;
using HMODULE = void*;
using HINSTANCE = void*;

static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(UINT) == 4);
static_assert(sizeof(LCID) == 4 && sizeof(LANGID) == 2);

}  // namespace os
