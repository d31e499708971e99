// Wide-string utilities of the configuration loader and the assertion: paths, files, cutting and
// trimming.
#pragma once

#include <string>
#include <vector>

// The path and file utilities follow the library's path grammar (backslash
// and slash both separate; drives and server names are root names) and its
// 520-unit work buffers: a result of 520 units or more is a failure. On
// failure they return false and leave their out-string unchanged; an
// out-string may be the same string as an input.
namespace wide_string {

constexpr std::size_t kWorkCapacity = 520;

// (C:\a, b) => C:\a\b; (C:\a\, b) => C:\a\b; (C:\a, \b) => \b; (empty, b) => b; (a, empty) => a.
bool CombinePath(const std::u16string& a, const std::u16string& b, std::u16string& out);
// An existing path that is not a folder.
bool FileExists(const std::u16string& path);
// C:\dir\file.txt => C:\dir; C:\ => C:\; file.txt => empty (true); empty => false.
bool GetDirectoryName(const std::u16string& path, std::u16string& out);
// The host executable's path, cut at 519 units.
bool GetExecutablePath(std::u16string& out);
// C:\dir\file.txt => file.txt; C:\dir\ => empty (true); C:file => file; empty => false.
bool GetFileName(const std::u16string& path, std::u16string& out);
// The file as UTF-8 text read in text mode (CR LF => LF, a byte 0x1A ends it,
// a byte-order mark dropped, the text ends at its first 0); false when it is
// not an existing file, cannot be read or has 1,024,000 units or more.
bool ReadAllText(const std::u16string& path, std::u16string& out);
// The text of ReadAllText cut at each LF (a remaining CR stays in its line);
// a text ending in LF gives a last, empty line.
bool ReadAllLines(const std::u16string& path, std::vector<std::u16string>& lines);
// An optional sign and decimal digits, nothing else: u"-12" => -12.
bool TryParseInteger(const std::u16string& s, int* value);
// The first unit of set that occurs in s decides: (a/b, {b, /}) => 2; none => -1.
int FindFirstOf(const std::u16string& s, const std::vector<char16_t>& set);
// Each from, left to right, replaced by to, never searching what was inserted:
// (aaa, a, ba) => bababa; an empty from changes nothing.
std::u16string ReplaceAll(const std::u16string& s, const std::u16string& from,
                          const std::u16string& to);
std::u16string ReplaceChar(const std::u16string& s, char16_t from, char16_t to);
// Cut at every separator (all of them count as the first): (a,,b, ',') =>
// a, "", b, ""; with skipEmpty => a, b. separators is never empty.
std::vector<std::u16string> Split(const std::u16string& s, const std::vector<char16_t>& separators,
                                  bool skipEmpty);
std::vector<std::u16string> Split(const std::u16string& s, char16_t separator, bool skipEmpty);
// Without leading and trailing white space (os::IsSpaceUnit, CR included).
std::u16string Trim(const std::u16string& s);
void TrimInPlace(std::u16string& s);

}  // namespace wide_string
