// Letter test of one UTF-16 unit through glibc's C.UTF-8 character data.
#include "os/nls.h"

#include <locale.h>
#include <wctype.h>

namespace os {

namespace {

// One locale for the process, so the answer does not follow the host's setlocale: under "C"
// glibc knows no letter beyond ASCII.
locale_t g_utf8CType = static_cast<locale_t>(0);

// Frees the locale when the library is unloaded; a later call falls back to ASCII.
struct Utf8CTypeOwner {
    Utf8CTypeOwner() {
        g_utf8CType = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    }
    ~Utf8CTypeOwner() {
        const locale_t loc = g_utf8CType;
        g_utf8CType = static_cast<locale_t>(0);
        if (loc != static_cast<locale_t>(0)) freelocale(loc);
    }
};

locale_t Utf8CType() {
    static const Utf8CTypeOwner owner;
    return g_utf8CType;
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
