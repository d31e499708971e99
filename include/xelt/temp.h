/* The flat interface's temporary folders, the temporary-file hook and the folder prefix. */
#ifndef XELT_TEMP_H
#define XELT_TEMP_H

#include <stddef.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "xelt/api.h"
#include "xelt/xchar.h"

/*
 * Each process gets a folder of its own, <T>\<prefix>\pid_<id>, where <T> is
 * the system's temporary folder ($TMPDIR, $TMP, $TEMP, $TEMPDIR or /tmp) and
 * the prefix is "TorvidDocuments" unless the host sets another. On Linux the
 * prefix folder, when the library makes it, gets the mode of /tmp (01777) and
 * each pid_ folder is its owner's alone (0700). Folders of processes that no
 * longer run are deleted by later processes of the same user.
 */

XELT_EXTERN_C_BEGIN

/* Called with the full path of each temporary file about to be made; true lets
 * it be made, false vetoes it. */
typedef bool (*xelt_TempFileHook)(const xelt_wchar* path);

/* This process's temporary folder, made when missing. 1 when the buffer is not
 * null and the capacity exceeds the folder's length; 0 when it does not fit or
 * the folder cannot be made.
 *   (pid 42, TMPDIR=/tmp) => /tmp\TorvidDocuments\pid_42 */
XELT_API int xelt_Directory_GetTorvidTempDirectory(xelt_wchar* buffer, unsigned int capacity);
/* Sets the hook asked before each temporary file is made; null removes it. => 1 */
XELT_API int xelt_SetTempFileIsAboutToBeCreated(xelt_TempFileHook hook);
/* Sets the name of the folder under <T> that holds the per-process folders.
 *   u"conv" => 1 (/tmp\conv\pid_42) ; u"" => 1 (/tmp\pid_42) ;
 *   u"/srv/t" => 1 (/srv/t\pid_42) ; null or 260 units and more => 0, unchanged */
XELT_API int xelt_SetTempRootName(const xelt_wchar* name);

XELT_EXTERN_C_END

#endif
