// Character tests through glibc's C.UTF-8 character data, and the user's number conventions.
#include "os/nls.h"

#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

#include <cstring>
#include <memory>
#include <type_traits>

#include "os/codepage.h"
#include "os/posix/owned_locale.h"

namespace os {

namespace {

// One locale for the process, so the answer does not follow the host's setlocale: under "C"
// glibc knows no letter beyond ASCII. Freed at unload; a later call falls back to ASCII.
locale_t g_utf8CType = static_cast<locale_t>(0);

locale_t Utf8CType() {
    static const OwnedLocale owner(&g_utf8CType,
                                   newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0)));
    return g_utf8CType;
}

// A locale string in the codeset of its own category.
std::u16string Widen(const char* bytes, const char* codeset) {
    const int n = static_cast<int>(std::strlen(bytes));
    if (n == 0) return {};
    const std::uint32_t cp = CodePageOfCodeset(codeset);
    std::u16string out(static_cast<std::size_t>(n) * 2, u'\0');
    const int units = MultiByteToWide(cp, bytes, n, out.data(), static_cast<int>(out.size()));
    out.resize(units > 0 ? static_cast<std::size_t>(units) : 0);
    return out;
}

}  // namespace

int IsAlphaUnit(char16_t unit) {
    const locale_t loc = Utf8CType();
    if (loc == static_cast<locale_t>(0)) {
        return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') ? 1 : 0;
    }
    return iswalpha_l(static_cast<wint_t>(unit), loc);
}

int IsSpaceUnit(char16_t unit) {
    const locale_t loc = Utf8CType();
    if (loc == static_cast<locale_t>(0)) return unit == u' ' || (unit >= 9 && unit <= 13) ? 1 : 0;
    return iswspace_l(static_cast<wint_t>(unit), loc);
}

bool UserNumericSeparators(NumericSeparators& separators) {
    const locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return false;
    // Freed also when memory runs out while the texts are made.
    const std::unique_ptr<std::remove_pointer_t<locale_t>, decltype(&freelocale)> owner(
        loc, &freelocale);
    const char* codeset = nl_langinfo_l(_NL_NUMERIC_CODESET, loc);
    separators.decimalPoint = Widen(nl_langinfo_l(RADIXCHAR, loc), codeset);
    separators.thousands = Widen(nl_langinfo_l(THOUSEP, loc), codeset);
    return true;
}

}  // namespace os
