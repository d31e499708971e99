// Locale service: the user's locale as Windows' locale queries report it, and locale names for
// LCIDs.
#pragma once

#include <optional>
#include <string>

#include "os/types.h"

namespace os {

// The ISO 639 language and ISO 3166 country names of the user's locale.
struct UserLocaleNames {
    std::u16string language;
    std::u16string country;
};

// The user's locale is the first non-empty of LC_ALL, LC_MESSAGES and LANG,
// read on every call and taken as ll[_CC][.codeset][@modifier]. C, POSIX,
// C.codeset, an unset locale and a name that is not of that form (letters
// and digits only, each name shorter than 20 units, the language at least
// two) give no locale.

// The names of the user's locale, each empty when the locale has none:
//   "de_DE.UTF-8" => "de", "DE"; "sr_RS@latin" => "sr", "RS"; "de" => "de", "";
//   "C.UTF-8" => "", ""
UserLocaleNames UserLocaleName();

// The LCID of the user's locale, from the LCID table; 0 when it has none.
// ll_CC[@modifier] is looked up by its glibc name (a modifier that no row
// names is ignored); ll alone, or an ll_CC the table lacks, takes the first
// row of the language. A row with a sort suffix stands for the row of its
// glibc name without one.
//   "de_DE.UTF-8" => 0x0407; "fr_SN" => 0x040C; "es" => 0x0C0A;
//   "sr_RS@latin" => 0x081A; "de_DE@euro" => 0x0407; "C" => 0
LCID UserDefaultLcid();

// The name that setlocale accepts for an LCID (its sort-order bits ignored):
// the glibc name with ".UTF-8" before any modifier; empty when the table
// has no row or glibc no locale for it.
//   0x0407 => "de_DE.UTF-8"; 0x081A => "sr_RS.UTF-8@latin"; 0x1404 => ""; 0 => ""
std::u16string LcidLocaleName(LCID lcid);

// Sets the C runtime's locale of the whole process for every category, as
// setlocale(LC_ALL, name) does; an empty name is the user's default. The name
// of the locale now in force, or nullopt when the name is refused:
//   u"de_DE.UTF-8" => u"de_DE.UTF-8"; u"" under LANG=fr_FR.UTF-8 => u"fr_FR.UTF-8";
//   u"xx_XX.UTF-8" => nullopt
std::optional<std::u16string> SetRuntimeLocale(const std::u16string& name);

// The calling thread's locale as an LCID. It steers nothing else on this
// system: it is only kept, per thread, for those who ask. A thread that never
// set one reports the user's default.
void SetThreadLcid(LCID lcid);
LCID ThreadLcid();

}  // namespace os
