// Character data of one UTF-16 unit through glibc's C.UTF-8 locale, and the user's number
// conventions.
#include "os/nls.h"

#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <type_traits>

#include "os/codepage.h"

namespace os {

namespace {

// One locale for the process, so the answer does not follow the host's
// setlocale: under "C" glibc knows no letter beyond ASCII. Made on first use
// and freed when the library unloads, so load and unload cycles leak nothing.
std::atomic<locale_t> g_utf8{static_cast<locale_t>(0)};

locale_t Utf8CType() {
    locale_t loc = g_utf8.load(std::memory_order_acquire);
    if (loc != static_cast<locale_t>(0)) return loc;
    locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (made == static_cast<locale_t>(0)) return made;
    if (!g_utf8.compare_exchange_strong(loc, made, std::memory_order_acq_rel)) {
        freelocale(made);  // another thread was first
        return loc;
    }
    return made;
}

// After every exit-time destructor of the library, before its start-up
// hook's last call (priority 101).
__attribute__((destructor(102))) void FreeUtf8CType() {
    locale_t loc = g_utf8.exchange(static_cast<locale_t>(0), std::memory_order_acq_rel);
    if (loc != static_cast<locale_t>(0)) freelocale(loc);
}

bool IsAsciiLetter(char16_t unit) {
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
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
    if (loc == static_cast<locale_t>(0)) return IsAsciiLetter(unit) ? 1 : 0;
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

char16_t LowerUnit(char16_t unit) {
    if (unit < 0x80) return unit >= u'A' && unit <= u'Z' ? unit + 32 : unit;
    const locale_t loc = Utf8CType();
    if (loc == static_cast<locale_t>(0)) return unit;
    const wint_t lower = towlower_l(static_cast<wint_t>(unit), loc);
    // A unit whose lower case lies beyond the first plane stays as it is.
    return lower <= 0xFFFF ? static_cast<char16_t>(lower) : unit;
}

}  // namespace os
