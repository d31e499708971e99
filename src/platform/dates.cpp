// Dates, numbers and month names, and the user's separators and two-digit-year pivot.
#include <boost/format.hpp>
#include <charconv>
#include <cstring>
#include <string>

#include "os/format.h"
#include "os/nls.h"
#include "os/registry.h"
#include "os/time.h"
#include "platform/month_names.h"
#include "xelt/char_class.h"
#include "xelt/dates.h"
#include "xelt/xelt.h"

namespace {

constexpr std::size_t kIsoCapacity = 21;          // "YYYY-MM-DDThh:mm:ssZ" and its 0
constexpr std::size_t kSeparatorCapacity = 16;    // the decimal separator's buffer
constexpr std::size_t kMonthNameMaxLength = 255;  // longer texts are no month
constexpr std::size_t kPdfDateCapacity = 64;
constexpr int kDefaultPivotYear = 2029;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }  // torvid::pal::IsDigit0to9, inline

// Copies text and its 0 when they fit in capacity units.
bool CopyOut(std::u16string_view text, xelt_wchar* dst, size_t capacity) {
    if (!dst || text.size() >= capacity) return false;
    std::memcpy(dst, text.data(), text.size() * sizeof(xelt_wchar));
    dst[text.size()] = 0;
    return true;
}

// One fixed-position field of a PDF date: units [at, at + n) when present, else 0.
int PdfField(std::u16string_view date, std::size_t at, std::size_t n) {
    if (date.size() < at + n) return 0;
    return os::WToI(date.substr(at, n));
}

}  // namespace

