// A locale object of the layer's own, freed with the library (glibc locales are heap objects).
#pragma once

#include <locale.h>

namespace os {

class OwnedLocale {
  public:
    explicit OwnedLocale(locale_t loc) : m_loc(loc) {}
    ~OwnedLocale() {
        if (m_loc != static_cast<locale_t>(0)) freelocale(m_loc);
    }
    OwnedLocale(const OwnedLocale&) = delete;
    OwnedLocale& operator=(const OwnedLocale&) = delete;
    locale_t get() const { return m_loc; }

  private:
    locale_t m_loc;
};

}  // namespace os
