// A locale object of the layer's own, made on first use and freed with the library.
#pragma once

#include <locale.h>

namespace os {

// Owns the locale held in a plain slot. The slot is a trivial global that
// outlives every destructor, so a call made later in the unload (a last
// clean-up) reads null and falls back instead of using a freed locale.
//   locale_t g_loc;  locale_t Loc() { static const OwnedLocale o(&g_loc, newlocale(...)); return
//   g_loc; }
class OwnedLocale {
  public:
    OwnedLocale(locale_t* slot, locale_t loc) : m_slot(slot) { *slot = loc; }
    ~OwnedLocale() {
        const locale_t loc = *m_slot;
        *m_slot = static_cast<locale_t>(0);
        if (loc != static_cast<locale_t>(0)) freelocale(loc);
    }
    OwnedLocale(const OwnedLocale&) = delete;
    OwnedLocale& operator=(const OwnedLocale&) = delete;

  private:
    locale_t* m_slot;
};

}  // namespace os
