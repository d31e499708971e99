/* The flat interface's dates, numbers and month names, and the user's separators. */
#ifndef XELT_DATES_H
#define XELT_DATES_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "xelt/api.h"
#include "xelt/xchar.h"

XELT_EXTERN_C_BEGIN

/* ---- Time ---- */

/* The current UTC time as "YYYY-MM-DDThh:mm:ssZ" (20 units and a 0) when dst
 * holds *len >= 21 units; *len is 21 on return in every case.
 *   *len 21 => 1, u"2026-12-26T13:05:00Z"; *len 20 => 0, dst untouched, *len 21;
 *   len null => 0 */
XELT_API int xelt_CurrentTime2ISO8601(xelt_wchar* dst, size_t* len);

/* The current UTC time laid out as a Windows SYSTEMTIME: year, month (1-12),
 * weekday (0 = Sunday), day, hour, minute, second, millisecond. Null is ignored. */
XELT_API void xelt_GetSystemTime(uint16_t st[8]);

/* A PDF date ("D:YYYYMMDDHHmmSS", the zone part unread) as "YYYY-MM-DD hh:mm:ss".
 * Missing fields are 0; minutes of 60 and more carry into the hour, hours wrap
 * at 24, nothing carries into the day. With toUtc the fields are local time
 * (daylight saving of that date) converted to UTC.
 *   u"D:20230415103000+02'00'" => u"2023-04-15 10:30:00"; u"D:2023" => u"2023-00-00 00:00:00"
 *   u"D:20230415109500" => u"2023-04-15 11:35:00"; u"" => u"" (1)
 *   TZ=CET-1CEST,M3.5.0,M10.5.0/3, toUtc: u"D:20230715103000" => u"2023-07-15 08:30:00"
 * 0 for a null date or out, a capacity of 0, or a text that does not fit (out is then u""). */
XELT_API int xelt_PdfTime2LocalTime(const xelt_wchar* pdfDate, size_t capacity, xelt_wchar* out,
                                    bool toUtc);

/* ---- Numbers ---- */

/* A decimal number with nothing around it: sign, digits, '.', digits (one digit
 * at least), an exponent. Read with '.' whatever the process's locale.
 *   u"1." => 1.0; u".5" => 0.5; u"-.5e-3" => -0.0005; u"1E+05" => 100000.0
 *   u"." u"e5" u"1e" u"1,5" u"inf" u"0x10" u" 1" => 0, value untouched */
XELT_API int xelt_Double_TryParse(const xelt_wchar* s, double* value);

/* A whole number: an optional sign and the digits 0-9, nothing else; beyond
 * 32 bits it saturates.
 *   u"+0" => 0; u"-12" => -12; u"99999999999" => 2147483647 (1)
 *   u"+" u"12a" u"1.0" u" 1" u"\xFF11" => 0, value untouched */
XELT_API int xelt_Integer_TryParse(const xelt_wchar* s, int* value);

/* A month name or short form in Danish, German, English, Spanish, Finnish,
 * French, Italian, Dutch, Norwegian, Polish, Portuguese, Russian, Swedish or
 * Turkish, in any case, with an optional final '.' that marks it abbreviated.
 *   u"MÄRZ" => 3, 0; u"Sept." => 9, 1; u"sept" => 9, 1; u"lug" => 7, 0; u"lug." => 7, 1
 *   u"mayıs" u"ma" => 0; u"x." => 0 with *abbreviated 1 */
XELT_API int xelt_Month_TryParse(const xelt_wchar* s, int* month, int* abbreviated);

/* ---- The user's settings ---- */

/* The user's decimal separator (u"," for de_DE); 0 when it cannot be read
 * (dst then gets u"") or when dst is null or holds no more units than it. */
XELT_API int xelt_GetDecimalSeparator(xelt_wchar* dst, size_t capacity);
/* The thousands separator that goes with the user's decimal separator: u"."
 * when that is ',', else u","; 0 when the user's locale has no thousands
 * separator, or dst is null or below 2 units. The process's locale is not touched. */
XELT_API int xelt_GetThousandsSeparator(xelt_wchar* dst, size_t capacity);
/* The latest year a two-digit year stands for: 2029 unless the user set another. */
XELT_API int xelt_GetPivotYear(void);

XELT_EXTERN_C_END

#endif
