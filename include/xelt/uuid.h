// New UUIDs for the host: as the 16 bytes of the Windows UUID structure, or as text.
#pragma once

#include <string>

#include "xelt/api.h"

namespace torvid::platform {

// Fills uid with a new random (version-4) UUID in the structure's layout:
// Data1 as a little-endian 32-bit word, Data2 and Data3 as little-endian
// 16-bit words, then Data4's 8 bytes. So uid[7] >> 4 == 4 and
// (uid[8] & 0xC0) == 0x80. 1 with uid filled; 0 with uid untouched when no
// UUID could be made or uid is null.
XELT_API int CreateUID(unsigned char* uid);

// A new UUID as text => "3f2504e0-4f89-41d3-9a0c-0305e82c3301" (36
// characters, lower case); empty when none could be made.
XELT_API std::string CreateUniqueStringA();
// The same as 16-bit text => u"3f2504e0-4f89-41d3-9a0c-0305e82c3301".
XELT_API std::u16string CreateUniqueStringW();

}  // namespace torvid::platform
