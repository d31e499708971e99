// Dates, numbers and month names: the month table, the two parsers, PDF dates under set zones, the
// separators.
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <regex>
#include <set>

#include "os/fs.h"
#include "platform/month_names.h"
#include "support/child.h"
#include "support/low_memory.h"
#include "xelt/char_class.h"
#include "xelt/dates.h"

namespace {

// Turns UTF-16 text into a byte string, because gtest messages and SCOPED_TRACE take narrow text.
std::string Utf8(std::u16string_view s) { return os::ToNative(s); }

// ---- Month names ----

TEST(MonthTable, RowsLanguagesAndTheMap) {
    // The counts add up to 293, the row total checked below, so a row moved from one language to
    // another fails here even though the total still fits.
    const std::map<std::u16string, int> perLanguage = {
        {u"da", 19}, {u"de", 23}, {u"en", 23}, {u"es", 23}, {u"fi", 12}, {u"fr", 20}, {u"it", 24},
        {u"nl", 22}, {u"no", 23}, {u"pl", 23}, {u"pt", 23}, {u"ru", 23}, {u"sv", 23}, {u"tr", 12}};
    std::map<std::u16string, int> counted;
    std::vector<std::u16string> order;
    int rows = 0;
    // The table has no stored length: it ends at the row whose language code is null.
    for (const SMonthName* row = g_monthNames; row->m_languageCode; ++row, ++rows) {
        const std::u16string language = row->m_languageCode;
        // A language is added only when it differs from the row before. If its rows were split
        // into two runs it would be added twice, and the size would be 15 instead of 14.
        if (order.empty() || order.back() != language) order.push_back(language);
        ++counted[language];
        EXPECT_GE(row->m_month, 1u);
        EXPECT_LE(row->m_month, 12u);
        for (const char16_t* c = row->m_name; *c; ++c) {
            // Lower case and precomposed: no combining mark, nothing that lowers further.
            EXPECT_FALSE(*c >= 0x300 && *c <= 0x36F) << Utf8(row->m_name);
            EXPECT_EQ(torvid::pal::WToLower(*c), *c) << Utf8(row->m_name);
        }
    }
    EXPECT_EQ(rows, 293);
    EXPECT_EQ(counted, perLanguage);
    EXPECT_EQ(order.size(), 14u);  // each language in one run, in the table's order
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));

    // The map keeps a name's first row; every later row of that name agrees with it.
    const auto& map = MonthNameMap();
    // 293 rows give 174 different names, so 119 rows repeat an earlier name. That is the number
    // counted as skipped below.
    EXPECT_EQ(map.size(), 174u);
    int skipped = 0;
    std::set<std::u16string> seen;
    for (const SMonthName* row = g_monthNames; row->m_languageCode; ++row) {
        const auto& kept = map.at(row->m_name);
        // insert reports false for a name already seen. The first row of a name must be the one
        // the map kept, language included, while a repeat need only agree on month and flag.
        if (!seen.insert(row->m_name).second) {
            ++skipped;
            EXPECT_EQ(kept.m_month, row->m_month) << Utf8(row->m_name);
            EXPECT_EQ(kept.m_abbreviated, row->m_abbreviated) << Utf8(row->m_name);
        } else {
            EXPECT_EQ(std::u16string(kept.m_languageCode), row->m_languageCode);
        }
    }
    EXPECT_EQ(skipped, 119);
    EXPECT_EQ(std::u16string(map.at(u"abr").m_languageCode), u"es");
}

