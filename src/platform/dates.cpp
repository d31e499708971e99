// Dates, numbers and month names, and the user's separators and two-digit-year pivot.
#include <algorithm>
#include <boost/format.hpp>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "os/format.h"
#include "os/nls.h"
#include "os/registry.h"
#include "os/time.h"
#include "platform/decimal_double.h"
#include "platform/month_names.h"
#include "platform/no_throw.h"
#include "xelt/char_class.h"
#include "xelt/dates.h"
#include "xelt/xelt.h"

namespace {

constexpr std::size_t kIsoCapacity = 21;          // "YYYY-MM-DDThh:mm:ssZ" and its 0
constexpr std::size_t kSeparatorCapacity = 16;    // the decimal separator's buffer
constexpr std::size_t kMonthNameMaxLength = 255;  // longer texts are no month
constexpr std::size_t kPdfDateCapacity = 64;
constexpr int kDefaultPivotYear = 2029;

constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;  // far beyond 32 bits, far below 64
// Digits are '0'..'9' as torvid::pal::IsDigit0to9 tests them, tested inline: (unsigned)(c - '0')
// <= 9.

// w followed by n decimal digits at p (w and the digits below 10^19 together):
// eight at a time, as the digits of 16-bit units packed into one 64-bit word.
std::uint64_t AccumulateDigits(const xelt_wchar* p, long n, std::uint64_t w) {
    for (; n >= 8; n -= 8, p += 8) {
        std::uint64_t low, high;
        std::memcpy(&low, p, sizeof low);
        std::memcpy(&high, p + 4, sizeof high);
        auto pack = [](std::uint64_t x) {  // the low byte of each unit, in order
            return (x & 0xFF) | ((x >> 8) & 0xFF00) | ((x >> 16) & 0xFF0000) |
                   ((x >> 24) & 0xFF000000);
        };
        std::uint64_t val = pack(low) | (pack(high) << 32);
        val -= 0x3030303030303030ull;
        val = (val * 10) + (val >> 8);
        constexpr std::uint64_t kMask = 0x000000FF000000FFull;
        constexpr std::uint64_t kMul1 = 0x000F424000000064ull;  // 100 + (1000000 << 32)
        constexpr std::uint64_t kMul2 = 0x0000271000000001ull;  // 1 + (10000 << 32)
        val = (((val & kMask) * kMul1) + (((val >> 16) & kMask) * kMul2)) >> 32;
        w = w * 100000000 + static_cast<std::uint32_t>(val);
    }
    for (; n > 0; --n, ++p) w = w * 10 + static_cast<unsigned>(*p - u'0');
    return w;
}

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
    // One pass checks the text and notes where its parts are; short numbers
    // are then read directly, others narrowed (in a loop the compiler
    // vectorises) for from_chars.
    auto digitRun = [](const xelt_wchar*& p) {
        const xelt_wchar* start = p;
        while (static_cast<unsigned>(*p) - u'0' <= 9) ++p;
        return p - start;
    };
    const xelt_wchar* p = s;
    const bool negative = *p == u'-';
    if (*p == u'+' || *p == u'-') ++p;
    const xelt_wchar* const integer = p;
    const long integerCount = digitRun(p);
    const xelt_wchar* fraction = p;
    long fractionCount = 0;
    if (*p == u'.') {
        fraction = ++p;
        fractionCount = digitRun(p);
    }
    if (integerCount + fractionCount == 0) return 0;
    long exponent = 0;
    if (*p == u'e' || *p == u'E') {
        const bool negativeExponent = *++p == u'-';
        if (*p == u'+' || *p == u'-') ++p;
        const xelt_wchar* digits = p;
        if (digitRun(p) == 0) return 0;
        for (; digits < p && exponent < 100000000; ++digits)
            exponent = exponent * 10 + (*digits - u'0');
        if (negativeExponent) exponent = -exponent;
    }
    if (*p != 0) return 0;

