// Path helpers of the library's own use: the library's file and relative paths.
#pragma once

#include <cstddef>
#include <string>

// The work buffers of the path and file functions, in 16-bit units.
constexpr std::size_t kMaxPath = 260;
constexpr std::size_t kLibraryPathCapacity = 520;

// The full path of the library's own module file (cut to 519 units); empty
// when it cannot be read.
std::u16string GetLibraryPath();
// The way from one path to another, element by element:
//   C:\a\b, C:\a\c\d.txt => ..\c\d.txt ; C:\a\b\, C:\a => ..\.. ; C:\x, D:\y => D:\y
std::u16string MakeRelativePath(const std::u16string& from, const std::u16string& to);
