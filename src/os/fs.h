// File-system services and the native path codec.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace os {

// ---- Native path codec ----
// Library paths are UTF-16 with Windows separators; Linux names are bytes.
// Every file-system call of the layer goes through these two, so every name
// round-trips, undecodable bytes included.

// u"a\\b\u00E9" => "a/b\xC3\xA9"; a lone U+DC80..U+DCFF becomes its raw byte,
// any other lone surrogate its three-byte form.
std::string ToNative(std::u16string_view path);
// Valid UTF-8 is decoded; each other byte b becomes the lone unit U+DC00 + b.
std::u16string FromNative(std::string_view bytes);

// ---- Files ----

// Appends bytes to the file (created 0666 less umask when missing) with one
// write in append mode, so lines of concurrent writers never interleave.
bool AppendToFile(std::u16string_view path, std::string_view bytes);
// Empties an existing file whose size, taken as 32 bits, is above limit (and
// not 0xFFFFFFFF). A missing file is not created.
void EmptyFileIfLarger(std::u16string_view path, std::uint32_t limit);
// True when the file exists and the caller may read and write it.
bool CanReadAndWrite(std::u16string_view path);
// The whole file, or false when it cannot be read, is not a regular file (a
// FIFO, a device: they are never waited on) or holds more than maxBytes.
bool ReadWholeFile(std::u16string_view path, std::string& bytes,
                   std::size_t maxBytes = std::size_t(16) << 20);

// The running executable's path, or empty when it cannot be read.
std::u16string ExecutablePath();

}  // namespace os