// The expected month of -1 means the parser left it unwritten. The abbreviated flag is different:
// it is written even when the name is unknown, 0 without a final point and 1 with one, as "ma" and
// "m." show.
TEST(MonthTryParse, TheRowsThatDifferAndTheRules) {
    struct Row {
        const char16_t* text;
        int result, month, abbreviated;
    } rows[] = {
        {u"M\u00C4RZ", 1, 3, 0},   {u"Sept.", 1, 9, 1},
        {u"sept", 1, 9, 1},                             // the flag of the row
        {u"lug", 1, 7, 0},         {u"lug.", 1, 7, 1},  // the flag of the point
        {u"mayis", 1, 5, 0},       {u"may\u0131s", 0, -1, 0},
        {u"KASIM", 0, -1, 0},  // I lowers to i, not to U+0131
        {u"kas\u0131m", 1, 11, 0}, {u"\u042F\u041D\u0412\u0410\u0420\u042C", 1, 1, 0},  // ЯНВАРЬ
        {u"abr", 1, 4, 1},         {u"AO\u00DBT", 1, 8, 0},
        {u"x.", 0, -1, 1},  // the point already set the flag
        {u"ma", 0, -1, 0},         {u"m.", 0, -1, 1},
        {u"mar ", 0, -1, 0},       {u"Mrz.", 1, 3, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Utf8(row.text));
        // Both start at -1, which no successful parse gives, so an output that was not written can
        // be told from a written 0.
        int month = -1, abbreviated = -1;
        EXPECT_EQ(xelt_Month_TryParse(row.text, &month, &abbreviated), row.result);
        EXPECT_EQ(month, row.month);
        EXPECT_EQ(abbreviated, row.abbreviated);
    }

    // Every name of the table, and its upper-case form (where that lowers back), is found.
    for (const SMonthName* row = g_monthNames; row->m_languageCode; ++row) {
        std::u16string upper;
        for (const char16_t* c = row->m_name; *c; ++c)
            upper += static_cast<char16_t>(torvid::pal::WToUpper(*c));
        for (const std::u16string& text : {std::u16string(row->m_name), upper}) {
            if (text.find(u'I') != std::u16string::npos &&
                std::u16string(row->m_name).find(u'\u0131') != std::u16string::npos)
                continue;
            int month = 0, abbreviated = 0;
            ASSERT_EQ(xelt_Month_TryParse(text.c_str(), &month, &abbreviated), 1) << Utf8(text);
            EXPECT_EQ(static_cast<std::uint32_t>(month), MonthNameMap().at(row->m_name).m_month);
        }
    }
}

// A refusal for a null argument or for the length comes before any output is written, unlike a
// refusal for an unknown name, which has already set the flag.
TEST(MonthTryParse, ArgumentsAndLengths) {
    int month = -1, abbreviated = -1;
    EXPECT_EQ(xelt_Month_TryParse(nullptr, &month, &abbreviated), 0);
    EXPECT_EQ(xelt_Month_TryParse(u"", &month, &abbreviated), 0);
    EXPECT_EQ(xelt_Month_TryParse(u"jan", nullptr, &abbreviated), 0);
    EXPECT_EQ(xelt_Month_TryParse(u"jan", &month, nullptr), 0);
    EXPECT_EQ(xelt_Month_TryParse(u"j", &month, &abbreviated), 0);
    // These lengths lie on either side of the upper limit: 256 units are refused at once, while
    // 255 get as far as the lookup and fail there. At the lower end one unit is refused in the
    // same early way, and two are looked up.
    const std::u16string long256(256, u'a'), long255(255, u'a');
    EXPECT_EQ(xelt_Month_TryParse(long256.c_str(), &month, &abbreviated), 0);
    EXPECT_EQ(month, -1);
    EXPECT_EQ(abbreviated, -1);  // nothing written before the length test
    EXPECT_EQ(xelt_Month_TryParse(long255.c_str(), &month, &abbreviated), 0);
    // The flag has gone from -1 to 0, which shows that the 255-unit text passed the length test
    // and failed only because no such name exists.
    EXPECT_EQ(abbreviated, 0);
}

// ---- Numbers ----

