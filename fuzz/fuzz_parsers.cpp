// Fuzzing of the number parsers, the month names and PDF dates, with what each result must agree
// with.
#include <locale.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "xelt/dates.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

locale_t CLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Accepted texts are ASCII; anything else narrows to a unit no parser takes.
std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c > 0 && c < 0x80 ? static_cast<char>(c) : '\x01';
    return out;
}

void CheckNumbers(const std::u16string& s) {
    const std::string narrow = Narrow(s);
    int value = 12345;
    if (xelt_Integer_TryParse(s.c_str(), &value)) {
        char* end = nullptr;
        errno = 0;
        long long expected = std::strtoll(narrow.c_str(), &end, 10);
        Check(*end == 0 && !narrow.empty() && narrow[0] != ' ');
        if (expected > 2147483647LL) expected = 2147483647LL;
        if (expected < -2147483648LL) expected = -2147483648LL;
        Check(value == expected);
    } else {
        Check(value == 12345);
    }
    double d = 0.25;
    if (xelt_Double_TryParse(s.c_str(), &d)) {
        // The strict grammar is a part of strtod's: the whole text is read, to the same value.
        char* end = nullptr;
        const double expected = strtod_l(narrow.c_str(), &end, CLocale());
        Check(*end == 0 && !narrow.empty());
        Check(std::memcmp(&expected, &d, sizeof d) == 0);
        Check(narrow.find_first_of("xXnNiIpP \t") == std::string::npos);
    } else {
        Check(d == 0.25);
    }
}

void CheckMonth(const std::u16string& s) {
    int month = -7, abbreviated = -7;
    const int rc = xelt_Month_TryParse(s.c_str(), &month, &abbreviated);
    if (rc) {
        Check(month >= 1 && month <= 12);
        Check(abbreviated == 0 || abbreviated == 1);
    } else {
        Check(month == -7);
    }
}

void CheckPdfDate(const std::u16string& s, std::size_t capacity, bool toUtc) {
    char16_t out[40];
    std::memset(out, 0xAB, sizeof out);
    const int rc = xelt_PdfTime2LocalTime(s.c_str(), capacity, out, toUtc);
    if (capacity == 0) {
        Check(rc == 0);
        return;
    }
    std::size_t n = 0;
    while (n < capacity && out[n]) ++n;
    Check(n < capacity);  // always terminated within the buffer
    if (!rc) Check(n == 0);
    if (rc && s.empty()) Check(n == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t control = data[0];
    ++data, --size;
    // Half the inputs are bytes widened (ASCII texts come often), half UTF-16 units.
    std::u16string s;
    if (control & 1) {
        for (std::size_t i = 0; i + 1 < size; i += 2)
            s += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    } else {
        for (std::size_t i = 0; i < size; ++i) s += static_cast<char16_t>(data[i]);
    }
    if (const std::size_t nul = s.find(u'\0'); nul != std::u16string::npos) s.resize(nul);
    CheckNumbers(s);
    CheckMonth(s);
    CheckPdfDate(s, (control >> 2) % 40, control & 2);
    return 0;
}
