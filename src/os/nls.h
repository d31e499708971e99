// Locale-independent character tests and the user's locale settings the library needs from the
// system.
#pragma once

#include <string>

namespace os {

// Non-zero when the unit is a letter in the system's Unicode character data,
// whatever locale the host has set.
int IsAlphaUnit(char16_t unit);

// Non-zero for white space as the C library's iswspace sees it under a UTF-8
// locale, whatever locale the host has set: TAB..CR, blank, U+1680, U+2028,
// U+3000 => non-zero; U+00A0, U+FEFF => 0.
int IsSpaceUnit(char16_t unit);

// The user's number conventions (LC_ALL, LC_NUMERIC, LANG), read from a
// locale object of the layer's own, so the process's locale is neither read
// nor changed. False when the user's locale cannot be loaded.
//   de_DE.UTF-8 => decimal u",", thousands u"."; C => u".", u""
struct NumericSeparators {
    std::u16string decimalPoint;
    std::u16string thousands;
};
bool UserNumericSeparators(NumericSeparators& separators);

}  // namespace os