TEST(IntegerTryParse, AcceptedAndRefusedTexts) {
    // A number beyond the int range is accepted and held at the nearer end, so 99999999999 gives
    // 2147483647. Leading zeros do not count towards the size: 25 of them before 42 still give 42.
    // A refused text leaves the 99 in place.
    struct Row {
        const char16_t* text;
        int result, value;
    } rows[] = {
        {u"+0", 1, 0},
        {u"-12", 1, -12},
        {u"007", 1, 7},
        {u"2147483647", 1, 2147483647},
        {u"-2147483648", 1, -2147483647 - 1},
        {u"99999999999", 1, 2147483647},
        {u"-99999999999", 1, -2147483647 - 1},
        {u"000000000000000000000000042", 1, 42},
        {u"+", 0, 99},
        {u"-", 0, 99},
        {u"12a", 0, 99},
        {u"1.0", 0, 99},
        {u" 1", 0, 99},
        {u"1 ", 0, 99},
        {u"--1", 0, 99},
        {u"\uFF11", 0, 99},        // fullwidth one
        {u"\u0661\u0662", 0, 99},  // Arabic-Indic digits
        {u"", 0, 99},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Utf8(row.text));
        // No accepted row has the value 99, so finding it afterwards proves that a refused text
        // wrote nothing.
        int value = 99;
        EXPECT_EQ(xelt_Integer_TryParse(row.text, &value), row.result);
        EXPECT_EQ(value, row.value);
    }
    int value = 99;
    EXPECT_EQ(xelt_Integer_TryParse(nullptr, &value), 0);
    EXPECT_EQ(xelt_Integer_TryParse(u"1", nullptr), 0);
}

TEST(DoubleTryParse, AcceptedAndRefusedTexts) {
    // Too large a number is still a success and gives an infinity of its sign, and too small a one
    // gives 0. Digits may be missing on one side of the point but not on both, and an exponent
    // needs a digit of its own.
    struct Row {
        const char16_t* text;
        int result;
        double value;
    } rows[] = {
        {u"1.", 1, 1.0},
        {u".5", 1, 0.5},
        {u"-.5e-3", 1, -0.0005},
        {u"1E+05", 1, 100000.0},
        {u"007", 1, 7.0},
        {u"+2.25", 1, 2.25},
        {u"-0", 1, -0.0},
        {u"0.1", 1, 0.1},
        {u"1e999", 1, HUGE_VAL},
        {u"-1e999", 1, -HUGE_VAL},
        {u"1e-999", 1, 0.0},
        {u"4.9e-324", 1, 4.9e-324},
        {u"123456789012345678901234567890", 1, 123456789012345678901234567890.0},
        {u".", 0, 99},
        {u"e5", 0, 99},
        {u"1e", 0, 99},
        {u"1e+", 0, 99},
        {u"1.5.2", 0, 99},
        {u"1,5", 0, 99},
        {u"inf", 0, 99},
        {u"nan", 0, 99},
        {u"0x10", 0, 99},
        {u" 1", 0, 99},
        {u"1 ", 0, 99},
        {u"+", 0, 99},
        {u"\uFF11.5", 0, 99},
        {u"", 0, 99},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Utf8(row.text));
        double value = 99;
        EXPECT_EQ(xelt_Double_TryParse(row.text, &value), row.result);
        EXPECT_EQ(value, row.value);
        // -0.0 and 0.0 compare equal, so the check above would not notice a lost minus sign in
        // "-0".
        EXPECT_EQ(std::signbit(value), std::signbit(row.value));
    }
    // A text longer than any short buffer.
    const std::u16string longText = u"1." + std::u16string(400, u'0') + u"1e2";
    double value = 0;
    EXPECT_EQ(xelt_Double_TryParse(longText.c_str(), &value), 1);
    // The 1 stands 401 places after the point, far below what a double can hold, so the value is
    // exactly 1 times 10 to the power 2. Had the end of the text been cut off, the exponent would
    // be lost and the result would be 1.
    EXPECT_EQ(value, 100.0);
    EXPECT_EQ(xelt_Double_TryParse(nullptr, &value), 0);
    EXPECT_EQ(xelt_Double_TryParse(u"1", nullptr), 0);
}

