// Text conversions between UTF-16, UTF-8, UTF-32 and Windows code pages, and GDI character sets.
#ifndef XELT_TEXT_H
#define XELT_TEXT_H

#include <cstddef>
#include <string>

#include "xelt/api.h"
#include "xelt/xchar.h"

namespace torvid::pal {

// ---- Character sets and code pages ----

// The code page of a GDI character set: 0 => 1252, 1 => the ANSI code page,
// 2 => 42, 77 => 2, 255 => 1, 3 => 0 (no code page).
XELT_API unsigned int CharsetToCodePage(unsigned char charset);
// The character set of the ANSI code page: 1252 => 0, 1258 => 163, 65001 => 1.
XELT_API unsigned char ExpandDefaultCharset();
// The system's ANSI code page, read on every call (65001 on a UTF-8 system).
XELT_API unsigned int GetActiveCodePage();
// The first character as one or two units: D83D DE00 78 => D83D DE00; D83D 78 => D83D.
XELT_API std::u16string NextUTF16Char(const char16_t* text);

// ---- Conversions ----
// A null text converts as an empty one; an empty result is the only sign of failure.

// Wide text to the bytes of a code page. 1200/1201 and 12000/12001 write raw
// UTF-16/UTF-32 units; 20127, 1 and 2 write one byte per unit up to 0x7F or
// 0xFF; 65001 writes UTF-8 (a lone surrogate as its three-byte form). Other
// pages go to the system. A character the page lacks becomes defaultChar, or
// empties the result when defaultChar is 0 (UTF-7 ignores defaultChar).
//   u"\xE9", 1 => E9; u"\xE9", 20127, 0 => ""; u"\xD800", 65001 => ED A0 80
XELT_API std::string ToMBCS(const char16_t* text, unsigned int codePage, char defaultChar);
XELT_API std::string ToMBCS(const std::u16string& text, unsigned int codePage, char defaultChar);
// ToMBCS(text, 65001, 0).
XELT_API std::string ToUTF8(const char16_t* text);
XELT_API std::string ToUTF8(const std::u16string& text);
// Bytes of a code page to wide text. Bytes the system cannot convert are
// widened one unit per byte. Under 65001 a leading U+FEFF or U+FFFE is dropped.
XELT_API std::u16string ToUCS2(const char* bytes, unsigned int codePage);
XELT_API std::u16string ToUCS2(const std::string& bytes, unsigned int codePage);

// UTF-16 to code points; unpaired surrogates pass as their own values.
XELT_API std::u32string UTF16ToUTF32(const char16_t* text);
// (0xD83D, 0xDE00) => 0x1F600; anything but a high then a low surrogate => 0.
XELT_API char32_t UTF32FromSurrogatePair(char16_t high, char16_t low);
// Code points (ending at the first 0) to UTF-16.
XELT_API std::u16string UTF32ToUTF16(const char32_t* text);
// Exactly count code points to UTF-16; a 0 inside the range stays a 0 unit.
XELT_API std::u16string UTF32ToUTF16(const char32_t* text, std::size_t count);
// 0x41 => (0x41, 0); 0x1F600 => (0xD83D, 0xDE00).
XELT_API void UTF32ToUTF16Surrogate(char32_t c, char16_t& high, char16_t& low);

// ---- Text without private-use characters ----
// Text set in symbol fonts (Symbol, Wingdings, Webdings, ...) carries the
// fonts' byte codes as private-use characters (U+E000..U+F8FF, the byte in
// the low eight bits). A font marker, "<" U+203D name ">", names the font of
// the units after it, up to the next marker; it is not part of the text.

// The text with its markers removed and each private-use character replaced
// by the standard character its font shows (an unknown font: a few common
// ones); anything unresolved stays. A marker without its ">" ends the text.
//   u"<\u203DSymbol>\uF061" => u"\u03B1"; u"\uF0B7 item" => u"\u2022 item"
//   u"<\u203DWingdings 2>\uF021" => u"\U0001F58A"; u"a<b" => u"a<b"
XELT_API std::u16string ToNoPrivates(const char16_t* text);
// For 65001, the UTF-8 of ToNoPrivates(text), where keepCharacters false also
// replaces small capitals and some rare symbols by common ones (U+FFFD where
// none fits); a lone high surrogate becomes EF BF BD. For any other page,
// exactly ToMBCS(text, codePage, defaultChar): markers and private-use
// characters stay.
//   u"<\u203DSymbol>\uF061", 65001 => CE B1; u"\u1D00", 65001, false => 41
//   u"\u1D00", 65001, true => E1 B4 80; u"\uD83D", 65001 => EF BF BD
XELT_API std::string ToMBCSNoPrivates(const char16_t* text, unsigned int codePage,
                                      bool keepCharacters, char defaultChar);
XELT_API std::string ToMBCSNoPrivates(const std::u16string& text, unsigned int codePage,
                                      bool keepCharacters, char defaultChar);

}  // namespace torvid::pal

#endif
