// A printf-style formatter over 16-bit text.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace os {

// Formats into buf (cap units, cap >= 1), always 0-terminated; text beyond
// cap - 1 units is cut. Directives: %d %i %u %x %X %c %s %p %%, with the flags
// '-', '0', '+' and ' ', a width and a precision (digits or '*'), and the
// lengths l (32 bits, as on Windows), ll, h and z. "%s" and "%ls" take a
// const char16_t*, "%hs" a const char*; "%p" prints 16 upper-case hex digits.
// Returns the units written, or -1 for a directive it does not know or a
// width or precision above 1,000,000, which leaves the empty text.
int FormatW(char16_t* buf, std::size_t cap, const char16_t* format, va_list args);
int FormatW(char16_t* buf, std::size_t cap, const char16_t* format, ...);

}  // namespace os
