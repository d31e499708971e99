/* The flat interface's folder settings: the framework's folders and files, and scanned-page
 * detection. */
#ifndef XELT_SETTINGS_H
#define XELT_SETTINGS_H

#include <stdbool.h>
#include <stddef.h>

#include "xelt/api.h"
#include "xelt/xchar.h"

/*
 * Getters take (buffer, capacity in 16-bit units) and return 1 or 0. The fit
 * rule: a null buffer, or a capacity not greater than the text's length,
 * gives 0 with nothing written; otherwise the text is copied with its
 * terminator. An unset setting gives its default, or the empty text with the
 * result each getter states.
 *
 * Setters store the text with one final backslash removed and return 1; a
 * null text gives 0 and changes nothing. An empty text clears the setting, so
 * the getter's default applies again.
 *
 * The support folder is the folder of libxelt.so itself. Folders are joined
 * with backslashes, so a returned path may mix separators
 * (/home/u/.local/share\TorvidDocuments\conv); every function of the library
 * accepts such paths.
 */

XELT_EXTERN_C_BEGIN

/* The folder of libxelt.so. => /opt/torvid/lib ; empty when unknown (1) */
XELT_API int xelt_Directory_GetSupportDirectory(xelt_wchar* buffer, size_t capacity);
/* The support folder joined with "Resources", made full; the colour-profile
 * setting plays no part. The capacity must first exceed the support folder's
 * length. => /opt/torvid/lib\Resources */
XELT_API int xelt_Directory_GetSupportResourcesDirectory(xelt_wchar* buffer, size_t capacity);

/* The fonts folder: the set one, else the system's. => /usr/share/fonts ; empty (1) */
XELT_API int xelt_Directory_GetFontDirectory(xelt_wchar* buffer, size_t capacity);
XELT_API int xelt_Directory_SetFontDirectory(const xelt_wchar* folder);

/* The fonts-database file; no default. unset => empty (1) */
XELT_API int xelt_Path_GetFontsDataBaseFile(xelt_wchar* buffer, size_t capacity);
XELT_API int xelt_Path_SetFontsDataBaseFile(const xelt_wchar* file);

/* The IRIS OCR engine's binaries; no default. unset => empty (0) */
XELT_API int xelt_Directory_GetIRISBinaryDirectory(xelt_wchar* buffer, size_t capacity);
XELT_API int xelt_Directory_SetIRISBinaryDirectory(const xelt_wchar* folder);

/* The OCR data folder: the set one, else the host executable's folder; traced
 * at level 4 whatever the buffer. => /usr/bin (for /usr/bin/conv) */
XELT_API int xelt_Directory_GetTesseractDataDirectory(xelt_wchar* buffer, size_t capacity);
/* A folder named exactly "tessdata" stores its parent: the setting names the
 * folder that holds "tessdata". Traced at level 4.
 *   /ocr/tessdata/ => /ocr ; /ocr/Tessdata => /ocr/Tessdata ; tessdata => cleared */
XELT_API int xelt_Directory_SetTesseractDataDirectory(const xelt_wchar* folder);

/* The colour-profile folder: the set one, else the support folder joined
 * with "Resources", made full. => /opt/torvid/lib\Resources */
XELT_API int xelt_Directory_GetColorProfileDirectory(xelt_wchar* buffer, size_t capacity);
XELT_API int xelt_Directory_SetColorProfileDirectory(const xelt_wchar* folder);

/* The CMap folder: the set one, else <support>\Resources\CMap. 1 only when it
 * names an existing folder; otherwise 0 with the text left in the buffer.
 * unset and no default => empty (0) */
XELT_API int xelt_Directory_GetCMapDirectory(xelt_wchar* buffer, size_t capacity);
/* 0 and no change unless the text names an existing folder (so "" is refused). */
XELT_API int xelt_Directory_SetCMapDirectory(const xelt_wchar* folder);

/* The application-data folder: the set one, else
 * <local data>\TorvidDocuments\<executable name without extension>. A missing
 * folder is made (also when the buffer then proves too small); 0 when it
 * cannot be, with the text left in the buffer.
 *   (XDG_DATA_HOME=/d, host conv) => /d\TorvidDocuments\conv */
XELT_API int xelt_Directory_GetAppDataDirectory(xelt_wchar* buffer, size_t capacity);
XELT_API int xelt_Directory_SetAppDataDirectory(const xelt_wchar* folder);

/* The user's local application-data folder: $XDG_DATA_HOME when absolute,
 * else $HOME/.local/share. 0 when there is none or it does not fit.
 *   => /home/u/.local/share */
XELT_API int xelt_Directory_GetDataDirectory(xelt_wchar* buffer, size_t capacity);
/* The all-users application-data folder. => /var/lib */
XELT_API int xelt_Directory_GetCommonDataDirectory(xelt_wchar* buffer, size_t capacity);
/* The local data folder joined with "TorvidDocuments", made when missing.
 *   => /home/u/.local/share\TorvidDocuments */
XELT_API int xelt_Directory_GetTorvidDataDirectory(xelt_wchar* buffer, size_t capacity);
/* The all-users data folder joined with "TorvidDocuments", made when missing
 * (so 0 for a user who may not write /var/lib). => /var/lib\TorvidDocuments */
XELT_API int xelt_Directory_GetTorvidCommonDataDirectory(xelt_wchar* buffer, size_t capacity);
/* The line above joined with the host executable's name without extension,
 * each level made when missing. => /var/lib\TorvidDocuments\conv */
XELT_API int xelt_Directory_GetAppCommonDataDirectory(xelt_wchar* buffer, size_t capacity);

/* Scanned-page detection, off at start. Get: null => 0. */
XELT_API int xelt_GetScannedPageDetection(bool* value);
XELT_API int xelt_SetScannedPageDetection(bool value);

XELT_EXTERN_C_END

#endif
