// Letter test of one UTF-16 unit through glibc's C.UTF-8 character data.
#include "os/nls.h"

#include <locale.h>
#include <wctype.h>

namespace os {

namespace {

// One locale for the process, so the answer does not follow the host's setlocale: under "C"
// glibc knows no letter beyond ASCII.
locale_t Utf8CType() {
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return loc;
}

}  // namespace

int IsAlphaUnit(char16_t unit) {
    const locale_t loc = Utf8CType();
    if (loc == static_cast<locale_t>(0)) {
        return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') ? 1 : 0;
    }
    return iswalpha_l(static_cast<wint_t>(unit), loc);
}

}  // namespace os
