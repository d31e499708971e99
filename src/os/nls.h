// Locale-independent character tests the library needs from the system.
#pragma once

namespace os {

// Non-zero when the unit is a letter in the system's Unicode character data,
// whatever locale the host has set.
int IsAlphaUnit(char16_t unit);

// The unit's lower-case form in the system's Unicode character data, whatever
// locale the host has set: u'\u00D6' => u'\u00F6', u'A' => u'a'.
char16_t LowerUnit(char16_t unit);

}  // namespace os
