// A printf-style formatter over 16-bit text, independent of the C library's wide functions.
#include "os/format.h"

#include <cstdint>
#include <type_traits>

namespace os {

namespace {

// Bounded writer that keeps one unit of the buffer for the terminator. It needs cap >= 1, since
// cap - 1 would wrap round for 0; FormatW checks this first.
class Out {
  public:
    Out(char16_t* buf, std::size_t cap) : m_buf(buf), m_limit(cap - 1) {}
    void Put(char16_t c) {
        // Units past the limit are dropped but still counted, and Finish clips the count. With cap
        // 4, "abcdef" stores "abc", m_len reaches 6, and Finish writes the 0 at index 3 and
        // returns 3.
        if (m_len < m_limit) m_buf[m_len] = c;
        ++m_len;
    }
    void Repeat(char16_t c, int n) {
        for (int i = 0; i < n; ++i) Put(c);
    }
    int Finish() {
        std::size_t end = m_len < m_limit ? m_len : m_limit;
        m_buf[end] = 0;
        return static_cast<int>(end);
    }

  private:
    char16_t* m_buf;
    std::size_t m_limit;
    std::size_t m_len = 0;
};

// Widths and precisions beyond this are refused: the arithmetic on them stays in range.
constexpr int kMaxField = 1000000;

// Reads digits at p into value; false when they pass kMaxField.
bool ReadField(const char16_t*& p, int& value) {
    // value must be 0 on entry. The limit is tested after each digit, so the product never exceeds
    // 10000009 and cannot overflow. No digits at all is a success that leaves value unchanged.
    while (*p >= u'0' && *p <= u'9') {
        value = value * 10 + (*p++ - u'0');
        if (value > kMaxField) return false;
    }
    return true;
}

// The flags and fields of one directive. A precision of -1 means none was given, which differs
// from 0.
struct Spec {
    bool left = false, zero = false, plus = false, space = false;
    int width = 0, precision = -1;
};

// Writes digits (already in reverse in digits[0..n)) with sign, precision and padding.
void PutNumber(Out& out, const Spec& spec, char sign, const char* digits, int n) {
    // Precision is a minimum number of digits, and the sign counts towards the width but not the
    // precision. "%8.3d" of 5 gives zeros 2, body 3, pad 5: five spaces, then "005".
    int zeros = spec.precision > n ? spec.precision - n : 0;
    int body = n + zeros + (sign ? 1 : 0);
    int pad = spec.width > body ? spec.width - body : 0;
    // Zero padding turns the pad into leading zeros, which land after the sign: "%+06d" of 42 has
    // body 3 and pad 3 and gives "+00042". A '-' flag or a precision cancels it.
    if (spec.zero && !spec.left && spec.precision < 0) zeros += pad, pad = 0;
    if (!spec.left) out.Repeat(u' ', pad);
    if (sign) out.Put(static_cast<char16_t>(sign));
    out.Repeat(u'0', zeros);
    for (int i = n - 1; i >= 0; --i) out.Put(static_cast<char16_t>(digits[i]));
    if (spec.left) out.Repeat(u' ', pad);
}

void PutUnsigned(Out& out, const Spec& spec, char sign, std::uint64_t v, unsigned base, bool upper,
                 int minDigits = 0) {
    const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Room enough for 64 bits: at most 20 digits in base 10 and 16 in base 16, the largest
    // minDigits passed.
    char digits[24];
    int n = 0;
    // The body runs at least once, so that 0 yields the digit "0".
    do {
        digits[n++] = alphabet[v % base];
        v /= base;
    } while (v != 0);
    while (n < minDigits) digits[n++] = '0';
    // Zero with an explicit precision of 0 prints no digits, only sign and padding. A minDigits
    // above 0, as "%p" passes, keeps its zeros.
    if (spec.precision == 0 && n == 1 && digits[0] == '0' && minDigits == 0) n = 0;
    PutNumber(out, spec, sign, digits, n);
}

template <typename Char>
void PutString(Out& out, const Spec& spec, const Char* s) {
    // Stands in for a null text and obeys width and precision like any other: "%.3s" of null gives
    // "(nu".
    static const Char kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
    if (!s) s = kNull;
    int n = 0;
    while (s[n] && (spec.precision < 0 || n < spec.precision)) ++n;
    int pad = spec.width > n ? spec.width - n : 0;
    if (!spec.left) out.Repeat(u' ', pad);
    // Going through the unsigned type keeps a char above 0x7F from being sign-extended: byte E9
    // becomes U+00E9, not U+FFE9. Bytes are widened one by one, without a code page.
    for (int i = 0; i < n; ++i)
        out.Put(static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(s[i])));
    if (spec.left) out.Repeat(u' ', pad);
}

}  // namespace

