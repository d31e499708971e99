/* The flat interface's alert and assertion boxes and the current conversion path. */
#ifndef XELT_DIAGNOSTICS_H
#define XELT_DIAGNOSTICS_H

#include <stddef.h>

#include "xelt/api.h"
#include "xelt/xchar.h"

XELT_EXTERN_C_BEGIN

/* Shows an error box with an OK button; always 0. On Linux the box is the
 * line "caption: text" on the standard error stream, and the call returns at once.
 * Null texts show as empty ones. */
XELT_API int xelt_Alert(const xelt_wchar* text, const xelt_wchar* caption);

/* The release assertion: shows the box "Torvid Release Assertion", then traces
 * "RELEASE ASSERT: " and the same text (level 4); always 0; the process goes on.
 *   (u"n > 0", u"C:\\src\\reader", 120) => u"n > 0 in 'reader' at line 120"
 *   with the conversion path u"C:\\docs\\input.pdf" =>
 *     u"n > 0 in 'reader' at line 120 converting 'input.pdf'"
 * A null expression or file counts as empty. */
XELT_API int xelt_Assert(const xelt_wchar* expression, const xelt_wchar* file, int line);

/* Copies the current conversion path with its 0; 0 when it is empty, buffer
 * is null or capacity is not above its length. Capacity comes first here. */
XELT_API int xelt_GetCurrentConversionPath(size_t capacity, xelt_wchar* buffer);
/* Sets the path of the document being converted; empty or null clears it, as
 * does a path there is no memory to copy; always 0. */
XELT_API int xelt_SetCurrentConversionPath(const xelt_wchar* path);

XELT_EXTERN_C_END

#endif