extern "C" {

XELT_API int xelt_CurrentTime2ISO8601(xelt_wchar* dst, size_t* len) {
    if (!len) return 0;
    int result = 0;
    os::CalendarTime utc{};
    if (dst && *len >= kIsoCapacity && os::UtcFields(os::SecondsNow(), utc)) {
        try {
            // libstdc++ has no ctype<char16_t>, so the 32-bit wide formatter is used and the
            // (ASCII) result narrowed.
            const std::wstring text =
                (boost::wformat(L"%04d-%02d-%02dT%02d:%02d:%02dZ") % utc.year % utc.month %
                 utc.day % utc.hour % utc.minute % utc.second)
                    .str();
            std::size_t n = text.size() < kIsoCapacity - 1 ? text.size() : kIsoCapacity - 1;
            for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<xelt_wchar>(text[i]);
            dst[n] = 0;
            result = 1;
        } catch (...) {
            result = 0;
        }
    }
    *len = kIsoCapacity;
    return result;
}

XELT_API void xelt_GetSystemTime(uint16_t st[8]) {
    if (!st) return;
    os::CalendarTime utc{};
    if (!os::UtcFields(os::SecondsNow(), utc)) return;
    st[0] = static_cast<uint16_t>(utc.year);
    st[1] = static_cast<uint16_t>(utc.month);
    st[2] = static_cast<uint16_t>(utc.weekday);
    st[3] = static_cast<uint16_t>(utc.day);
    st[4] = static_cast<uint16_t>(utc.hour);
    st[5] = static_cast<uint16_t>(utc.minute);
    st[6] = static_cast<uint16_t>(utc.second);
    // A second reading of the clock, as the milliseconds are taken on their own.
    st[7] = static_cast<uint16_t>((os::Clock100ns() / 10000u) % 1000u);
}

XELT_API int xelt_PdfTime2LocalTime(const xelt_wchar* pdfDate, size_t capacity, xelt_wchar* out,
                                    bool toUtc) {
    if (!pdfDate || capacity == 0 || !out) return 0;
    const std::u16string_view date(pdfDate, xelt_StrLenW(pdfDate));
    if (date.empty()) {
        out[0] = 0;
        return 1;
    }
    // The two leading units ("D:") are skipped unread; the zone part after unit 15 too.
    os::CalendarTime t{};
    t.year = PdfField(date, 2, 4);
    t.month = PdfField(date, 6, 2);
    t.day = PdfField(date, 8, 2);
    t.hour = PdfField(date, 10, 2);
    t.minute = PdfField(date, 12, 2);
    t.second = PdfField(date, 14, 2);
    if (t.minute >= 60) {
        t.minute -= 60;
        t.hour += 1;
    } else if (t.minute < 0) {
        t.minute += 60;
        t.hour -= 1;
    }
    if (t.hour >= 24)
        t.hour -= 24;
    else if (t.hour < 0)
        t.hour += 24;
    if (toUtc) {
        // The date's own daylight saving, not the present one's. A date the
        // conversion cannot represent is printed as it stands.
        std::int64_t seconds = 0;
        os::CalendarTime utc{};
        if (os::SecondsFromLocal(t, seconds) && os::UtcFields(seconds, utc)) t = utc;
    }
    char16_t text[kPdfDateCapacity];
    const int n = os::FormatW(text, kPdfDateCapacity, u"%02d-%02d-%02d %02d:%02d:%02d", t.year,
                              t.month, t.day, t.hour, t.minute, t.second);
    if (n < 0 || !CopyOut(std::u16string_view(text, static_cast<std::size_t>(n)), out, capacity)) {
        out[0] = 0;
        return 0;
    }
    return 1;
}

XELT_API int xelt_Double_TryParse(const xelt_wchar* s, double* value) {
    if (!s || !*s || !value) return 0;
    // Checked and narrowed in one pass; what is accepted is plain ASCII.
    char small[128];
    std::string large;
    char* narrow = small;
    std::size_t i = 0;
    if (s[0] == u'+' || s[0] == u'-') ++i;
    const std::size_t signEnd = i;
    std::size_t digits = 0;
    while (IsDigit(s[i])) ++i, ++digits;
    if (s[i] == u'.') {
        ++i;
        while (IsDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (s[i] == u'e' || s[i] == u'E') {
        ++i;
        if (s[i] == u'+' || s[i] == u'-') ++i;
        if (!IsDigit(s[i])) return 0;
        while (IsDigit(s[i])) ++i;
    }
    if (s[i] != 0) return 0;
    const std::size_t n = i;
    if (n > sizeof small) {
        large.resize(n);
        narrow = large.data();
    }
    for (std::size_t k = 0; k < n; ++k) narrow[k] = static_cast<char>(s[k]);
    // from_chars reads '.' whatever the process's locale, as the check does; it
    // takes no '+'. Out of range, it leaves the value to the runtime's rule
    // (infinity, or the nearest tiny number).
    double parsed = 0;
    const char* begin = narrow + (s[0] == u'+' ? signEnd : 0);
    const auto [end, error] = std::from_chars(begin, narrow + n, parsed);
    if (error == std::errc() && end == narrow + n)
        *value = parsed;
    else
        *value = os::WToF(std::u16string_view(s, n));
    return 1;
}

XELT_API int xelt_Integer_TryParse(const xelt_wchar* s, int* value) {
    if (!s || !*s || !value) return 0;
    const xelt_wchar* p = s;
    const bool negative = *p == u'-';
    if (*p == u'+' || *p == u'-') ++p;
    if (!IsDigit(*p)) return 0;
    // The runtime's 32-bit conversion saturates; digits after that still have to be digits.
    std::int64_t magnitude = 0;
    for (; IsDigit(*p); ++p) {
        magnitude = magnitude * 10 + (*p - u'0');
        if (magnitude > 2147483648LL) magnitude = 2147483648LL;
    }
    if (*p != 0) return 0;
    if (negative)
        *value = static_cast<int>(-magnitude);
    else
        *value = magnitude > 2147483647LL ? 2147483647 : static_cast<int>(magnitude);
    return 1;
}

XELT_API int xelt_Month_TryParse(const xelt_wchar* s, int* month, int* abbreviated) {
    const auto& names = MonthNameMap();  // built on the first call, whatever the arguments
    if (!s || !*s || !month || !abbreviated) return 0;
    const std::size_t length = xelt_StrLenW(s);
    if (length < 2 || length > kMonthNameMaxLength) return 0;
    std::u16string text(s, length);
    *abbreviated = 0;
    if (text.back() == u'.') {
        *abbreviated = 1;
        text.pop_back();
    }
    for (char16_t& c : text) c = static_cast<char16_t>(torvid::pal::WToLower(c));
    const auto found = names.find(text);
    if (found == names.end()) return 0;
    *month = static_cast<int>(found->second.m_month);
    if (found->second.m_abbreviated == 1) *abbreviated = 1;
    return 1;
}

XELT_API int xelt_GetDecimalSeparator(xelt_wchar* dst, size_t capacity) {
    os::NumericSeparators user;
    bool read = os::UserNumericSeparators(user);
    if (read && user.decimalPoint.size() >= kSeparatorCapacity) read = false;  // does not fit
    // Copied whether or not it was read: the empty text after a failure.
    if (!CopyOut(read ? user.decimalPoint : std::u16string(), dst, capacity)) return 0;
    return read ? 1 : 0;
}

XELT_API int xelt_GetThousandsSeparator(xelt_wchar* dst, size_t capacity) {
    // Read from a locale object of its own: switching the process's locale
    // would race with every thread that reads or sets it.
    if (!dst || capacity < 2) return 0;
    os::NumericSeparators user;
    if (!os::UserNumericSeparators(user) || user.thousands.empty()) return 0;
    // The separator that goes with the decimal point, not the locale's own.
    const bool commaDecimal = !user.decimalPoint.empty() && user.decimalPoint[0] == u',';
    return CopyOut(commaDecimal ? u"." : u",", dst, capacity) ? 1 : 0;
}

XELT_API int xelt_GetPivotYear(void) {
    int value = kDefaultPivotYear;
    auto key = os::RegistryKey::OpenCurrentUser(
        u"Control Panel\\International\\Calendars\\TwoDigitYearMax");
    char16_t text[16] = {};
    std::uint32_t size = 0;
    // The Gregorian calendar's entry, "1", holds the year as text.
    if (key && key->QueryValue(u"1", text, sizeof text - sizeof text[0], &size)) {
        int year = 0;
        if (xelt_Integer_TryParse(text, &year) && year > 0) value = year;
    }
    return value;
}

}  // extern "C"
