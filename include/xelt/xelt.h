/* The flat interface of the library: plain C functions over UTF-16 text and caller buffers. */
#ifndef XELT_XELT_H
#define XELT_XELT_H

#include <stddef.h>

#include "xelt/api.h"
#include "xelt/tracer.h"
#include "xelt/xchar.h"

/* Each family of the flat interface has a header of its own. */
#include "xelt/paths.h"
#include "xelt/files.h"
#include "xelt/settings.h"
#include "xelt/system.h"
#include "xelt/dates.h"
#include "xelt/diagnostics.h"
#include "xelt/digest.h"
#include "xelt/web.h"
#include "xelt/language.h"
#include "xelt/temp.h"
#include "xelt/modules.h"

XELT_EXTERN_C_BEGIN

/* ---- Version: 10.0.19910.1 ---- */
XELT_API int xelt_Version_GetVersionMajor(void); /* => 10 */
XELT_API int xelt_Version_GetVersionMinor(void); /* => 0 */
XELT_API int xelt_Version_GetBuildMajor(void);   /* => 19910 */
XELT_API int xelt_Version_GetBuildMinor(void);   /* => 1 */

/* ---- Debugger output ----
 * Passes the text unchanged to the debugger output (syslog at debug priority
 * on Linux). The wide form is sent as UTF-8. */
XELT_API void xelt_OutputDebugStringA(const char* text);
XELT_API void xelt_OutputDebugStringW(const xelt_wchar* text);

/* ---- Memory and string primitives ----
 * The memory functions report nothing: a null region with a non-zero count
 * does nothing, and a count of 0 touches no memory. */
/* Copies count bytes; the regions must not overlap. */
XELT_API void xelt_CopyMemory(void* destination, const void* source, size_t count);
/* Copies count bytes; the regions may overlap. */
XELT_API void xelt_MoveMemory(void* destination, const void* source, size_t count);
/* Sets count bytes to 0. */
XELT_API void xelt_ZeroMemory(void* destination, size_t count);
/* Bytes before the first 0 byte: "abc" => 3, null => 0. */
XELT_API size_t xelt_StrLenA(const char* text);
/* 16-bit units before the first 0 unit: u"\U0001F600" => 2, null => 0. */
XELT_API size_t xelt_StrLenW(const xelt_wchar* text);
/* The constant line break u"\r\n"; the same address on every call. */
XELT_API const xelt_wchar* xelt_Environment_NewLine(void);

XELT_EXTERN_C_END

#endif
