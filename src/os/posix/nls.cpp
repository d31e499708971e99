// Character data of one UTF-16 unit through glibc's C.UTF-8 locale.
#include "os/nls.h"

#include <locale.h>
#include <wctype.h>

#include <atomic>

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

}  // namespace

int IsAlphaUnit(char16_t unit) {
    const locale_t loc = Utf8CType();
    if (loc == static_cast<locale_t>(0)) return IsAsciiLetter(unit) ? 1 : 0;
    return iswalpha_l(static_cast<wint_t>(unit), loc);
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
