// The 16-bit printf-style formatter.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>

#include "os/format.h"

namespace {

// Formats into fixed stack buffers with os::FormatW and checks both the returned count and the
// text. A successful call returns the units written without the terminator; a refused format
// returns -1 and leaves the text empty. Cases with room to spare go through this helper, which
// checks that count and text agree, while the refusal and capacity tests call FormatW directly on
// buffers they fill or size themselves.
std::u16string F(const char16_t* format, auto... args) {
    char16_t buf[128];
    int n = os::FormatW(buf, 128, format, args...);
    std::u16string s(buf);
    EXPECT_EQ(n < 0 ? 0u : static_cast<size_t>(n), s.size());
    return s;
}

TEST(FormatW, Directives) {
    const char16_t* name = u"caf\u00E9";
    EXPECT_EQ(F(u"%s|%ls", name, u"x"), u"caf\u00E9|x");
    EXPECT_EQ(F(u"%hs", "narrow"), u"narrow");
    // %ld takes a 32-bit argument here, unlike the 64-bit long of Linux.
    EXPECT_EQ(F(u"%ld", static_cast<int32_t>(-2147483647 - 1)), u"-2147483648");
    EXPECT_EQ(F(u"%d %i", 42, -7), u"42 -7");
    EXPECT_EQ(F(u"%u", 4294967295u), u"4294967295");
    EXPECT_EQ(F(u"%04d-%02d-%03d", 2026, 3, 41), u"2026-03-041");
    // The sign counts towards the width and precedes the zeros: -42 in %05d gives "-0042", five
    // units.
    EXPECT_EQ(F(u"%5d|%-5d|%05d", -42, 42, -42), u"  -42|42   |-0042");
    EXPECT_EQ(F(u"%x %X %08X", 255u, 255u, 0xBEEFu), u"ff FF 0000BEEF");
    EXPECT_EQ(F(u"%p", reinterpret_cast<void*>(0x7ff8abc)), u"0000000007FF8ABC");
    EXPECT_EQ(F(u"%lld", -9000000000LL), u"-9000000000");
    EXPECT_EQ(F(u"%zu", static_cast<size_t>(123)), u"123");
    EXPECT_EQ(F(u"%c%c", u'a', 0x263A), u"a\u263A");
    EXPECT_EQ(F(u"%.2s|%6s|%-4s|", u"abc", u"ab", u"ab"), u"ab|    ab|ab  |");
    // Each star takes an int ahead of its value: 4 is the width of 7, and 1 the precision of
    // "xyz".
    EXPECT_EQ(F(u"%*d|%.*s", 4, 7, 1, u"xyz"), u"   7|x");
    EXPECT_EQ(F(u"100%%"), u"100%");
    EXPECT_EQ(F(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)");
}

TEST(FormatW, UnknownDirectiveGivesEmptyText) {
    for (const char16_t* format : {u"abc %q", u"%", u"%lf", u"x%y%d"}) {
        // The junk shows that a refusal itself empties the buffer, even after literal text such as
        // "abc ".
        char16_t buf[32] = u"junk";
        EXPECT_EQ(os::FormatW(buf, 32, format, 1), -1);
        EXPECT_EQ(buf[0], 0);
    }
}

// Widths and precisions past 1,000,000 are refused before any arithmetic on
// them can overflow; the text is then empty.
TEST(FormatW, OutOfRangeWidthsAndPrecisionsGiveEmptyText) {
    // A negative star width means left-justified at its absolute value, which for this one does
    // not fit an int.
    constexpr int kMin = -2147483647 - 1;
    struct Row {
        const char16_t* format;
        int star;
        int expected;  // units written; -1: refused
    } rows[] = {
        {u"%2147483648d", 0, -1},  // digits beyond int
        {u"%99999999999999999999d", 0, -1},
        {u"%1000001d", 0, -1},
        {u"%.1000001d", 0, -1},
        {u"%*d", kMin, -1},
        {u"%*d", 1000001, -1},
        {u"%+.*d", 2147483647, -1},
        {u"%1000000d", 0, 31},  // in range: cut at the buffer
        {u"%*d", -1000000, 31},
        {u"%.*d", -5, 1},  // a negative precision counts as none
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(i);
        char16_t buf[32] = u"junk";
        // The star argument is passed only where the format consumes it; otherwise %d would print
        // it instead of 7.
        const int n = std::u16string_view(row.format).find(u'*') != std::u16string_view::npos
                          ? os::FormatW(buf, 32, row.format, row.star, 7)
                          : os::FormatW(buf, 32, row.format, 7);
        EXPECT_EQ(n, row.expected);
        if (row.expected < 0) {
            EXPECT_EQ(buf[0], 0);
        }
    }
}

TEST(FormatW, CutsAtCapacityAndTerminates) {
    char16_t buf[8];
    // The full text has 12 units; 7 fit beside the terminator, and the count is of those written,
    // not those needed as with snprintf.
    EXPECT_EQ(os::FormatW(buf, 8, u"%s-%d", u"abcdef", 12345), 7);
    EXPECT_EQ(std::u16string(buf), u"abcdef-");
    char16_t one[1] = {u'x'};
    EXPECT_EQ(os::FormatW(one, 1, u"abc"), 0);
    EXPECT_EQ(one[0], 0);
}

}  // namespace