// Correct rounding on every path (short, 16 to 19 digits, long mantissas, the
// edges of the range), against the C library's reading of the same text.
TEST(DoubleTryParse, RoundsAsTheCLibraryOnManyNumbers) {
    // strtod_l with a "C" locale of its own reads the point as a point whatever locale the process
    // has, so the reference value does not depend on the environment.
    const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    ASSERT_NE(c, static_cast<locale_t>(0));
    // The seed is fixed, so every run tests the same numbers and a failure can be repeated.
    std::mt19937_64 random(42);
    // The texts sit close to rounding borders. 9007199254740993 is 2^53 + 1, midway between two
    // doubles, and goes to the even one, 9007199254740992. The pair ending in 327e-324 and
    // 328e-324 lies on either side of half the smallest double: the first gives 0, the second that
    // smallest double. Likewise 1.7976931348623158e308 still rounds down to the largest double,
    // while the one ending in 159 becomes infinity.
    const char* fixed[] = {
        "9007199254740993",        "9007199254740992.5",      "2.2250738585072011e-308",
        "2.4703282292062327e-324", "2.4703282292062328e-324", "1.7976931348623157e308",
        "1.7976931348623158e308",  "1.7976931348623159e308",  "0.1",
        "123456789012345678",      "1234567890123456789",     "12345678901234567890",
        "8.98846567431158e307",    "4.4501477170144023e-308", "7.2057594037927933e16"};
    // An ASSERT inside this lambda leaves only the lambda, so the loops go on with the next number
    // after a failure.
    auto check = [&](const std::string& text) {
        const std::u16string wide(text.begin(), text.end());
        double value = 0;
        ASSERT_EQ(xelt_Double_TryParse(wide.c_str(), &value), 1) << text;
        const double expected = strtod_l(text.c_str(), nullptr, c);
        // The bytes are compared, not the values, so a result of -0.0 where 0.0 is expected counts
        // as a difference.
        ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0)
            << text << ": " << value << " != " << expected;
    };
    for (const char* text : fixed) check(text);
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        // One round in seven draws 1 to 40 digits, the others 1 to 20, so mantissas too long for
        // 64 bits turn up regularly among the short ones.
        const int digits = 1 + static_cast<int>(random() % (i % 7 == 0 ? 40 : 20));
        // The point may fall anywhere from before the first digit to after the last. When it
        // equals digits the loop never reaches it, and the text has no point at all.
        const int point = static_cast<int>(random() % (digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point) text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        // The exponent runs from -350 to 349, which goes past the range of a double at both ends,
        // so overflow and underflow are drawn as well.
        if (random() % 2) text += "e" + std::to_string(static_cast<int>(random() % 700) - 350);
        if (random() % 3 == 0) text = "-" + text;
        check(text);
    }
    // Halfway between two doubles, ties to even.
    for (std::uint64_t m = (std::uint64_t{1} << 53) - 50; m < (std::uint64_t{1} << 53) + 50; ++m)
        check(std::to_string(2 * m + 1) + "e0");
    freelocale(c);
}

// Looks for the locale's entry in the test locale directory. Tests that need a locale which was
// not built skip instead of failing.
bool HaveLocale(const char* name) {
    struct stat st {};
    return stat((std::string(XELT_TEST_LOCPATH) + "/" + name).c_str(), &st) == 0;
}

// The locale is set in a child because setlocale and LOCPATH act on the whole process and would
// reach the other tests. Under this locale the C library reads "1,5" as a number; the parser must
// still refuse it and take "1.5".
TEST(DoubleTryParse, ReadsThePointUnderACommaLocale) {
    if (!HaveLocale("de_DE.UTF-8")) GTEST_SKIP() << "no test locale de_DE.UTF-8";
    const int rc = xelt_test::RunInChild([] {
        setenv("LOCPATH", XELT_TEST_LOCPATH, 1);
        // Code 10 tells a locale that could not be set from codes 1 to 3, which are failures of
        // the parser.
        if (!setlocale(LC_ALL, "de_DE.UTF-8")) _exit(10);
        double value = 0;
        int rc = 0;
        if (xelt_Double_TryParse(u"1.5", &value) != 1 || value != 1.5)
            rc = 1;
        else if (xelt_Double_TryParse(u"1,5", &value) != 0)
            rc = 2;
        else if (xelt_Double_TryParse(u"1e999", &value) != 1 || value != HUGE_VAL)
            rc = 3;
        // glibc keeps its copy of LOCPATH for good; a leak checker's exit pass would report it.
        _exit(rc);
        return rc;
    });
    EXPECT_EQ(rc, 0);
}

