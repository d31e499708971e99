/* The flat interface's file and folder family, and the folder walk. */
#ifndef XELT_FILES_H
#define XELT_FILES_H

#include <stddef.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "xelt/api.h"
#include "xelt/xchar.h"

/*
 * Paths are used as given (a relative path is relative to the current
 * folder); both separators are accepted. Every failure is reported through
 * the result: 0, or -1 for xelt_File_FileSize.
 *
 * On Linux: names are case-sensitive; "hidden" means a name starting with
 * "."; "read-only" means the owner has no write permission, and the library
 * refuses to delete such a file, write to it or copy onto it even when run
 * as root; an open file can be deleted, as nothing denies sharing. A name
 * holding a backslash cannot be addressed (it would read as a separator):
 * the walk passes over such an entry.
 */

XELT_EXTERN_C_BEGIN

/* Called for each entry of a walk with its full path and the caller's user
 * pointer; non-zero goes on, 0 ends the walk of the folder it was called in. */
typedef int (*TraverseCallback)(const xelt_wchar* path, void* user);

/* 1 for an existing folder (links followed); null, empty, missing or a file => 0. */
XELT_API int xelt_Directory_Exists(const xelt_wchar* path);
/* Creates the folder and every missing parent. /t/a/b with only /t => 1;
 * an existing folder => 0 (nothing to create); a path through a file => 0. */
XELT_API int xelt_Directory_CreateDirectory(const xelt_wchar* path);
/* Removes what the full path names: an empty folder or a file; with recursive,
 * everything inside first, hidden entries included. Links are removed, never
 * entered, the named path included (also with a final separator). A non-empty
 * folder without recursive => 0; an empty path => 0. */
XELT_API int xelt_Directory_Delete(const xelt_wchar* path, bool recursive);
/* Walks a folder: each entry's path is the folder joined with its name
 * (/t + a => /t\a). Each folder level is listed whole first; with recursive a
 * folder's own walk comes before its folder callback; links are reported,
 * never entered. Without includeHidden, entries named ".x" are skipped.
 * The result counts the callbacks that returned non-zero; a null path or a
 * folder that cannot be listed => 0 with no callback. A callback that throws
 * ends the walk, and its exception reaches the caller unchanged. */
XELT_API int xelt_Directory_Traverse(const xelt_wchar* path, void* user,
                                     TraverseCallback fileCallback,
                                     TraverseCallback directoryCallback, int recursive,
                                     int includeHidden);
/* 1 for an existing file (anything that exists and is not a folder). */
XELT_API int xelt_File_Exists(const xelt_wchar* path);
/* Copies a file with its permissions and modification time. An existing
 * destination => 0 without overwrite; a read-only destination => 0 always. */
XELT_API int xelt_File_Copy(const xelt_wchar* source, const xelt_wchar* destination,
                            bool overwrite);
/* As xelt_File_Copy, then deletes the source; 1 once the copy is made, even
 * when the source cannot be deleted. */
XELT_API int xelt_File_Move(const xelt_wchar* source, const xelt_wchar* destination,
                            bool overwrite);
/* Deletes a file (a link itself, not its target); a read-only file => 0. */
XELT_API int xelt_File_Delete(const xelt_wchar* path);
/* Size in bytes, links followed, as its low 32 bits (4 GiB + 5 => 5); failure => -1. */
XELT_API int xelt_File_FileSize(const xelt_wchar* path);
/* Sets or clears read-only (the owner's write permission), other bits kept. */
XELT_API int xelt_File_SetReadOnly(const xelt_wchar* path, bool readOnly);
/* The whole file as text, read as UTF-8 (a leading byte-order mark dropped)
 * the way Windows' text mode reads: CR LF => LF, a byte 0x1A ends the text;
 * the text also ends at a 0. 61 0D 0A 62 => u"a\nb". A text that does not fit => 0. */
XELT_API int xelt_File_ReadAllText(const xelt_wchar* path, size_t capacity, xelt_wchar* buffer);
/* Replaces the file's content with the text: UTF-8 bytes, or UTF-16 units low
 * byte first; no byte-order mark, no line-end translation. The parent folder
 * must exist (a bare file name => 0); a read-only file is not replaced.
 *   u"\u00E9", true => C3 A9 ; u"\u00E9", false => E9 00 */
XELT_API int xelt_File_WriteAllText(const xelt_wchar* path, const xelt_wchar* text, bool utf8);
/* Appends the text as xelt_File_WriteAllText writes it, creating the file when
 * missing; a read-only file => 0. */
XELT_API int xelt_File_AppendAllText(const xelt_wchar* path, const xelt_wchar* text, bool utf8);

XELT_EXTERN_C_END

#endif
