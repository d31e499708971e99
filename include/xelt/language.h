/* The flat interface's language functions: language tags and ids. */
#ifndef XELT_LANGUAGE_H
#define XELT_LANGUAGE_H

#include <stddef.h>

#include "xelt/api.h"
#include "xelt/xchar.h"

XELT_EXTERN_C_BEGIN

/* Languages are ids: 1 is no language, 2 to 233 are languages. Tags are
 * lower-case ASCII: a language code ("de"), optionally with "-" and a country
 * code ("de-at"), and "c", "ast" and "sr-rs@latin". */

/* The language id of a tag, A to Z matched as a to z, stored in *language
 * (1 when the tag is unknown); 1 when a language was found, else 0. Null
 * pointers store nothing and give 0.
 *   u"De-DE" => 89, 1;  u"de" => 89, 1;  u"zh" => 45, 1;  u"de_DE" => 1, 0;  u" de" => 1, 0 */
XELT_API int xelt_GetLanguageFromName(const xelt_wchar* name, int* language);

/* The tag of a language id, written with its terminating 0 into buffer of
 * capacity units; 1 when written, else 0 and the buffer untouched. A
 * capacity below 6 is refused whatever the tag.
 *   (89, buf, 6) => u"de", 1;  (89, buf, 5) => 0;  (167, buf, 11) => 0;
 *   (167, buf, 12) => u"sr-rs@latin", 1;  (39, buf, 6) => 0;  (29, buf, 6) => u"az", 1 */
XELT_API int xelt_GetNameFromLanguage(int language, xelt_wchar* buffer, size_t capacity);

/* The language id of the user's locale (on Linux the first of LC_ALL,
 * LC_MESSAGES and LANG that is set), stored in *language: the tag of its
 * language and country, else of its language alone; 1 when found, else 0
 * with *language 1. Null gives 0.
 *   en_US.UTF-8 => 60, 1;  de_DE.UTF-8 => 89, 1;  fr_SN.UTF-8 => 80, 1;  C => 1, 0 */
XELT_API int xelt_GetSystemLanguage(int* language);

XELT_EXTERN_C_END

#endif
