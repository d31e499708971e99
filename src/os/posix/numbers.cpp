// The wide number conversions of the C runtime: ASCII narrowed, then read in the C locale.
#include <locale.h>

#include <cstdlib>
#include <string>

#include "os/format.h"
#include "os/nls.h"
#include "os/posix/owned_locale.h"

namespace os {

namespace {

// The leading blanks skipped, then the ASCII units up to the first other unit.
std::string NarrowNumber(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsSpaceUnit(text[i])) ++i;
    std::string out;
    for (; i < text.size() && text[i] > 0 && text[i] < 0x80; ++i) out += static_cast<char>(text[i]);
    return out;
}

locale_t CLocale() {
    static const OwnedLocale loc(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0)));
    return loc.get();
}

}  // namespace

std::int32_t WToL(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsSpaceUnit(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        if (value > 2147483648LL) value = 2147483648LL;  // saturated; digits may go on
    }
    if (negative) return static_cast<std::int32_t>(-value);
    return value > 2147483647LL ? 2147483647 : static_cast<std::int32_t>(value);
}

double WToF(std::u16string_view text) {
    const std::string narrow = NarrowNumber(text);
    const locale_t loc = CLocale();
    if (loc == static_cast<locale_t>(0)) return std::strtod(narrow.c_str(), nullptr);
    return strtod_l(narrow.c_str(), nullptr, loc);
}

}  // namespace os
