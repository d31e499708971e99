// The Windows path grammar as pure text code, the same on every platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace path_grammar {

using View = std::u16string_view;

// Both the backslash and the slash separate elements.
constexpr bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// C:\x => C: ; \\server\share => \\server ; //x => //x ; \\?\C:\x => \\? ; /x => "" ; x => ""
View RootName(View path);
// The separators after the root name, as written: C:\x => \ ; C:x => "" ; //x/y => /
View RootDirectory(View path);
// Root name and root directory: \\server\share => \\server\ (as written)
View RootPath(View path);
// What follows the root directory: C:\a\b => a\b
View RelativePath(View path);
// Root name, root directory as written, each run of other units, and a final
// empty element when the relative path ends with a separator.
//   C:\a\b\ => C:, \, a, b, "" ; //x/y => //x, /, y
std::vector<View> Elements(View path);
// After the last separator of the relative path: C:\d\f.txt => f.txt ; C:\d\ => "" ; C:f => f
View FileName(View path);
// C:\dir\f => C:\dir ; C:\dir\ => C:\dir ; C:\f => C:\ ; C:\ => C:\ ; C:f => C: ; f => ""
View ParentPath(View path);
// The file name before its first ":" (the stream suffix dropped): f.txt:s => f.txt
View StreamBase(View fileName);
// a.txt => .txt ; a.tar.gz => .gz ; .profile => "" ; a. => . ; .. => "" ; f.txt:s => .txt
View Extension(View path);
// a.tar.gz => a.tar ; .profile => .profile ; .. => .. ; f.txt:s => f
View Stem(View path);
// A drive with a separator after it, or any other root name: C:\x, \\s\x, //x => true;
// C:x, \x, /x => false.
bool IsAbsolute(View path);
// A separator first, or a letter (by IsWAlpha) and ":": \x, /x, C:x, é:x => true; x, 1: => false.
bool IsRooted(View path);
// Element equality: equal root names, both or neither with a root directory,
// the rest equal with any run of separators matching any other.
bool ElementsEqual(View a, View b);
// Joins q onto p: an absolute q, or one with another root name, replaces p; a
// q with a root directory keeps only p's root name; otherwise a backslash goes
// between unless p is empty, ends with a separator or is a drive alone.
//   C:\a + b => C:\a\b ; C:\a + \b => C:\b ; C: + b => C:b ; x + D:\y => D:\y
void Append(std::u16string& p, View q);

}  // namespace path_grammar