// ---- Time ----

// Runs body in a child whose local time zone is tz.
int InZone(const char* tz, const std::function<int()>& body) {
    return xelt_test::RunInChild([&] {
        setenv("TZ", tz, 1);
        // tzset makes the C library read the new TZ before body runs. The change ends with the
        // child, so the parent keeps its own zone.
        tzset();
        return body();
    });
}

// The buffer always has 64 units; capacity is only what the function is told, so it must not be
// more than 64. The returned string stops at the first 0, and the '#' filling would show up in it
// if that 0 were put in the wrong place.
std::u16string Pdf(const char16_t* date, bool toUtc, int* result = nullptr, size_t capacity = 64) {
    char16_t out[64];
    std::fill(std::begin(out), std::end(out), u'#');
    const int rc = xelt_PdfTime2LocalTime(date, capacity, out, toUtc);
    if (result) *result = rc;
    return out;
}

TEST(PdfTime, FieldsAsTheyStand) {
    // After the two leading units come four for the year and two for each later field. Excess
    // minutes carry once into the hour and excess hours lose 24 once, with no change to the day:
    // 10:95 becomes 11:35, and 99:99 becomes 100:39 and then 76:39. Seconds are left as they are,
    // and so is the zone offset at the end, which does not shift the time.
    struct Row {
        const char16_t* date;
        const char16_t* out;
    } rows[] = {
        {u"D:20230415103000+02'00'", u"2023-04-15 10:30:00"},
        {u"D:2023", u"2023-00-00 00:00:00"},
        {u"D:202304", u"2023-04-00 00:00:00"},
        {u"D:2023041", u"2023-04-00 00:00:00"},  // a field without all its units is 0
        {u"D:20230415109500", u"2023-04-15 11:35:00"},
        {u"D:20231231236000", u"2023-12-31 00:00:00"},
        {u"D:20231231999999", u"2023-12-31 76:39:99"},
        {u"D:", u"00-00-00 00:00:00"},
        {u"XY20230415", u"2023-04-15 00:00:00"},  // the two leading units are not read
        {u"D:2023-4-5", u"2023--4--5 00:00:00"},  // signs are taken
        {u"D:2023 4 5", u"2023-04-05 00:00:00"},
        {u"D:20230415101-", u"2023-04-15 10:01:00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Utf8(row.date));
        int rc = 0;
        EXPECT_EQ(Pdf(row.date, false, &rc), row.out);
        EXPECT_EQ(rc, 1);
    }
    int rc = 0;
    // An empty date counts as success and gives an empty text. The short buffer below also gives
    // an empty text, so only the return value tells the two apart.
    EXPECT_EQ(Pdf(u"", false, &rc), u"");
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(Pdf(u"D:20230415103000", false, &rc, 19), u"");  // 19 units do not fit
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Pdf(u"D:20230415103000", false, &rc, 20), u"2023-04-15 10:30:00");
    EXPECT_EQ(rc, 1);
    char16_t out[4] = u"abc";
    EXPECT_EQ(xelt_PdfTime2LocalTime(nullptr, 4, out, false), 0);
    EXPECT_EQ(xelt_PdfTime2LocalTime(u"D:2023", 0, out, false), 0);
    EXPECT_EQ(xelt_PdfTime2LocalTime(u"D:2023", 4, nullptr, false), 0);
    // None of the three refused calls wrote to the buffer. This differs from a buffer that is
    // merely too short, which is given an empty text.
    EXPECT_EQ(std::u16string(out), u"abc");
}

