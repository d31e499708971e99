// File-system services and the native path codec.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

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
// False for a read-only file (no owner write bit, whoever the caller is) and
// at once for a pipe that no one reads.
bool AppendToFile(std::u16string_view path, std::string_view bytes);
// Empties an existing file whose size, taken as 32 bits, is above limit (and
// not 0xFFFFFFFF). A missing file is not created, a read-only one not changed.
void EmptyFileIfLarger(std::u16string_view path, std::uint32_t limit);
// True when the file exists and the caller may read and write it.
bool CanReadAndWrite(std::u16string_view path);
// True for an existing path that is not a folder; a dangling link counts as a file.
bool ExistsAsFile(std::u16string_view path);
// The whole file, or false when it cannot be read, is not a regular file (a
// FIFO, a device: they are never waited on) or holds more than maxBytes.
bool ReadWholeFile(std::u16string_view path, std::string& bytes,
                   std::size_t maxBytes = std::size_t(16) << 20);

// The running executable's path, or empty when it cannot be read.
std::u16string ExecutablePath();
// The process's current working folder, or empty when it cannot be read
// (for instance once it has been deleted) or holds a backslash in a name.
std::u16string CurrentDirectory();

// ---- Files and folders ----
// Read-only means the owner has no write permission. The layer refuses to
// delete a read-only file or copy onto one itself, since root ignores modes.

struct FileAttributes {
    bool folder = false;    // links followed
    bool readOnly = false;  // of the link's target
    bool hidden = false;    // the name starts with "."
    bool link = false;      // a symbolic link, whatever it points at (a final separator ignored)
};
// False when nothing is at the path. A dangling link reads as a file.
bool GetFileAttributes(std::u16string_view path, FileAttributes& attributes);
// Creates the folder and its missing parents; true when no error was reported.
bool CreateDirectories(std::u16string_view path);
// The names of a folder's entries ("." and ".." left out) in the order the
// system lists them; false when it cannot be opened or listed to the end.
bool ListFolder(std::u16string_view folder, std::vector<std::u16string>& names);
// Removes a file, a link (never its target) or an empty folder; true when
// something was removed.
bool RemovePath(std::u16string_view path);
// Unlinks a file unless it is read-only (a link is never read-only).
bool DeleteFile(std::u16string_view path);
// Copies a regular file (following links) with its mode and modification
// time. Refused when the destination exists and failIfExists is set, when it
// is read-only, and when it is a folder.
bool CopyFile(std::u16string_view source, std::u16string_view destination, bool failIfExists);
// The size in bytes, links followed; -1 when it cannot be read.
std::int64_t FileSize(std::u16string_view path);
// Clears every write bit, or gives the owner write permission back.
bool SetReadOnly(std::u16string_view path, bool readOnly);
// Writes the bytes to a new or emptied file ("wb"), or at its end ("ab+");
// false when it cannot be opened, written or closed, or is read-only.
bool WriteFile(std::u16string_view path, std::string_view bytes, bool append);
// Opens a file buffer on a library path; nothing denies sharing on Linux.
// A folder is never opened, nor a read-only file for writing.
bool OpenFilebuf(std::filebuf& buffer, std::u16string_view path, std::ios::openmode mode);

}  // namespace os
