// Unicode character classes and simple case mapping over built-in Unicode 5.1.0 tables.
#ifndef XELT_CHAR_CLASS_H
#define XELT_CHAR_CLASS_H

#include <string>

#include "xelt/api.h"
#include "xelt/xchar.h"

namespace torvid::pal {

// The table-driven functions compare c as an unsigned 32-bit code point: negative values and
// values past U+10FFFF are in no class and map to themselves.

// U+FF10..U+FF19 => 1, else 0.
XELT_API int IsCJKDigit0to9(int c);
// '0'..'9' => 1, else 0.
XELT_API int IsDigit0to9(int c);
// Non-zero for a letter, from the low 16 bits of c and whatever the host's locale:
// U+00E9 => non-zero, '1' => 0.
XELT_API int IsWAlpha(int c);
// General category Ll: U+00AA => 1.
XELT_API int IsWLower(int c);
// General category Lu: U+1E9E => 1, U+13A0 => 0.
XELT_API int IsWUpper(int c);
// Pd, Ps, Pe, Po, Pi, Pf (not Pc): '-' => 1, '_' => 0.
XELT_API int IsWPunct(int c);
// General category Zs: U+00A0 => 1, TAB => 0.
XELT_API int IsWSpace(int c);
// U+0020, U+00A0, U+2002..U+200B, U+3000, U+303F.
XELT_API bool IsWhiteSpace(char16_t c);
// True when s is exactly one unit that passes the unit form.
XELT_API bool IsWhiteSpace(const std::u16string& s);
// Simple lower-case mapping of Lu and Lt: U+0041 => U+0061, U+10400 => U+10428;
// other categories unchanged: U+24B6 => U+24B6.
XELT_API int WToLower(int c);
// Simple upper-case mapping of Ll and Lt: U+00B5 => U+039C.
XELT_API int WToUpper(int c);

}  // namespace torvid::pal

#endif
