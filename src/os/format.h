// A printf-style formatter over 16-bit text.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace os {

// Formats into buf (cap units, cap >= 1), always 0-terminated; text beyond
// cap - 1 units is cut. Directives: %d %i %u %x %X %c %s %p %%, with the flags
// '-', '0', '+' and ' ', a width and a precision (digits or '*'), and the
// lengths l (32 bits, as on Windows), ll, h and z. "%s" and "%ls" take a
// const char16_t*, "%hs" a const char*; "%p" prints 16 upper-case hex digits.
// Returns the units written, or -1 for a directive it does not know, which
// leaves the empty text.
int FormatW(char16_t* buf, std::size_t cap, const char16_t* format, va_list args);
int FormatW(char16_t* buf, std::size_t cap, const char16_t* format, ...);

// The C runtime's wide number conversions, as they behave on Windows.
// Leading white space (IsSpaceUnit) and a sign are taken; the number ends at
// the first unit that does not continue it, non-ASCII digits included; no
// digit gives 0.
// 32-bit, saturating: u" -12x" => -12, u"99999999999" => 2147483647, u"x" => 0.
std::int32_t WToL(std::u16string_view text);
inline int WToI(std::u16string_view text) { return WToL(text); }
// Always with '.' as the decimal point, whatever the process's locale:
// u"1.5" => 1.5, u"-.5e-3" => -0.0005, u"1e999" => inf, u"x" => 0.
double WToF(std::u16string_view text);

}  // namespace os
