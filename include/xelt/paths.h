/* The flat interface's path family: the Windows path grammar over UTF-16 text, the executable's path and the current folder. */
#ifndef XELT_PATHS_H
#define XELT_PATHS_H

#include <stddef.h>

#include "xelt/api.h"
#include "xelt/xchar.h"

/*
 * Every function takes paths apart by the Windows grammar on every platform:
 * the backslash and the slash both separate elements; a drive (C:), a server
 * (\\server, so also //x) or a device prefix (\\?\, \\.\, \??\) is a root
 * name. So on Linux /home/u is rooted but not absolute (no root name), and
 * //x/y names the server x. Where a function inserts a separator it inserts
 * a backslash, so a returned path may mix separators (/home/u\x).
 *
 * Buffers: a text fits when its length is below the capacity (room for the
 * terminator); a text that does not fit, or a null buffer, gives 0 with
 * nothing written. The buffer may be the storage of an input path: every
 * function reads its inputs before it writes.
 */

XELT_EXTERN_C_BEGIN

/* buffer = path with a backslash appended unless its last unit is one.
 *   C:\dir => C:\dir\ ; C:\dir\ => C:\dir\ ; C:/dir/ => C:/dir/\ ; empty => 0 */
XELT_API int xelt_PathAddBackslash(const xelt_wchar* path, size_t capacity, xelt_wchar* buffer);
/* Replaces a final backslash by 0, in place; the result points at the last
 * unit's position. C:\dir\ => C:\dir (pointing at the old backslash);
 * C:/dir/ => unchanged; null or empty => null. */
XELT_API xelt_wchar* xelt_PathRemoveBackslash(xelt_wchar* path);
/* 1 when the path holds a blank (U+0020), else 0. A path with a blank gets
 * double quotes around it unless it already starts and ends with one; a path
 * without is copied (result 0). C:\My Files\a => "C:\My Files\a" (1) */
XELT_API int xelt_PathQuoteSpaces(const xelt_wchar* path, size_t capacity, xelt_wchar* buffer);
/* buffer = source, then shortened in place until it fits width pixels: middle
 * elements become "...", then the end is cut with "...". The device context
 * is not used: every unit measures one pixel. 1 when the text fits.
 *   C:\a\bbb\file.txt, 15 => C:\...\file.txt (1) */
XELT_API int xelt_PathCompactPath(void* deviceContext, const xelt_wchar* source,
                                  unsigned int width, size_t capacity, xelt_wchar* buffer);
/* Replaces the extension; a null extension only removes it.
 *   file.txt, md => file.md ; file.txt, "" => file. ; .profile, bak => .profile.bak */
XELT_API int xelt_Path_ChangeExtension(const xelt_wchar* path, const xelt_wchar* extension,
                                       size_t capacity, xelt_wchar* buffer);
/* Joins two paths with a backslash; a rooted second path wins. Nothing is
 * normalised. C:\a, b => C:\a\b ; C:\a, \b => \b ; C:, x => C:\x ; /home/u, x => /home/u\x */
XELT_API int xelt_Path_Combine(const xelt_wchar* first, const xelt_wchar* second,
                               size_t capacity, xelt_wchar* buffer);
/* => the backslash */
XELT_API xelt_wchar xelt_Path_DirectorySeparatorChar(void);
/* => a constant text holding one backslash, owned by the library */
XELT_API const xelt_wchar* xelt_Path_DirectorySeparatorChar_ToString(void);
/* The parent path. C:\dir\file.txt => C:\dir ; C:\ => C:\ ; file.txt => "" (1) ;
 * /home/u => /home ; //x/y => //x/ (never shorter than the root) */
XELT_API int xelt_Path_GetDirectoryName(const xelt_wchar* path, size_t capacity,
                                        xelt_wchar* buffer);
/* The extension with its full stop. a.tar.gz => .gz ; .profile => "" ; a. => . ;
 * file.txt:s => .txt */
XELT_API int xelt_Path_GetExtension(const xelt_wchar* path, size_t capacity, xelt_wchar* buffer);
/* The file name, stream included. C:\d\f.txt => f.txt ; C:\d\ => "" ; C:f => f */
XELT_API int xelt_Path_GetFileName(const xelt_wchar* path, size_t capacity, xelt_wchar* buffer);
/* The stem. a.tar.gz => a.tar ; .profile => .profile ; file.txt:s => file */
XELT_API int xelt_Path_GetFileNameWithoutExtension(const xelt_wchar* path, size_t capacity,
                                                   xelt_wchar* buffer);
/* A path that is not rooted is combined with the current folder; nothing is
 * normalised. (cwd /w) x => /w\x ; "" => /w ; \x and C:x => unchanged */
XELT_API int xelt_Path_GetFullPath(const xelt_wchar* path, size_t capacity, xelt_wchar* buffer);
/* 1 when the first unit is a separator or a letter followed by ":".
 *   \x, /x, C:x => 1 ; x, 1: => 0 */
XELT_API int xelt_Path_IsRooted(const xelt_wchar* path);
/* 1 for every non-empty text; null or empty => 0. */
XELT_API int xelt_Path_IsValid(const xelt_wchar* path);
/* The way from the first path to the second (buffer before capacity here).
 *   C:\a\b, C:\a\c\d.txt => ..\c\d.txt ; C:\a, C:\a => "" (1) ; C:\x, D:\y => D:\y */
XELT_API int xelt_Path_RelativeTo(const xelt_wchar* first, const xelt_wchar* second,
                                  xelt_wchar* buffer, size_t capacity);
/* The host executable's full path; a longer path is cut to capacity - 1 units
 * and still gives 1. => /usr/bin/host */
XELT_API int xelt_Path_GetExecutablePath(xelt_wchar* buffer, size_t capacity);
/* The host executable's file name. => host */
XELT_API int xelt_Path_GetExecutableFileName(xelt_wchar* buffer, size_t capacity);
/* The process's current working folder. => /home/u */
XELT_API int xelt_Directory_GetCurrentDirectory(xelt_wchar* buffer, size_t capacity);
/* The same current working folder (not the user's home). => /home/u */
XELT_API int xelt_Directory_GetHomeDirectory(xelt_wchar* buffer, size_t capacity);

XELT_EXTERN_C_END

#endif