    // The first significant digit against the point: 10^magnitude <= |value| < 10^(magnitude + 1).
    long leading = 0;
    while (leading < integerCount && integer[leading] == u'0') ++leading;
    long magnitude;
    if (leading < integerCount) {
        magnitude = integerCount - leading - 1 + exponent;
    } else {
        long zeros = 0;
        while (zeros < fractionCount && fraction[zeros] == u'0') ++zeros;
        if (zeros == fractionCount) {  // all zeros
            *value = negative ? -0.0 : 0.0;
            return 1;
        }
        magnitude = exponent - zeros - 1;
    }
    // Far beyond the range of double: the runtime's infinity or 0.
    if (magnitude > 310 || magnitude < -330) {
        *value = magnitude > 0 ? (negative ? -HUGE_VAL : HUGE_VAL) : (negative ? -0.0 : 0.0);
        return 1;
    }
    // Up to 15 digits and a power of ten up to 22 are exact doubles: one rounding, as from_chars.
    const long digits = integerCount + fractionCount;
    const long power = exponent - fractionCount;
    if (digits <= 15 && power >= -22 && power <= 22) {
        static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        std::uint64_t mantissa = 0;
        for (long i = 0; i < integerCount; ++i) mantissa = mantissa * 10 + (integer[i] - u'0');
        for (long i = 0; i < fractionCount; ++i) mantissa = mantissa * 10 + (fraction[i] - u'0');
        const double m = static_cast<double>(mantissa);
        const double v = power < 0 ? m / kPowers[-power] : m * kPowers[power];
        *value = negative ? -v : v;
        return 1;
    }
    // Up to 19 significant digits: the product with the power of ten, rounded once.
    const long integerZeros = std::min(leading, integerCount);
    long fractionZeros = 0;
    if (integerZeros == integerCount)
        while (fractionZeros < fractionCount && fraction[fractionZeros] == u'0') ++fractionZeros;
    const long significant = digits - integerZeros - fractionZeros;
    const long fromInteger = std::min(integerCount - integerZeros, 19L);
    const long fromFraction = std::min(fractionCount - fractionZeros, 19L - fromInteger);
    std::uint64_t w = AccumulateDigits(integer + integerZeros, fromInteger, 0);
    w = AccumulateDigits(fraction + fractionZeros, fromFraction, w);
    if (significant <= 19) {
        const double v = DecimalToDouble(w, power);
        *value = negative ? -v : v;
        return 1;
    }
    // More digits: the first 19 decide when they round alike however the rest goes on.
    const long q = power + (significant - 19);
    const double below = DecimalToDouble(w, q), above = DecimalToDouble(w + 1, q);
    if (std::memcmp(&below, &above, sizeof below) == 0) {
        *value = negative ? -below : below;
        return 1;
    }
    // from_chars takes no '+'.
    const xelt_wchar* const from = *s == u'+' ? s + 1 : s;
    const std::size_t n = static_cast<std::size_t>(p - from);
    char small[128];
    std::string large;
    char* begin = small;
    if (n > sizeof small) {
        // No room for the copy: the number is not read, and no exception reaches the host.
        try {
            large.resize(n);
        } catch (...) {
            return 0;
        }
        begin = large.data();
    }
    for (std::size_t i = 0; i < n; ++i) begin[i] = static_cast<char>(from[i]);
    const char* const out = begin + n;
    // from_chars reads '.' whatever the process's locale, as the check does.
    double parsed = 0;
    const auto [stop, error] = std::from_chars(begin, out, parsed);
    if (error == std::errc() && stop == out)
        *value = parsed;
    else if (error == std::errc::result_out_of_range)
        *value = magnitude > 0 ? (negative ? -HUGE_VAL : HUGE_VAL) : (negative ? -0.0 : 0.0);
    else
        return NoThrow(0, [&] {
            *value = os::WToF(std::u16string_view(s, static_cast<std::size_t>(p - s)));
            return 1;
        });
    return 1;
}

XELT_API int xelt_Integer_TryParse(const xelt_wchar* s, int* value) {
    if (!s || !value) return 0;
    const bool negative = *s == u'-';
    const xelt_wchar* const digits = s + (*s == u'+' || *s == u'-');
    const xelt_wchar* p = digits;
    unsigned digit = static_cast<unsigned>(*p) - u'0';
    if (digit > 9) return 0;  // no digit, the empty text included
    std::uint64_t magnitude = digit;
    int count = 1;
    while ((digit = static_cast<unsigned>(*++p) - u'0') <= 9 && ++count <= 18)
        magnitude = magnitude * 10 + digit;
    if (digit <= 9) {
        // Beyond 18 digits: the runtime's 32-bit conversion saturates once the
        // digits after the leading zeros pass ten; the rest only has to be digits.
        while (static_cast<unsigned>(*p) - u'0' <= 9) ++p;
        const xelt_wchar* first = digits;
        while (first < p && *first == u'0') ++first;
        magnitude = 0;
        if (p - first > 10)
            magnitude = kSaturated;
        else
            for (; first < p; ++first) magnitude = magnitude * 10 + (*first - u'0');
    }
    if (*p != 0) return 0;
    if (negative)
        *value = magnitude >= 2147483648u ? INT32_MIN : -static_cast<int>(magnitude);
    else
        *value = magnitude > 2147483647u ? INT32_MAX : static_cast<int>(magnitude);
    return 1;
}

XELT_API int xelt_Month_TryParse(const xelt_wchar* s, int* month, int* abbreviated) {
    return NoThrow(0, [&] {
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
    });
}

XELT_API int xelt_GetDecimalSeparator(xelt_wchar* dst, size_t capacity) {
    return NoThrow(0, [&] {
        os::NumericSeparators user;
        bool read = os::UserNumericSeparators(user);
        if (read && user.decimalPoint.size() >= kSeparatorCapacity) read = false;  // does not fit
        // Copied whether or not it was read: the empty text after a failure.
        if (!CopyOut(read ? user.decimalPoint : std::u16string(), dst, capacity)) return 0;
        return read ? 1 : 0;
    });
}

XELT_API int xelt_GetThousandsSeparator(xelt_wchar* dst, size_t capacity) {
    return NoThrow(0, [&] {
        // Read from a locale object of its own: switching the process's locale
        // would race with every thread that reads or sets it.
        if (!dst || capacity < 2) return 0;
        os::NumericSeparators user;
        if (!os::UserNumericSeparators(user) || user.thousands.empty()) return 0;
        // The separator that goes with the decimal point, not the locale's own.
        const bool commaDecimal = !user.decimalPoint.empty() && user.decimalPoint[0] == u',';
        return CopyOut(commaDecimal ? u"." : u",", dst, capacity) ? 1 : 0;
    });
}

XELT_API int xelt_GetPivotYear(void) {
    return NoThrow(kDefaultPivotYear, [&] {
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
    });
}

}  // extern "C"