TEST(PdfTime, ToUtcTakesTheDaylightSavingOfTheDateItself) {
    // CET-1 means one hour ahead of UTC, so 10:30 in January becomes 09:30 and in July, with
    // summer time, 08:30. Overlong hours wrap first: 23:60 becomes 00:00 of the same day, and the
    // hour taken off then leads to 23:00 of the day before. February 31 is read as March 3. The
    // June date of 1960 loses one hour, not two.
    struct Row {
        const char16_t* date;
        const char16_t* cet;  // under CET-1CEST
        const char16_t* utc;  // under UTC0
    } rows[] = {
        {u"D:20230115103000", u"2023-01-15 09:30:00", u"2023-01-15 10:30:00"},
        {u"D:20230715103000", u"2023-07-15 08:30:00", u"2023-07-15 10:30:00"},
        {u"D:20231231236000", u"2023-12-30 23:00:00", u"2023-12-31 00:00:00"},
        {u"D:20230101003000", u"2022-12-31 23:30:00", u"2023-01-01 00:30:00"},
        {u"D:19600601120000", u"1960-06-01 11:00:00", u"1960-06-01 12:00:00"},  // before 1970
        {u"D:20230231", u"2023-03-02 23:00:00", u"2023-03-03 00:00:00"},        // normalised
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Utf8(row.date));
        // The texts are compared inside the child, since only a number comes back from it: 0 for
        // equal, 1 for different.
        EXPECT_EQ(InZone("CET-1CEST,M3.5.0,M10.5.0/3",
                         [&] { return Pdf(row.date, true) == row.cet ? 0 : 1; }),
                  0);
        EXPECT_EQ(InZone("UTC0", [&] { return Pdf(row.date, true) == row.utc ? 0 : 1; }), 0);
    }
    // The fields alone, before any date the conversion can make sense of, still print.
    EXPECT_EQ(InZone("UTC0",
                     [&] {
                         int rc = 0;
                         Pdf(u"D:", true, &rc);
                         return rc == 1 ? 0 : 1;
                     }),
              0);
}

