// Code-page service: the ANSI code page and conversions between UTF-16 and code-page bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

// The system's ANSI code page, from the codeset of the user's locale, read on
// every call: UTF-8, C/POSIX and codesets without a Windows page => 65001;
// ISO-8859-1 => 1252, CP1251 => 1251, EUC-JP => 20932 ...
std::uint32_t AnsiCodePage();

// The Windows code page of a glibc codeset name, by the rule of AnsiCodePage:
// "UTF-8" => 65001, "ISO-8859-1" => 1252, "KOI8-R" => 20866.
std::uint32_t CodePageOfCodeset(const char* codeset);

// The pseudo code pages resolve on every call: 0 (ANSI) and 3 (thread ANSI)
// => AnsiCodePage(); 1 (OEM) => the OEM page that goes with the ANSI page
// (1251 => 866, 1250 => 852, 932 => 932 ...; 437 when it implies none);
// 2 (Macintosh) => 10000.

// Wide text to code-page bytes, with the contract of the Windows call:
// count is the number of units, or -1 for a 0-terminated text (the terminator
// is then converted and counted). With out null or outCap 0 the result is the
// size needed, in bytes; otherwise the bytes written, or 0 when they do not
// fit. 0 also means the code page or the text is refused. defaultChar (may be
// null) replaces characters the page lacks, else the page's own default is
// used; usedDefault (may be null) is set when a replacement happened. A
// surrogate pair the page lacks is one character, so it takes one default.
// No best fit: U+0100 is lacking in 1252. 65000 and 65001 never report a
// used default: 65001 writes a lone surrogate as EF BF BD, 65000 as the
// default. 1200/1201/12000/12001 and unknown pages are refused.
//   (1252, u"a\u20AC", -1, buf, 8, nullptr, &used) => 3: 61 80 00, used false
//   (1252, u"\u0100", 1, buf, 8, "*", &used) => 1: '*', used true
int WideToMultiByte(std::uint32_t codePage, const char16_t* text, int count, char* out, int outCap,
                    const char* defaultChar, bool* usedDefault);

// The most bytes one unit of text can take in the page, so that a buffer of
// that many bytes a unit holds any text: 1 for single-byte pages, 2 for
// double-byte pages, 3 for EUC-JP and UTF-8, 4 for GB18030, 5 for UTF-7
// ("+AOk-" for one unit between direct characters); 0 for refused pages.
//   (1252) => 1, (0 on a UTF-8 system) => 3, (932) => 2, (65000) => 5
int MaxBytesPerUnit(std::uint32_t codePage);

// Code-page bytes to wide text, same sizing contract in units. Ill-formed
// input follows the page's rules (UTF-8: one U+FFFD per maximal ill-formed
// subsequence; EF BF BE => U+FFFE). Single-byte pages map every byte (20127
// drops the high bit); an invalid multi-byte sequence becomes the page's
// default ('?', U+30FB for 932).
// 1200/1201/12000/12001 and unknown pages are refused (result 0).
//   (65001, "\xC0\x80", 2, buf, 8) => 2: U+FFFD U+FFFD
//   (1252, "\x80\x81", 2, buf, 8) => 2: U+20AC U+0081
int MultiByteToWide(std::uint32_t codePage, const char* bytes, int count, char16_t* out,
                    int outCap);

}  // namespace os
