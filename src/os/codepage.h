// Code-page service: the ANSI code page and conversions between UTF-16 and code-page bytes.
#pragma once

#include <cstdint>

namespace os {

// The system's ANSI code page, from the codeset of the user's locale, read on
// every call: UTF-8, C/POSIX and codesets without a Windows page => 65001;
// ISO-8859-1 => 1252, CP1251 => 1251, EUC-JP => 20932 ...
std::uint32_t AnsiCodePage();

// Wide text to code-page bytes, with the contract of the Windows call:
// count is the number of units, or -1 for a 0-terminated text (the terminator
// is then converted and counted). With out null or outCap 0 the result is the
// size needed, in bytes; otherwise the bytes written, or 0 when they do not
// fit. 0 also means the code page or the text is refused. defaultChar (may be
// null) replaces characters the page lacks, else the page's own default is
// used; usedDefault (may be null) is set when a replacement happened.
// Code page 0 is the ANSI code page; 1200/1201/12000/12001 are refused.
int WideToMultiByte(std::uint32_t codePage, const char16_t* text, int count, char* out, int outCap,
                    const char* defaultChar, bool* usedDefault);

// Code-page bytes to wide text, same sizing contract in units. Ill-formed
// input follows the page's rules (UTF-8: one U+FFFD per maximal ill-formed
// subsequence). 1200/1201/12000/12001 are refused (result 0).
int MultiByteToWide(std::uint32_t codePage, const char* bytes, int count, char16_t* out,
                    int outCap);

}  // namespace os
