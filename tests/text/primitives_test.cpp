// Tests of the memory and string primitives, character sets, code pages and NextUTF16Char.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "os/test_seams.h"
#include "xelt/text.h"
#include "xelt/xelt.h"

namespace {

using torvid::pal::CharsetToCodePage;
using torvid::pal::ExpandDefaultCharset;
using torvid::pal::GetActiveCodePage;
using torvid::pal::NextUTF16Char;

// Pretends the system's ANSI code page is another one for the scope.
class ScopedAnsiCodePage {
  public:
    // The destructor sets the override to 0 rather than to its earlier value, so two of these must
    // not be nested: the end of the inner one would also end the outer one's effect.
    explicit ScopedAnsiCodePage(unsigned int codePage) {
        os::testing::SetAnsiCodePageOverride(codePage);
    }
    ~ScopedAnsiCodePage() { os::testing::SetAnsiCodePageOverride(0); }
    // A copy would reset the override when it died, while the first object was still in scope.
    ScopedAnsiCodePage(const ScopedAnsiCodePage&) = delete;
    ScopedAnsiCodePage& operator=(const ScopedAnsiCodePage&) = delete;
};

// Lengths count storage units, not characters: two accented letters in UTF-8 are 4 bytes, and
// U+1F600 is 2 UTF-16 units. Null counts as 0, and text after an inner 0 is ignored.
TEST(StrLen, CountsBytesAndUnitsUpToTheFirstZero) {
    struct Narrow {
        const char* text;
        size_t expected;
    } narrow[] = {
        {nullptr, 0}, {"", 0}, {"abc", 3}, {"\xC3\xA9\xC3\xA9", 4}, {"ab\0cd", 2},
    };
    for (const auto& row : narrow) {
        // The null row needs a printable name of its own in the trace.
        SCOPED_TRACE(row.text ? row.text : "(null)");
        EXPECT_EQ(xelt_StrLenA(row.text), row.expected);
    }
    struct Wide {
        const char16_t* text;
        size_t expected;
    } wide[] = {
        {nullptr, 0},         {u"", 0},       {u"abc", 3},    {u"\U0001F600", 2},
        {u"a\U0001F600b", 4}, {u"\xD800", 1}, {u"ab\0cd", 2},
    };
    for (size_t i = 0; i < std::size(wide); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(xelt_StrLenW(wide[i].text), wide[i].expected);
    }
}

TEST(Memory, CopyMoveAndZeroTakeTheirArgumentsInOrder) {
    char buffer[8];
    // Eight bytes include the terminator, so the buffer can be compared as a C string later.
    std::memcpy(buffer, "xxxxxxx", 8);
    // The source is longer than the count. Only "abc" may arrive, and no terminator is added, so
    // the old x characters follow it.
    xelt_CopyMemory(buffer, "abcdef", 3);
    EXPECT_STREQ(buffer, "abcxxxx");

    xelt_ZeroMemory(buffer + 1, 2);
    // The explicit length of 7 keeps the two zeros in the comparison; a C string comparison would
    // stop after "a".
    EXPECT_EQ(std::string(buffer, 7), std::string("a\0\0xxxx", 7));

    // A count of 0 touches nothing.
    xelt_CopyMemory(buffer, "zz", 0);
    xelt_MoveMemory(buffer, "zz", 0);
    xelt_ZeroMemory(buffer, 0);
    EXPECT_EQ(buffer[0], 'a');
}

// A plain front-to-back copy would fail the first row: each byte written is read again as the next
// source, giving "aaaaaag" instead of "aabcdeg". The second row catches a copy that always runs
// backwards.
TEST(Memory, MoveHandlesOverlapInBothDirections) {
    struct Row {
        int destination, source;
        size_t count;
        const char* expected;
    } rows[] = {
        {1, 0, 5, "aabcdeg"},  // one byte after the source
        {0, 1, 5, "bcdeffg"},  // one byte before
        {2, 0, 5, "ababcde"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        // Each row starts from a fresh buffer, because the move changes its own source.
        char buffer[8];
        std::memcpy(buffer, "abcdefg", 8);
        xelt_MoveMemory(buffer + row.destination, buffer + row.source, row.count);
        EXPECT_STREQ(buffer, row.expected);
    }
}

// The counts are not 0 here, so it is the null pointer alone that must stop the call. The buffer
// is checked once at the end, after serving as the valid side of two calls.
TEST(Memory, NullRegionWithACountDoesNothing) {
    char buffer[4] = {'a', 'b', 'c', 0};
    xelt_CopyMemory(nullptr, "xyz", 3);
    xelt_CopyMemory(buffer, nullptr, 3);
    xelt_MoveMemory(nullptr, "xyz", 3);
    xelt_MoveMemory(buffer, nullptr, 3);
    xelt_ZeroMemory(nullptr, 3);
    EXPECT_STREQ(buffer, "abc");
}

TEST(NewLine, IsOneConstantCrLf) {
    const xelt_wchar* first = xelt_Environment_NewLine();
    ASSERT_NE(first, nullptr);
    // This compares addresses, not text: repeated calls must return the same pointer.
    EXPECT_EQ(first, xelt_Environment_NewLine());
    EXPECT_EQ(std::u16string(first), u"\r\n");
    EXPECT_EQ(xelt_StrLenW(first), 2u);
}

TEST(CharsetToCodePage, MapsEveryCharsetOfTheTableAndNothingElse) {
    // Charset 1 stands for the current ANSI code page, so its row can hold 1251 only while this
    // override is alive. The other rows do not depend on it.
    const ScopedAnsiCodePage ansi(1251);
    // Values without a charset give 0, among them both neighbours of 77 and the gap just below
    // 255.
    struct Row {
        unsigned char charset;
        unsigned int codePage;
    } rows[] = {
        {0, 1252},   {1, 1251},   {2, 42},     {77, 2},     {128, 932},  {129, 949},
        {130, 1361}, {134, 936},  {136, 950},  {161, 1253}, {162, 1254}, {163, 1258},
        {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},  {238, 1250},
        {255, 1},    {3, 0},      {76, 0},     {78, 0},     {127, 0},    {254, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.charset));
        EXPECT_EQ(CharsetToCodePage(row.charset), row.codePage);
    }
}

// This is the reverse direction of the charset table: the code page is set and the charset is
// asked for. With 1252 active the answer is 0, so 0 is a real charset here and cannot signal a
// missing row.
TEST(ExpandDefaultCharset, IsTheCharsetOfTheAnsiCodePage) {
    struct Row {
        unsigned int ansi;
        unsigned char charset;
    } rows[] = {
        {1, 255},
        {2, 77},
        {42, 2},
        {874, 222},
        {932, 128},
        {936, 134},
        {949, 129},
        {950, 136},
        {1250, 238},
        {1251, 204},
        {1252, 0},
        {1253, 161},
        {1254, 162},
        {1255, 177},
        {1256, 178},
        {1257, 186},
        {1258, 163},
        {1361, 130},
        // Pages without a row give DEFAULT_CHARSET, not ANSI_CHARSET.
        {65001, 1},
        {437, 1},
        {28591, 1},
        {20866, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ansi);
        // The override lives for one row and is reset before the next one sets its own.
        const ScopedAnsiCodePage ansi(row.ansi);
        EXPECT_EQ(ExpandDefaultCharset(), row.charset);
    }
}

// The page changes between calls within one process, so a value remembered from the first call
// would fail in the second round.
TEST(GetActiveCodePage, FollowsTheAnsiCodePageOnEveryCall) {
    for (unsigned int codePage : {1252u, 1258u, 65001u, 932u}) {
        SCOPED_TRACE(codePage);
        const ScopedAnsiCodePage ansi(codePage);
        EXPECT_EQ(GetActiveCodePage(), codePage);
        EXPECT_EQ(CharsetToCodePage(1), codePage);
    }
}

// A pair counts only in the order high, low. DE00 D83D yields DE00 alone, and D83D D83D DE00
// yields just the first unit, leaving the pair behind it for the next call. Empty and null text
// both give an empty string.
TEST(NextUTF16Char, TakesAPairWholeAndAnyOtherUnitAlone) {
    struct Row {
        const char16_t* text;
        std::u16string expected;
    } rows[] = {
        {u"\xD83D\xDE00x", u"\xD83D\xDE00"},
        {u"\xD83Dx", u"\xD83D"},
        {u"\xDE00\xD83D", u"\xDE00"},
        {u"\xD83D", u"\xD83D"},
        {u"\xD83D\xD83D\xDE00", u"\xD83D"},
        {u"ab", u"a"},
        {u"", u""},
        {nullptr, u""},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(NextUTF16Char(rows[i].text), rows[i].expected);
    }
}

}  // namespace
