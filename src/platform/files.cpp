// The file and folder family of the flat interface and the folder walk.
#include "platform/files.h"

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "os/fs.h"
#include "platform/no_throw.h"
#include "platform/path_grammar.h"
#include "platform/paths.h"
#include "xelt/text.h"
#include "xelt/xelt.h"

namespace {

std::u16string_view ViewOf(const xelt_wchar* text) {
    return text ? std::u16string_view(text, xelt_StrLenW(text)) : std::u16string_view();
}

bool IsFolder(std::u16string_view path) {
    os::FileAttributes a;
    return !path.empty() && os::GetFileAttributes(path, a) && a.folder;
}

bool IsFile(std::u16string_view path) {
    os::FileAttributes a;
    return !path.empty() && os::GetFileAttributes(path, a) && !a.folder;
}

// The bytes of a text as written to a file: UTF-8, or UTF-16 low byte first.
std::string FileBytes(std::u16string_view text, bool utf8) {
    if (utf8) return torvid::pal::ToUTF8(std::u16string(text));
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Windows' text-mode reading: a byte 0x1A ends the input and CR LF reads as LF.
std::string TextModeBytes(const std::string& raw) {
    std::string out;
    const std::size_t end = std::min(raw.find('\x1A'), raw.size());
    out.reserve(end);
    for (std::size_t i = 0; i < end; ++i)
        if (raw[i] != '\r' || i + 1 >= end || raw[i + 1] != '\n') out += raw[i];
    return out;
}

int WriteText(const xelt_wchar* path, const xelt_wchar* text, bool utf8, bool append) {
    const std::u16string_view p = ViewOf(path);
    if (p.empty() || !text) return 0;
    xelt_wchar parent[kMaxPath];
    if (!xelt_Path_GetDirectoryName(path, kMaxPath, parent) || parent[0] == 0) return 0;
    if (!IsFolder(ViewOf(parent))) return 0;
    // The bytes are made before an old file is deleted, so a conversion that
    // fails (out of memory) leaves the old file as it was.
    const std::string bytes = FileBytes(ViewOf(text), utf8);
    if (!append && IsFile(p) && !xelt_File_Delete(path)) return 0;
    return os::WriteFile(p, bytes, append) ? 1 : 0;
}

}  // namespace

int TraverseDirectory(STraverseContext* context, const std::u16string& folder, int includeHidden,
                      int recursive) {
    std::vector<std::u16string> names;
    if (!os::ListFolder(folder, names)) return 0;
    // Every path is made before any entry is handled, so callbacks may
    // change the folder without disturbing the walk.
    std::vector<std::u16string> paths;
    paths.reserve(names.size());
    for (const std::u16string& name : names) {
        // A name listed on Linux may hold a backslash, which the path codec
        // reads as a separator: its path would name another file, even one
        // outside this folder ("..\x"), so the entry cannot be addressed and
        // is passed over. Every other name is joined as a plain name, also one
        // the grammar would read as a drive ("a:b"), so the path stays inside.
        if (name.find(u'\\') != std::u16string::npos) continue;
        std::u16string path = folder;
        path_grammar::AppendName(path, name);
        paths.push_back(std::move(path));
    }
    for (const std::u16string& path : paths) {
        os::FileAttributes a;
        const bool readable = os::GetFileAttributes(path, a);
        if (!includeHidden && (!readable || a.hidden)) continue;
        TraverseCallback callback = nullptr;
        if (readable && a.folder) {
            if (recursive && !a.link) TraverseDirectory(context, path, includeHidden, recursive);
            callback = context->directoryCallback;
        } else if (readable) {
            callback = context->fileCallback;
        }
        if (!callback) continue;
        int accepted = 0;
        try {
            accepted = callback(path.c_str(), context->user);
        } catch (...) {
            // The host's own exception: kept apart from the walk's own failures,
            // to be handed back to the host unchanged.
            context->callbackFailure = std::current_exception();
            throw;
        }
        if (accepted == 0) return 0;
        ++*context->counter;
    }
    return 1;
}

int DeleteFileCallback(const xelt_wchar* path, void*) { return xelt_File_Delete(path); }

int RemoveDirectoryCallback(const xelt_wchar* path, void*) {
    return os::RemovePath(ViewOf(path)) ? 1 : 0;
}

extern "C" {

XELT_API int xelt_Directory_Exists(const xelt_wchar* path) {
    return NoThrow([&] { return IsFolder(ViewOf(path)); });
}

XELT_API int xelt_File_Exists(const xelt_wchar* path) {
    return NoThrow([&] { return IsFile(ViewOf(path)); });
}

XELT_API int xelt_Directory_CreateDirectory(const xelt_wchar* path) {
    return NoThrow([&] {
        if (!path || xelt_Directory_Exists(path)) return 0;
        xelt_wchar withSeparator[kMaxPath] = {0};
        if (!xelt_PathAddBackslash(path, kMaxPath, withSeparator)) withSeparator[0] = 0;
        const std::u16string_view p = ViewOf(withSeparator);
        return !p.empty() && os::CreateDirectories(p) ? 1 : 0;
    });
}

XELT_API int xelt_Directory_Delete(const xelt_wchar* path, bool recursive) {
    return NoThrow([&] {
        // Made full, an empty path would be the working folder itself.
        if (ViewOf(path).empty()) return 0;
        xelt_wchar full[kMaxPath];
        if (!xelt_Path_GetFullPath(path, kMaxPath, full)) return 0;
        os::FileAttributes a;
        // A link is removed, never entered, the named path included.
        if (recursive && os::GetFileAttributes(ViewOf(full), a) && a.folder && !a.link)
            xelt_Directory_Traverse(full, nullptr, DeleteFileCallback, RemoveDirectoryCallback, 1,
                                    1);
        return RemoveDirectoryCallback(full, nullptr);
    });
}

XELT_API int xelt_Directory_Traverse(const xelt_wchar* path, void* user,
                                     TraverseCallback fileCallback,
                                     TraverseCallback directoryCallback, int recursive,
                                     int includeHidden) {
    int count = 0;
    STraverseContext context{user, &count, fileCallback, directoryCallback, nullptr};
    const int result = NoThrow([&] {
        if (!path) return 0;
        TraverseDirectory(&context, std::u16string(ViewOf(path)), includeHidden, recursive);
        return count;
    });
    // A callback that throws ends the walk; the exception is the host's, not a failure of ours.
    if (context.callbackFailure) std::rethrow_exception(context.callbackFailure);
    return result;
}

XELT_API int xelt_File_Copy(const xelt_wchar* source, const xelt_wchar* destination,
                            bool overwrite) {
    return NoThrow([&] {
        if (!xelt_File_Exists(source) || ViewOf(destination).empty()) return 0;
        return os::CopyFile(ViewOf(source), ViewOf(destination), !overwrite) ? 1 : 0;
    });
}

XELT_API int xelt_File_Move(const xelt_wchar* source, const xelt_wchar* destination,
                            bool overwrite) {
    return NoThrow([&] {
        if (!xelt_File_Copy(source, destination, overwrite)) return 0;
        xelt_File_Delete(source);  // the copy stands even when this fails
        return 1;
    });
}

XELT_API int xelt_File_Delete(const xelt_wchar* path) {
    return NoThrow([&] {
        if (!xelt_File_Exists(path)) return 0;
        return os::DeleteFile(ViewOf(path)) ? 1 : 0;
    });
}

XELT_API int xelt_File_FileSize(const xelt_wchar* path) {
    return NoThrow(-1, [&] {
        if (!path) return -1;
        const std::int64_t size = os::FileSize(ViewOf(path));
        if (size < 0) return -1;
        return static_cast<int>(static_cast<std::uint32_t>(size));
    });
}

XELT_API int xelt_File_SetReadOnly(const xelt_wchar* path, bool readOnly) {
    return NoThrow([&] {
        if (!xelt_File_Exists(path)) return 0;
        return os::SetReadOnly(ViewOf(path), readOnly) ? 1 : 0;
    });
}

XELT_API int xelt_File_ReadAllText(const xelt_wchar* path, size_t capacity, xelt_wchar* buffer) {
    return NoThrow([&] {
        if (!xelt_File_Exists(path)) return 0;
        std::string raw;
        if (!os::ReadWholeFile(ViewOf(path), raw)) return 0;
        // The conversion stops at a 0 byte, which is where the text ends.
        const std::u16string text = torvid::pal::ToUCS2(TextModeBytes(raw), 65001);
        if (!buffer || text.size() >= capacity) return 0;
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = 0;
        return 1;
    });
}

XELT_API int xelt_File_WriteAllText(const xelt_wchar* path, const xelt_wchar* text, bool utf8) {
    return NoThrow([&] { return WriteText(path, text, utf8, false); });
}

XELT_API int xelt_File_AppendAllText(const xelt_wchar* path, const xelt_wchar* text, bool utf8) {
    return NoThrow([&] { return WriteText(path, text, utf8, true); });
}

}  // extern "C"