// Arguments are taken in the order width, precision, value, each '*' using up one int. A failure
// part way empties the buffer, even when text was already written.
int FormatW(char16_t* buf, std::size_t cap, const char16_t* format, va_list args) {
    if (!buf || cap == 0) return -1;
    Out out(buf, cap);
    if (!format) {
        buf[0] = 0;
        return -1;
    }
    for (const char16_t* p = format; *p; ++p) {
        if (*p != u'%') {
            out.Put(*p);
            continue;
        }
        ++p;
        Spec spec;
        for (;; ++p) {
            if (*p == u'-')
                spec.left = true;
            else if (*p == u'0')
                spec.zero = true;
            else if (*p == u'+')
                spec.plus = true;
            else if (*p == u' ')
                spec.space = true;
            else
                break;
        }
        bool inRange = true;
        if (*p == u'*') {
            const int width = va_arg(args, int);
            // The range is tested before the sign is changed, because negating the smallest int
            // would overflow. A negative width means its absolute value with the '-' flag.
            inRange = width >= -kMaxField && width <= kMaxField;
            if (inRange) spec.width = width < 0 ? -width : width;
            if (width < 0) spec.left = true;
            ++p;
        } else {
            inRange = ReadField(p, spec.width);
        }
        if (inRange && *p == u'.') {
            ++p;
            // A '.' without digits counts as precision 0, not as none.
            spec.precision = 0;
            if (*p == u'*') {
                const int precision = va_arg(args, int);
                inRange = precision <= kMaxField;
                spec.precision = precision < 0 ? -1 : precision;  // negative: as if none
                ++p;
            } else {
                inRange = ReadField(p, spec.precision);
            }
        }
        if (!inRange) {
            buf[0] = 0;
            return -1;
        }
        enum { kInt, kLong, kLongLong, kShort, kSize } length = kInt;
        if (*p == u'l') {
            ++p;
            if (*p == u'l')
                ++p, length = kLongLong;
            else
                length = kLong;
        } else if (*p == u'h') {
            ++p, length = kShort;
        } else if (*p == u'z') {
            ++p, length = kSize;
        }
        auto readSigned = [&]() -> std::int64_t {
            switch (length) {
                case kLongLong:
                    return va_arg(args, long long);
                case kSize:
                    return static_cast<std::int64_t>(va_arg(args, std::size_t));
                case kShort:
                    // Short arguments arrive promoted to int and are cut back to 16 bits here:
                    // 65535 under "%hd" prints -1, while readUnsigned keeps it as 65535 for "%hu".
                    return static_cast<short>(va_arg(args, int));
                default:
                    return va_arg(args, int);  // "%ld" is 32 bits, as the library's callers pass
            }
        };
        auto readUnsigned = [&]() -> std::uint64_t {
            switch (length) {
                case kLongLong:
                    return va_arg(args, unsigned long long);
                case kSize:
                    return va_arg(args, std::size_t);
                case kShort:
                    return static_cast<unsigned short>(va_arg(args, unsigned));
                default:
                    return va_arg(args, unsigned);
            }
        };
        switch (*p) {
            case u'd':
            case u'i': {
                std::int64_t v = readSigned();
                char sign = v < 0 ? '-' : spec.plus ? '+' : spec.space ? ' ' : 0;
                // Negation is done in unsigned arithmetic, so the smallest 64-bit value also gets
                // its magnitude without overflow.
                std::uint64_t mag =
                    v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
                PutUnsigned(out, spec, sign, mag, 10, false);
                break;
            }
            case u'u':
                // The sign is passed as 0, so the '+' and ' ' flags have no effect on unsigned
                // numbers.
                PutUnsigned(out, spec, 0, readUnsigned(), 10, false);
                break;
            case u'x':
                PutUnsigned(out, spec, 0, readUnsigned(), 16, false);
                break;
            case u'X':
                PutUnsigned(out, spec, 0, readUnsigned(), 16, true);
                break;
            case u'p': {
                auto v = reinterpret_cast<std::uintptr_t>(va_arg(args, void*));
                PutUnsigned(out, spec, 0, v, 16, true, 16);
                break;
            }
            case u'c': {
                char16_t c[2] = {static_cast<char16_t>(va_arg(args, int)), 0};
                Spec one = spec;
                one.precision = 1;
                // PutString would stop at this unit and write nothing, so the padding is done
                // here. Text after it still goes into the buffer, and the returned length counts
                // it.
                if (c[0] == 0) {  // a 0 unit is still one unit of output
                    int pad = spec.width > 1 ? spec.width - 1 : 0;
                    if (!spec.left) out.Repeat(u' ', pad);
                    out.Put(0);
                    if (spec.left) out.Repeat(u' ', pad);
                } else {
                    PutString(out, one, c);
                }
                break;
            }
            case u's':
                // Only h selects narrow text; every other length reads a char16_t pointer.
                if (length == kShort)
                    PutString(out, spec, va_arg(args, const char*));
                else
                    PutString(out, spec, va_arg(args, const char16_t*));
                break;
            case u'%':
                // Flags, width and precision before the second '%' are parsed but not applied:
                // "%5%" gives a single "%".
                out.Put(u'%');
                break;
            // Also reached when the format ends inside a directive, since *p is then the
            // terminator: "100%" returns -1 and leaves the empty text.
            default:
                buf[0] = 0;
                return -1;
        }
    }
    return out.Finish();
}

int FormatW(char16_t* buf, std::size_t cap, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    // Passing a va_list selects the overload above, as an exact parameter match is preferred to
    // the ellipsis; otherwise this would call itself.
    int n = FormatW(buf, cap, format, args);
    va_end(args);
    return n;
}

}  // namespace os
