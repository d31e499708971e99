/* The library's wide text unit: one UTF-16 code unit. */
#ifndef XELT_XCHAR_H
#define XELT_XCHAR_H

/*
 * Every wide string, buffer capacity and string field of the interface is
 * counted in 16-bit UTF-16 units. Literals are written u"...". In C++ the
 * wide string type is std::u16string.
 */
#ifdef __cplusplus
#include <string>
typedef char16_t xelt_wchar;
static_assert(sizeof(xelt_wchar) == 2, "wide units are 16 bits");
namespace xelt {
using wstring = std::u16string;
}
#else
#include <uchar.h>
typedef char16_t xelt_wchar;
#endif

#endif