TEST(CurrentTime, Iso8601AndSystemTime) {
    char16_t text[32];
    std::fill(std::begin(text), std::end(text), u'#');
    // The text has 20 units and its closing 0 makes 21. Given room for 20, the call fails, writes
    // the needed 21 into len and leaves the text alone, so a caller can ask for the size first.
    size_t len = 20;
    EXPECT_EQ(xelt_CurrentTime2ISO8601(text, &len), 0);
    EXPECT_EQ(len, 21u);
    EXPECT_EQ(text[0], u'#');
    EXPECT_EQ(xelt_CurrentTime2ISO8601(nullptr, &len), 0);
    EXPECT_EQ(xelt_CurrentTime2ISO8601(text, nullptr), 0);
    len = 21;
    // The clock may move to the next second during the call, so the time is taken on both sides of
    // it and the text may match either one.
    const time_t before = time(nullptr);
    EXPECT_EQ(xelt_CurrentTime2ISO8601(text, &len), 1);
    const time_t after = time(nullptr);
    EXPECT_EQ(len, 21u);
    const std::string iso = Utf8(text);
    ASSERT_TRUE(std::regex_match(iso, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << iso;
    char expect[2][32];
    for (int i = 0; i < 2; ++i) {
        tm utc{};
        const time_t t = i == 0 ? before : after;
        gmtime_r(&t, &utc);
        strftime(expect[i], sizeof expect[i], "%Y-%m-%dT%H:%M:%SZ", &utc);
    }
    EXPECT_TRUE(iso == expect[0] || iso == expect[1]) << iso;

    // The eight fields are year, month, day of the week, day, hour, minute, second and
    // millisecond. The month counts from 1 and the weekday from 0 for Sunday, which is why tm_mon
    // needs 1 added and tm_wday does not.
    uint16_t st[8] = {};
    const time_t now = time(nullptr);
    xelt_GetSystemTime(st);
    tm utc{};
    gmtime_r(&now, &utc);
    EXPECT_EQ(st[0], utc.tm_year + 1900);
    EXPECT_EQ(st[1], utc.tm_mon + 1);
    EXPECT_EQ(st[2], utc.tm_wday);
    EXPECT_EQ(st[3], utc.tm_mday);
    EXPECT_LT(st[4], 24);
    EXPECT_LT(st[5], 60);
    // A second of 60 is let through, as struct tm allows it for a leap second.
    EXPECT_LT(st[6], 61);
    EXPECT_LT(st[7], 1000);
    xelt_GetSystemTime(nullptr);
}

// ---- The user's settings ----

TEST(Separators, FollowTheUsersLocaleAndLeaveTheProcessLocaleAlone) {
    // With the "C" locale there is nothing to report: the result is 0 and the '#' put into the
    // buffer beforehand must still be there.
    struct Row {
        const char* locale;
        const char16_t* decimal;
        int thousandsResult;
        const char16_t* thousands;
    } rows[] = {
        {"de_DE.UTF-8", u",", 1, u"."},  // '.' between thousands
        {"fr_FR.UTF-8", u",", 1, u"."},  // a narrow no-break space between thousands
        {"en_US.UTF-8", u".", 1, u","}, {"en_US.CP1252", u".", 1, u","},
        {"C", u".", 0, u"#"},  // no thousands separator
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.locale);
        // GTEST_SKIP returns from the test, so one missing locale also ends the rows after it. "C"
        // needs no entry in the directory.
        if (std::string(row.locale) != "C" && !HaveLocale(row.locale))
            GTEST_SKIP() << "no test locale " << row.locale;
        const int rc = xelt_test::RunInChild([&] {
            setenv("LOCPATH", XELT_TEST_LOCPATH, 1);
            setenv("LANG", row.locale, 1);
            // LC_ALL and LC_NUMERIC take precedence over LANG. If either stayed set, the row's
            // locale would not be the one in effect.
            unsetenv("LC_ALL");
            unsetenv("LC_NUMERIC");
            // The host's own locale stays what it was.
            const std::string before = setlocale(LC_ALL, nullptr);
            char16_t decimal[16], thousands[16] = u"#";
            int rc = 0;
            if (xelt_GetDecimalSeparator(decimal, 16) != 1 ||
                std::u16string(decimal) != row.decimal)
                rc = 1;
            else if (xelt_GetThousandsSeparator(thousands, 16) != row.thousandsResult ||
                     std::u16string(thousands) != row.thousands)
                rc = 2;
            else if (before != setlocale(LC_ALL, nullptr) || localeconv()->decimal_point[0] != '.')
                rc = 3;
            _exit(rc);  // see above: LOCPATH's copy
            return rc;
        });
        EXPECT_EQ(rc, 0) << "1: decimal, 2: thousands, 3: process locale changed";
    }
}

// A buffer that is too short is left untouched: after the refused thousands call the ',' from the
// decimal call before it is still there. A locale that cannot be loaded also gives 0, but there
// the buffer is set to the empty text.
TEST(Separators, Buffers) {
    if (!HaveLocale("de_DE.UTF-8")) GTEST_SKIP() << "no test locale de_DE.UTF-8";
    const int rc = xelt_test::RunInChild([] {
        setenv("LOCPATH", XELT_TEST_LOCPATH, 1);
        setenv("LANG", "de_DE.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("LC_NUMERIC");
        char16_t buf[4] = u"##";
        int rc = 0;
        if (xelt_GetDecimalSeparator(buf, 1) != 0 || buf[0] != u'#')
            rc = 1;  // "," and its 0 need 2 units
        else if (xelt_GetDecimalSeparator(nullptr, 4) != 0)
            rc = 2;
        else if (xelt_GetDecimalSeparator(buf, 2) != 1 || buf[0] != u',' || buf[1] != 0)
            rc = 3;
        else if (xelt_GetThousandsSeparator(buf, 1) != 0 || buf[0] != u',')
            rc = 4;
        else if (xelt_GetThousandsSeparator(nullptr, 4) != 0)
            rc = 5;
        // A user locale that does not exist: nothing read, the empty text.
        setenv("LANG", "xx_XX.UTF-8", 1);
        // These checks come after a change of LANG and so cannot join the chain above. Testing rc
        // first keeps the number of the earliest failure.
        if (rc == 0 && (xelt_GetDecimalSeparator(buf, 4) != 0 || buf[0] != 0)) rc = 6;
        if (rc == 0 && xelt_GetThousandsSeparator(buf, 4) != 0) rc = 7;
        _exit(rc);
        return rc;
    });
    EXPECT_EQ(rc, 0);
}

TEST(PivotYear, FromTheUsersCalendarSetting) {
    xelt_test::ScopedTempDir dir;
    // The settings are looked up below XDG_CONFIG_HOME, so pointing it at an empty directory keeps
    // the user's real settings out of the results.
    xelt_test::ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
    EXPECT_EQ(xelt_GetPivotYear(), 2029);  // no settings file
    mkdir((dir.path() + "/TorvidDocuments").c_str(), 0700);
    const std::string file = dir.path() + "/TorvidDocuments/HKEY_CURRENT_USER.reg";
    const std::string key =
        "[HKEY_CURRENT_USER\\Control Panel\\International\\Calendars\\TwoDigitYearMax]\n";
    // Only the value named "1" counts, and only when it is a number. In every other row the answer
    // falls back to 2029, the same as with no file.
    struct Row {
        std::string values;
        int pivot;
    } rows[] = {
        {"\"1\"=\"2049\"\n", 2049},
        {"\"2\"=\"2049\"\n", 2029},  // another calendar's
        {"\"1\"=\"soon\"\n", 2029},
        {"", 2029},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.values);
        xelt_test::WriteFile(file, key + row.values);
        // The file is rewritten for each row within one process, so the year has to be read afresh
        // at each call. A remembered 2049 would fail the second row.
        EXPECT_EQ(xelt_GetPivotYear(), row.pivot);
    }
}

// ---- Out of memory ----

// The parsers and queries give their failure results; no exception reaches the host.
TEST(DatesAndNumbers, NoExceptionLeavesAFunctionWhenMemoryRunsOut) {
    if (!xelt_test::CanExhaustMemory()) GTEST_SKIP() << "the sanitizer's allocator fails hard";
    // Halfway between two doubles in its first 19 digits and longer than the
    // parser's own buffer: read through a copy.
    const std::u16string halfway = u"9007199254740993." + std::u16string(200, u'0') + u"1";
    double value = 0;
    ASSERT_EQ(xelt_Double_TryParse(halfway.c_str(), &value), 1);
    // 9007199254740993 alone is a tie and would round to the even 9007199254740992. The final 1,
    // more than 200 digits further on, lifts it above the middle, so ...994 appears only if the
    // whole text was read.
    ASSERT_EQ(value, 9007199254740994.0);
    const int rc = xelt_test::RunWithMemoryExhausted([&halfway] {
        double d = 0.25;
        // A failure for lack of memory has to look like a refused text: result 0 and the caller's
        // 0.25 unchanged.
        if (xelt_Double_TryParse(halfway.c_str(), &d) != 0 || d != 0.25) return 1;
        if (xelt_Double_TryParse(u"2.5", &d) != 1 || d != 2.5) return 2;  // needs no memory
        int month = -1, abbreviated = -1;
        if (xelt_Month_TryParse(u"SEPTIEMBRE", &month, &abbreviated) != 0) return 3;
        if (xelt_GetPivotYear() != 2029) return 4;
        char16_t separator[16];
        // Either 0 or 1 is accepted here, because whether the separator can still be found without
        // memory is left open. What counts is that the call returns normally.
        if (xelt_GetDecimalSeparator(separator, 16) > 1) return 5;
        if (xelt_GetThousandsSeparator(separator, 16) > 1) return 6;
        return 0;
    });
    EXPECT_EQ(rc, 0) << "99: an exception left a function";
}

}  // namespace
