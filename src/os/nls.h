// Locale-independent character tests the library needs from the system.
#pragma once

namespace os {

// Non-zero when the unit is a letter in the system's Unicode character data,
// whatever locale the host has set.
int IsAlphaUnit(char16_t unit);

}  // namespace os
