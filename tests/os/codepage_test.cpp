// Tests of the code-page service: the ANSI page, the engines and the Windows sizing contract.
#include "os/codepage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "os/test_seams.h"
#include "os/utf8.h"
#include "support/child.h"

namespace {

// Restores the system's ANSI code page at scope end.
class ScopedAnsi {
  public:
    // The override is one setting for the whole process, not for this object, so conversions
    // through the pseudo pages see it until the scope ends.
    explicit ScopedAnsi(std::uint32_t cp) { os::testing::SetAnsiCodePageOverride(cp); }
    // Zero clears the override instead of bringing back an earlier value. Two of these scopes must
    // therefore not overlap: the end of the inner one would also end the outer one's page.
    ~ScopedAnsi() { os::testing::SetAnsiCodePageOverride(0); }
    // A copy would clear the override at its own end while the first object still relies on it.
    ScopedAnsi(const ScopedAnsi&) = delete;
    ScopedAnsi& operator=(const ScopedAnsi&) = delete;
};

// What one conversion gave. An empty result with ok false stands for a refusal, and also for an
// empty text, since a length of 0 yields 0 from the service.
struct Encoded {
    std::string bytes;
    // Set when a character was replaced by the default character. Replacements in UTF-8 and UTF-7
    // do not count, as the tables below expect.
    bool used = false;
    bool ok = false;  // refused when false
};

// Sizes, then converts into a buffer of exactly that size, as the text layer does.
Encoded Encode(std::uint32_t cp, std::u16string_view text, char def = 0) {
    // Both calls get the text with its explicit length, so embedded zeros are converted and no
    // terminator is added to the result.
    Encoded r;
    const char* defPtr = def ? &def : nullptr;
    int n = static_cast<int>(text.size());
    int size = os::WideToMultiByte(cp, text.data(), n, nullptr, 0, defPtr, &r.used);
    if (size <= 0) return r;
    // The filler makes bytes that the conversion failed to write show up in the comparison, where
    // zeros might pass for output.
    r.bytes.assign(static_cast<size_t>(size), '\x55');
    // Kept before the second call overwrites r.used. The sizing pass must already report the same
    // flag as the real conversion, since callers may read it after sizing alone.
    bool sizingUsed = r.used;
    int written = os::WideToMultiByte(cp, text.data(), n, r.bytes.data(), size, defPtr, &r.used);
    EXPECT_EQ(written, size);
    EXPECT_EQ(sizingUsed, r.used);
    r.ok = written == size;
    return r;
}

// Sizes, then converts; empty when refused.
std::u16string Decode(std::uint32_t cp, std::string_view bytes) {
    // As in Encode, the length is explicit, so a zero byte is data and the result has no
    // terminator.
    int n = static_cast<int>(bytes.size());
    int size = os::MultiByteToWide(cp, bytes.data(), n, nullptr, 0);
    if (size <= 0) return {};
    // Filled with an unlikely unit so that a place left unwritten differs from the expected text.
    // The capacity passed below is exactly the size just reported.
    std::u16string out(static_cast<size_t>(size), u'\x5555');
    EXPECT_EQ(os::MultiByteToWide(cp, bytes.data(), n, out.data(), size), size);
    return out;
}

// Comparisons go through Hex so that a failure prints readable values instead of raw control or
// non-ASCII bytes. The loop variable is unsigned char because a negative char would give a
// negative index after the shift: E9 must split into 14 and 9.
std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char b : bytes) {
        if (!s.empty()) s += ' ';
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// The overload for UTF-16 prints four digits per unit, highest first: shifts of 12, 8, 4 and 0
// turn U+20AC into "20AC". Surrogate pairs appear as two groups, so lone surrogates can be told
// apart.
std::string Hex(std::u16string_view units) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (char16_t u : units) {
        if (!s.empty()) s += ' ';
        for (int shift = 12; shift >= 0; shift -= 4) s += digits[(u >> shift) & 15];
    }
    return s;
}

// Each row runs through Encode, so besides the bytes and the flag it also checks that sizing and
// converting agree.
TEST(CodePageTest, EncodesWithDefaultsAsWindows) {
    struct Row {
        std::uint32_t cp;
        std::u16string text;
        char def;
        std::string bytes;
        bool used;
    };
    // The UTF-7 rows can be worked out by hand: U+00E9 is 00000000 11101001, padded with two zero
    // bits to 000000 001110 100100, which is 0, 14 and 36, or "AOk" in base64, set between '+' and
    // '-'. In the UTF-8 row with '*' the default is ignored and U+FFFD is written for each lone
    // surrogate.
    const Row rows[] = {
        {1252, u"a\u20AC\u00E9", 0, "a\x80\xE9", false},
        // Undefined bytes keep their value.
        {1252, u"\u0081\u008D\u009D", 0, "\x81\x8D\x9D", false},
        {1252, u"x\u0100y", 0, "x?y", true},  // no best fit
        {1252, u"x\u4E2Dy", '*', "x*y", true},
        {1252, u"\U0001F600", 0, "?", true},  // a pair is one character
        {1252, u"\xD800x", 0, "?x", true},    // a lone surrogate
        {1251, u"\u0416\u0451", 0, "\xC6\xB8", false},
        {1255, u"\u05D0\u05B8", 0, "\xE0\xC8", false},
        {1255, u"\uFB2F", 0, "?", true},  // no decomposition
        {1258, u"\u1EA0", 0, "?", true},
        {874, u"\u0E01", 0, "\xA1", false},
        {437, u"\u2591\u00E9", 0, "\xB0\x82", false},
        {850, u"\u00C3", 0, "\xC7", false},
        {866, u"\u0416", 0, "\x86", false},
        {42, u"\uF041\u0001\uF0FF", 0, "A\x01\xFF", false},
        {42, u"A", '*', "*", true},
        {20127, u"A\u00E9", 0, "A?", true},
        {65001, u"\u00E9\U0001F600", 0, "\xC3\xA9\xF0\x9F\x98\x80", false},
        {65001, u"\xDC00x\xD800", '*', "\xEF\xBF\xBDx\xEF\xBF\xBD", false},
        {65000, u"A\u00E9", 0, "A+AOk-", false},
        {65000, u"\u00E9\xD800x", 0, "+AOk-?x", false},  // closes the run first; no flag
        {932, u"\u3042\uFF66", 0, "\x82\xA0\xA6", false},
        {932, u"\u0080\uF8F0\uF8F3", 0, "\x80\xA0\xFF", false},
        {932, u"\u0100", 0, "?", true},
        {932, u"\u00A5\u00A2", 0, "??", true},  // no one-way mappings
        {932, u"\u6E38\u00FC", 0, "\x9F\xE0?", true},
        {936, u"\u4E2D\u20AC", 0, "\xD6\xD0\x80", false},
        {949, u"\uAC00", 0, "\xB0\xA1", false},
        {950, u"\u4E2D\u20AC", 0, "\xA4\xA4\xA3\xE1", false},
        {1361, u"\uAC00", 0, "\x88\x61", false},
        {20932, u"\u3042", 0, "\xA4\xA2", false},
        {51949, u"\uAC00\u0100", 0, "\xB0\xA1?", true},
        {54936, u"\u00E9\U0001F600", 0, "\xA8\xA6\x94\x39\xFC\x36", false},
        {54936, u"\xD800", 0, "?", true},
        {20866, u"\u0430", 0, "\xC1", false},
        {28595, u"\u0416", 0, "\xB6", false},
        {28593, u"\u00A5", 0, "\xA5", false},
        {857, u"\u00D5", 0, "\xE5", false},  // held by another byte
        {1253, u"\uF8F9\uF8FB", 0, "\xAA\xFF", false},
        {1257, u"\uF8FC", 0, "\xA1", false},
        {950, u"\u2550\u2554", 0, "\xF9\xF9\xF9\xDD", false},
        {20932, u"\u4E02", 0, "\x8F\xB0\xA1", false},
        {10000, u"\u00E9", 0, "\x8E", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "cp " << row.cp << ": " << Hex(row.text));
        Encoded r = Encode(row.cp, row.text, row.def);
        // A replaced character is still a success; ok is false only when the service returned 0 or
        // the two sizes differ.
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(Hex(r.bytes), Hex(row.bytes));
        EXPECT_EQ(r.used, row.used);
    }
}

// Decoding has no used flag, so what becomes of undefined or broken bytes is visible only in the
// text: their own value, a private-use unit, U+30FB or '?', depending on the page.
TEST(CodePageTest, DecodesAsWindows) {
    struct Row {
        std::uint32_t cp;
        std::string bytes;
        std::u16string text;
    };
    // The rows also fix how many bytes an error swallows. In 932 a lead byte before a space gives
    // U+30FB and keeps the space. In 20932 the bytes 8F A1 A1 count as one error, then 8E and E0
    // as one each, hence three question marks. In 51949 the 41 after A1 is read again as 'A'.
    const Row rows[] = {
        {1252, "\x80\x81\x8D\x8F\x90\x9D\xE9", u"\u20AC\u0081\u008D\u008F\u0090\u009D\u00E9"},
        {1255, "\xE0\xC8", u"\u05D0\u05B8"},  // no composition
        {1258, "A\xCC", u"A\u0300"},
        {874, "\xA1\xDB\xFF", u"\u0E01\uF8C1\uF8C8"},  // private use, as on Windows
        {437, "\x01\xB0\x7F", u"\u0001\u2591\u007F"},
        {866, "\x86\xFF", u"\u0416\u00A0"},
        {42, "\x01 A\xFF", u"\u0001\uF020\uF041\uF0FF"},
        {20127, "A\xC1", u"AA"},  // the high bit is dropped
        {932, "\x82\xA0\xA6", u"\u3042\uFF66"},
        {932, "\x85\x40z", u"\u30FBz"},  // an unmapped pair is one character
        {932, "\x81 ", u"\u30FB "},      // a lead byte without its trail byte
        {932, "a\x81", u"a\u30FB"},
        {932, "\x80\xA0\xFD\xFF", u"\u0080\uF8F0\uF8F1\uF8F3"},
        {932, "\x9F\xE0\x85\x40", u"\u6E38\u30FB"},
        {936, "\xD6\xD0\x80\xFF", u"\u4E2D\u20AC\uF8F5"},
        {949, "\xB0\xA1\x80\xFF", u"\uAC00\u0080\uF8F7"},
        {950, "\xA4\xA4\xA3\xE1", u"\u4E2D\u20AC"},
        {1361, "\x88\x61", u"\uAC00"},
        {20932, "\xA4\xA2\x8F\xB0\xA1", u"\u3042\u4E02"},
        {51949, "\xB0\xA1", u"\uAC00"},
        {54936, "\x94\x39\xFC\x36", u"\U0001F600"},
        {65000, "A+AOk-B", u"A\u00E9B"},
        {20866, "\xC1", u"\u0430"},
        {28593, "\xA5", u"\u00A5"},  // undefined in ISO-8859-3: its own value
        {1255, "\xCA\xD9", u"\u05BA\uF88D"},
        {1361, "\x5C\xD4", u"\u005C\uF8EC"},
        {950, "\xF9\xFE\xA2\xA4", u"\u2593\u2550"},  // A2 A4 one way
        {857, "\xD5", u"\u00D5"},
        {20932, "\x8F\xA1\xA1\x8E\xE0", u"???"},  // one invalid character; 8E takes A1..DF only
        {51949, "\xA1\x41", u"?A"},
        {10000, "\x8E", u"\u00E9"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "cp " << row.cp << ": " << Hex(row.bytes));
        // Decode returns an empty text on refusal, which matches no row here, so a refused page
        // fails as well.
        EXPECT_EQ(Hex(Decode(row.cp, row.bytes)), Hex(row.text));
    }
}

// One U+FFFD stands for the longest start of a sequence that could still have become valid. E2 82
// followed by 'z' is one such start and gives one U+FFFD. In ED A0 80 the A0 can never follow ED,
// so the three bytes give one each.
TEST(CodePageTest, DecodesUtf8WithOneReplacementPerMaximalSubsequence) {
    struct Row {
        std::string bytes;
        std::u16string text;
    };
    // The last row puts ASCII runs of ten and twelve bytes around a two-byte character and ends in
    // a lone lead byte, so a decoder that reads blocks must also handle the leftovers.
    const Row rows[] = {
        {"A\xC3\xA9\xE4\xB8\xAD", u"A\u00E9\u4E2D"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"\xEF\xBF\xBE", u"\uFFFE"},
        {"\xC0\x80", u"\uFFFD\uFFFD"},                      // overlong
        {"\xE0\x9F\x80", u"\uFFFD\uFFFD\uFFFD"},            // overlong
        {"\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // a surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xE2\x82", u"\uFFFD"},                            // truncated
        {"\xE2\x82z", u"\uFFFDz"},
        {"\xF0\x9F\x98z", u"\uFFFDz"},
        {"\x80\xBF\xF5\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"abcdefghij\xC3\xA9klmnopqrstuvw\xC3", u"abcdefghij\u00E9klmnopqrstuvw\uFFFD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Hex(row.bytes));
        EXPECT_EQ(Hex(Decode(65001, row.bytes)), Hex(row.text));
    }
}

// The plain reading of Unicode's table of well-formed sequences, to check the
// fast decoder against.
std::u16string ReferenceUtf8(std::string_view s) {
    // Each turn of the loop consumes one ASCII byte, one whole sequence or one ill-formed piece.
    // It moves on by at least one byte, so it ends on any input, and an empty input gives an empty
    // text.
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        // The cast matters where char is signed: E4 would otherwise compare as a negative number
        // and miss the range tests below.
        auto at = [&](size_t j) { return static_cast<unsigned char>(s[j]); };
        unsigned b = at(i);
        // Stays 1 for bytes that cannot start a sequence: stray continuation bytes 80 to BF, C0
        // and C1, and F5 and up. Below, a length of 1 therefore means an error, since ASCII has
        // already been dealt with.
        size_t len = 1;
        unsigned lo = 0x80, hi = 0xBF;
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++i;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF) len = 2;
        if (b >= 0xE0 && b <= 0xEF) len = 3;
        if (b >= 0xF0 && b <= 0xF4) len = 4;
        // Four lead bytes narrow the range of the second byte. E0 and F0 raise the lower bound to
        // shut out overlong forms, ED lowers the upper bound to shut out surrogates, and F4 lowers
        // it to stop at U+10FFFF.
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
        // Counts the bytes accepted so far, the lead byte included. The narrowed range applies to
        // the second byte alone; later ones need just the 10xxxxxx pattern.
        size_t good = 1;
        if (len > 1 && i + 1 < s.size() && at(i + 1) >= lo && at(i + 1) <= hi) {
            good = 2;
            while (good < len && i + good < s.size() && (at(i + good) & 0xC0) == 0x80) ++good;
        }
        // The accepted bytes become one U+FFFD and are skipped together, and the byte that broke
        // the sequence is read afresh. For F0 9F 98 'z' good is 3, so the next turn starts at the
        // 'z'.
        if (len == 1 || good < len) {
            out += u'\uFFFD';
            i += good;
            continue;
        }
        // The mask keeps the payload bits of the lead byte: 1F for two bytes, 0F for three, 07 for
        // four. For E4 B8 AD the value starts as 4, becomes 138 with B8 and 4E2D with AD, all in
        // hex.
        char32_t c = b & (0x7F >> len);
        for (size_t j = 1; j < len; ++j) c = (c << 6) | (at(i + j) & 0x3F);
        if (c >= 0x10000) {
            // Splits a character above U+FFFF into a pair. For U+1F600 the offset is F600, whose
            // top bits 3D give D83D, and the low ten bits 200 give DE00. The low half needs no
            // subtraction, because 10000 hex has no bits among the lowest ten.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += len;
    }
    return out;
}

// Random texts of well-formed characters of every length, long enough for the
// block paths, mixed with the bytes where the rules change; each also into a
// buffer one unit short.
TEST(CodePageTest, Utf8EnginesMatchTheirReferences) {
    const std::string_view wellFormed[] = {"a",
                                           "abcdefgh",
                                           "\xC3\xA9",
                                           "\xD0\xB6",
                                           "\xDF\xBF",
                                           "\xE4\xB8\xAD",
                                           "\xE3\x81\x82",
                                           "\xE0\xA0\x80",
                                           "\xED\x9F\xBF",
                                           "\xEF\xBF\xBF",
                                           "\xF0\x9F\x98\x80",
                                           "\xF4\x8F\xBF\xBF"};
    // The last entry states its length, since a string_view built from the literal alone would
    // stop at the zero byte and be empty. Pieces may join with their neighbours, such as C2
    // followed by 80, so the expected text is computed from the finished string and not piece by
    // piece.
    const std::string_view illFormed[] = {"\x80",         "\xBF",
                                          "\xC0\x80",     "\xC1",
                                          "\xC2",         "\xE0",
                                          "\xE0\x80\x80", "\xED",
                                          "\xED\xA0\x80", "\xEF\xBF",
                                          "\xF0",         "\xF0\x8F\xBF\xBF",
                                          "\xF0\x9F\x98", "\xF4\x90\x80\x80",
                                          "\xF5",         "\xFF",
                                          {"\0", 1}};
    auto any = [](auto& list, unsigned r) { return list[r % std::size(list)]; };
    // A fixed seed makes the run repeatable, so a failing text comes back on the next run.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        // A target, not the exact length: the last piece may go past it. At 0 the text is empty,
        // and Decode and the reference both give an empty result.
        size_t len = rng() % 96;
        // Mostly one script, as texts are, with an ill-formed piece now and then.
        std::string_view script = any(wellFormed, rng());
        while (s.size() < len) {
            // Of sixteen values nine repeat the script chosen for this round, five take some
            // well-formed piece and two an ill-formed one.
            unsigned pick = rng() % 16;
            s += pick < 9 ? script : pick < 14 ? any(wellFormed, rng()) : any(illFormed, rng());
        }
        SCOPED_TRACE(Hex(s));
        std::u16string expected = ReferenceUtf8(s);
        ASSERT_EQ(Hex(Decode(65001, s)), Hex(expected));
        if (expected.size() > 1) {  // cap 0 would be a size query
            std::u16string shortBuf(expected.size() - 1, u'\0');
            // With one unit too few the call must return 0 and not a shortened count, so a caller
            // can't take a cut text for a whole one.
            ASSERT_EQ(os::MultiByteToWide(65001, s.data(), static_cast<int>(s.size()),
                                          shortBuf.data(), static_cast<int>(shortBuf.size())),
                      0);
        }
    }
    // The values sit on both sides of the points where the UTF-8 length changes (7F/80 and
    // 7FF/800) and at the edges of the surrogate ranges. Neighbours such as DBFF and DC00 may meet
    // by chance and then form a pair.
    const char16_t units[] = {0x41,   0x7F,   0x80,   0x7FF,  0x800,  0xD7FF, 0xD800,
                              0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFF, 0x00};
    for (int round = 0; round < 20000; ++round) {
        std::u16string t;
        size_t len = rng() % 16;
        while (t.size() < len) {
            // Runs of up to nine ASCII letters, possibly none, shift the special units to varying
            // offsets.
            if (rng() % 4 == 0)
                t.append(rng() % 10, u'b');
            else
                t += units[rng() % (sizeof units / sizeof units[0])];
        }
        SCOPED_TRACE(Hex(t));
        // The project's own UTF-8 converter is the reference in this direction, so both must treat
        // lone surrogates alike.
        std::string expected = os::utf::ToSystemUtf8(t);
        Encoded r = Encode(65001, t);
        ASSERT_EQ(Hex(r.bytes), Hex(expected));
        // Holds even for texts with lone surrogates, because their U+FFFD is not counted as a used
        // default.
        ASSERT_FALSE(r.used);
        if (expected.size() > 1) {  // cap 0 would be a size query
            std::string shortBuf(expected.size() - 1, '\0');
            ASSERT_EQ(
                os::WideToMultiByte(65001, t.data(), static_cast<int>(t.size()), shortBuf.data(),
                                    static_cast<int>(shortBuf.size()), nullptr, nullptr),
                0);
        }
    }
}

// Every byte of every own table decodes to a unit that encodes back to it.
TEST(CodePageTest, SingleBytePagesRoundTripEveryByte) {
    // Not 857 and 28598, where the values of some undefined bytes belong to other bytes.
    const std::uint32_t pages[] = {
        437,   737,   775,   850,   852,   855,   858,   860,   861,   862,   863,  865,   866,
        869,   874,   1250,  1251,  1252,  1253,  1254,  1255,  1256,  1257,  1258, 10000, 20866,
        21866, 28591, 28592, 28593, 28594, 28595, 28596, 28597, 28599, 28603, 28605};
    for (std::uint32_t cp : pages) {
        SCOPED_TRACE(testing::Message() << "cp " << cp);
        std::string all;
        // Zero is among the bytes, which works because Encode and Decode pass explicit lengths.
        for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
        std::u16string wide = Decode(cp, all);
        // A single-byte page must give one unit per byte. The check stops the test before the loop
        // below could index past a shorter result.
        ASSERT_EQ(wide.size(), 256u);
        // The lower half must be plain ASCII in each listed page; the upper half is checked only
        // through the way back.
        for (int b = 0; b < 128; ++b) ASSERT_EQ(wide[static_cast<size_t>(b)], b);
        Encoded back = Encode(cp, wide);
        EXPECT_EQ(Hex(back.bytes), Hex(all));
        // A default character would mean that some decoded unit has no byte of its own in the
        // page.
        EXPECT_FALSE(back.used);
    }
}

// Checks the rules on length, capacity and null input that callers rely on. A length of -1 means a
// zero-terminated source whose terminator is converted and counted, and a capacity of 0 asks for
// the size.
TEST(CodePageTest, KeepsTheWindowsSizingContract) {
    struct Row {
        std::uint32_t cp;
        std::u16string text;  // a text of the page, without 0
        std::string bytes;
    };
    const Row rows[] = {
        {65001, u"a\u00E9\u4E2D", "a\xC3\xA9\xE4\xB8\xAD"},
        {1252, u"a\u00E9\u20AC", "a\xE9\x80"},
        {932, u"a\u3042", "a\x82\xA0"},
        {20932, u"a\u4E02\u3042", "a\x8F\xB0\xA1\xA4\xA2"},
        {28595, u"a\u0416", "a\xB6"},
        {42, u"\uF041\uF042", "AB"},
        {65000, u"A\u00E9", "A+AOk-"},  // the terminator follows the closed base64 run
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "cp " << row.cp);
        const int bytes = static_cast<int>(row.bytes.size()) + 1;  // with the terminator
        const int units = static_cast<int>(row.text.size()) + 1;
        char buf[32];
        char16_t wbuf[32];
        // Starts as true so that the check after the first call can tell a reset flag from an
        // untouched one.
        bool used = true;

        EXPECT_EQ(os::WideToMultiByte(row.cp, row.text.c_str(), -1, nullptr, 0, nullptr, &used),
                  bytes);
        EXPECT_FALSE(used);  // reset, not only set
        // A capacity of 0 is a size query even when a buffer is given.
        EXPECT_EQ(os::WideToMultiByte(row.cp, row.text.c_str(), -1, buf, 0, nullptr, nullptr),
                  bytes);
        EXPECT_EQ(os::WideToMultiByte(row.cp, row.text.c_str(), -1, buf, bytes, nullptr, nullptr),
                  bytes);
        // The explicit length brings the terminator into the comparison.
        EXPECT_EQ(std::string(buf, static_cast<size_t>(bytes)), row.bytes + '\0');
        EXPECT_EQ(
            os::WideToMultiByte(row.cp, row.text.c_str(), -1, buf, bytes - 1, nullptr, nullptr), 0);
        // From here on the calls must be refused with 0: an empty length, a negative length other
        // than -1, a negative capacity and a null source.
        EXPECT_EQ(os::WideToMultiByte(row.cp, row.text.c_str(), 0, buf, 32, nullptr, nullptr), 0);
        EXPECT_EQ(os::WideToMultiByte(row.cp, row.text.c_str(), -2, buf, 32, nullptr, nullptr), 0);
        EXPECT_EQ(os::WideToMultiByte(row.cp, row.text.c_str(), -1, buf, -1, nullptr, nullptr), 0);
        EXPECT_EQ(os::WideToMultiByte(row.cp, nullptr, -1, buf, 32, nullptr, nullptr), 0);

        // The same rules in the other direction, where sizes and capacities count UTF-16 units and
        // not bytes.
        EXPECT_EQ(os::MultiByteToWide(row.cp, row.bytes.c_str(), -1, nullptr, 0), units);
        EXPECT_EQ(os::MultiByteToWide(row.cp, row.bytes.c_str(), -1, wbuf, 0), units);
        EXPECT_EQ(os::MultiByteToWide(row.cp, row.bytes.c_str(), -1, wbuf, units), units);
        EXPECT_EQ(std::u16string(wbuf, static_cast<size_t>(units)), row.text + u'\0');
        EXPECT_EQ(os::MultiByteToWide(row.cp, row.bytes.c_str(), -1, wbuf, units - 1), 0);
        EXPECT_EQ(os::MultiByteToWide(row.cp, row.bytes.c_str(), 0, wbuf, 32), 0);
        EXPECT_EQ(os::MultiByteToWide(row.cp, row.bytes.c_str(), -2, wbuf, 32), 0);
        EXPECT_EQ(os::MultiByteToWide(row.cp, nullptr, -1, wbuf, 32), 0);
    }
}

// Long texts of every kind of character a table page meets (ASCII runs,
// one-, two- and three-byte characters, lacking ones, pairs, lone
// surrogates) come out as the characters one at a time do, also across the
// engines' eight-unit groups and into a buffer of exactly the size, and
// nothing is written past it.
TEST(CodePageTest, TablePagesEncodeLongTextsAsOneCharacterAtATime) {
    struct Page {
        std::uint32_t cp;
        std::u16string pool;  // of the page, then some it lacks
    };
    const std::u16string lacking = u"\u0E01\u0100\xD800\xDC00\U0001F600";
    const Page pages[] = {
        {932, u"ab \u3042\u4E9C\uFF66\u00A5\uF8F0" + lacking},
        {936, u"ab \u4E2D\u20AC\uF8F5\u00B7" + lacking},
        {949, u"ab \uAC00\u4F3D\u0080\uF8F7" + lacking},
        {950, u"ab \u4E2D\u2550\u2593" + lacking},
        {1361, u"ab \uAC00\u3131\uF8EC" + lacking},
        {20932, u"ab \u3042\u4E02\uFF66\u0080" + lacking},
        {51949, u"ab \uAC00\u4F3D" + lacking},
        {1252, u"ab \u00E9\u20AC\u0081" + lacking},
        {28595, u"ab \u0416\u00A7" + lacking},
        {857, u"ab \u00D5\u0131" + lacking},
    };
    std::mt19937 random(7);
    for (const Page& page : pages) {
        SCOPED_TRACE(testing::Message() << "cp " << page.cp);
        // The pool's characters, a pair counted as one.
        std::vector<std::u16string> chars;
        for (size_t i = 0; i < page.pool.size(); ++i) {
            bool pair = page.pool[i] >= 0xD800 && page.pool[i] <= 0xDBFF &&
                        i + 1 < page.pool.size() && page.pool[i + 1] >= 0xDC00 &&
                        page.pool[i + 1] <= 0xDFFF;
            // A pair has to stay whole, since it is replaced as one character: U+1F600 gives a
            // single '?' in a page that lacks it, while its halves encoded apart would give two.
            chars.push_back(page.pool.substr(i, pair ? 2 : 1));
            if (pair) ++i;
        }
        // Runs parallel to chars: alone[i] holds the bytes and the flag of chars[i]. The expected
        // result of a long text is built by joining these, which holds because these pages keep no
        // state between characters.
        std::vector<Encoded> alone;
        for (const std::u16string& c : chars) alone.push_back(Encode(page.cp, c));
        for (int round = 0; round < 200; ++round) {
            // Rounds 0 to 99 use their own number as the length, so the texts end at different
            // places within a group of eight units; the other hundred are long. A final pair can
            // make the text one unit longer than asked.
            const size_t length = round < 100 ? static_cast<size_t>(round) : 1000;
            std::u16string text;
            std::string expected;
            bool used = false;
            std::uniform_int_distribution<size_t> pick(0, chars.size() - 1), ascii(0, 3);
            while (text.size() < length) {
                // ASCII runs now and then, for the straight path.
                size_t i = ascii(random) == 0 ? 0 : pick(random);
                // A lone high surrogate must not take the low one that follows.
                if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF &&
                    chars[i][0] >= 0xDC00 && chars[i][0] <= 0xDFFF)
                    continue;
                text += chars[i];
                expected += alone[i].bytes;
                used = used || alone[i].used;
            }
            SCOPED_TRACE(testing::Message() << "length " << text.size());
            const int n = static_cast<int>(text.size());
            bool usedHere = false;
            const int size =
                os::WideToMultiByte(page.cp, text.data(), n, nullptr, 0, nullptr, &usedHere);
            // In round 0 the text is empty and both sides are 0, which is why the conversion below
            // is skipped for that size.
            ASSERT_EQ(size, static_cast<int>(expected.size()));
            EXPECT_EQ(usedHere, used);
            // Eight extra bytes stand after the result as a guard. The call is told only the exact
            // size, so they must keep their filler.
            std::string buf(expected.size() + 8, '\xA5');
            if (size > 0) {
                ASSERT_EQ(os::WideToMultiByte(page.cp, text.data(), n, buf.data(), size, nullptr,
                                              &usedHere),
                          size);
            }
            EXPECT_EQ(Hex(buf.substr(0, expected.size())), Hex(expected));
            EXPECT_EQ(buf.substr(expected.size()), std::string(8, '\xA5'));
            EXPECT_EQ(usedHere, used);
            // One byte short fails (a capacity of 0 asks for the size).
            if (size > 1) {
                EXPECT_EQ(os::WideToMultiByte(page.cp, text.data(), n, buf.data(), size - 1,
                                              nullptr, nullptr),
                          0);
            }
        }
    }
}

TEST(CodePageTest, GivesTheMostBytesAUnitCanTake) {
    // The row for page 0 depends on this: the page resolves to UTF-8 here and so gives 3.
    ScopedAnsi ansi(65001);
    // The bound is per UTF-16 unit, not per character. UTF-8 needs 3, since its four-byte
    // characters take two units. UTF-7 needs 5, as "+AOk-" for the single unit U+00E9 shows. Pages
    // that the service refuses give 0.
    const std::pair<std::uint32_t, int> rows[] = {
        {1252, 1}, {28595, 1}, {857, 1},   {42, 1},    {20127, 1}, {932, 2},
        {936, 2},  {1361, 2},  {51949, 2}, {20932, 3}, {51932, 3}, {65001, 3},
        {0, 3},    {54936, 4}, {65000, 5}, {1200, 0},  {12001, 0}, {4242, 0},
    };
    for (const auto& [cp, bytes] : rows) EXPECT_EQ(os::MaxBytesPerUnit(cp), bytes) << cp;
}

TEST(CodePageTest, RefusesByteOrderPagesAndUnknownPages) {
    for (std::uint32_t cp : {1200u, 1201u, 12000u, 12001u, 4u, 65002u, 99999u}) {
        SCOPED_TRACE(testing::Message() << "cp " << cp);
        // Starts as true to show that the flag is cleared even when the page is refused.
        bool used = true;
        EXPECT_EQ(os::WideToMultiByte(cp, u"A", -1, nullptr, 0, nullptr, &used), 0);
        EXPECT_FALSE(used);
        EXPECT_EQ(os::MultiByteToWide(cp, "A", -1, nullptr, 0), 0);
    }
}

// Pages 0, 1, 2 and 3 are not fixed tables but are resolved through the current ANSI page. The
// same number therefore gives different bytes from row to row: page 1 is 866 under 1251 and 852
// under 1250.
TEST(CodePageTest, PseudoPagesFollowTheAnsiPage) {
    struct Row {
        std::uint32_t ansi;
        std::uint32_t cp;
        std::u16string text;
        std::string bytes;
    };
    const Row rows[] = {
        {1252, 0, u"\u00E9", "\xE9"},    {1251, 3, u"\u0416", "\xC6"},
        {20866, 0, u"\u0430", "\xC1"},   {65001, 0, u"\u00E9", "\xC3\xA9"},
        {1251, 1, u"\u0416", "\x86"},                                    // OEM 866
        {1250, 1, u"\u0106", "\x8F"},                                    // OEM 852
        {932, 1, u"\u3042", "\x82\xA0"}, {65001, 1, u"\u2591", "\xB0"},  // OEM 437
        {65001, 2, u"\u00E9", "\x8E"},                                   // Macintosh 10000
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "ANSI " << row.ansi << ", cp " << row.cp);
        // Lives for one turn of the loop, so the override is cleared before the next row sets its
        // own.
        ScopedAnsi ansi(row.ansi);
        EXPECT_EQ(os::AnsiCodePage(), row.ansi);
        EXPECT_EQ(Hex(Encode(row.cp, row.text).bytes), Hex(row.bytes));
        EXPECT_EQ(Hex(Decode(row.cp, row.bytes)), Hex(row.text));
    }
    // Under UTF-8 a lone surrogate becomes U+FFFD and is no used default, so a
    // caller that empties its result on one keeps the text.
    ScopedAnsi ansi(65001);
    Encoded r = Encode(0, u"a\xD800", 0);
    EXPECT_EQ(Hex(r.bytes), Hex(std::string("a\xEF\xBF\xBD")));
    EXPECT_FALSE(r.used);
}

// The locales come from tools/install-deps.sh; each child reads the code page
// of its own LANG.
TEST(CodePageTest, AnsiCodePageFollowsTheLocaleCodeset) {
    struct Row {
        const char* lang;
        bool built;  // made by the install script, else glibc's own or none
        std::uint32_t cp;
    };
    const Row rows[] = {
        {"en_US.CP1252", true, 1252},
        {"ru_RU.KOI8-R", true, 20866},
        {"ja_JP.EUC-JP", true, 20932},
        {"de_DE.UTF-8", true, 65001},
        {"C", false, 65001},
        {"POSIX", false, 65001},
        {"xx_XX.NOSUCH", false, 65001},  // newlocale fails
    };
    // Looks for the installed locales before the first child starts, so a missing one skips the
    // whole test instead of leaving it half run.
    for (const Row& row : rows) {
        struct stat st;
        if (row.built && stat((std::string(XELT_TEST_LOCPATH) + "/" + row.lang).c_str(), &st) != 0)
            GTEST_SKIP() << "no locale " << row.lang << " in " << XELT_TEST_LOCPATH
                         << " (run tools/install-deps.sh with that folder)";
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lang);
        std::string out;
        // The environment is changed in a child process, so the settings can't reach other tests
        // or an ANSI page this process has already worked out.
        int rc = xelt_test::RunInChild(
            [&] {
                // Removes an override taken over from the parent, which would otherwise hide the
                // locale.
                os::testing::SetAnsiCodePageOverride(0);
                setenv("LOCPATH", XELT_TEST_LOCPATH, 1);
                setenv("LANG", row.lang, 1);
                // LC_ALL and LC_CTYPE take precedence over LANG, so a value from the developer's
                // shell would decide the result.
                unsetenv("LC_ALL");
                unsetenv("LC_CTYPE");
                std::printf("%u", os::AnsiCodePage());
                // Needed because _exit does not flush stdio buffers; without it the parent could
                // read an empty output.
                std::fflush(stdout);
                // glibc's newlocale leaks its copy of LOCPATH, which LeakSanitizer would
                // report at exit.
                _exit(0);
                return 0;
            },
            &out);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(out, std::to_string(row.cp));
    }
}

// iconv descriptors are per call, so threads never share one.
TEST(CodePageTest, ConvertsOnManyThreadsAtOnce) {
    std::vector<std::thread> threads;
    // One counter per thread, so the threads write to separate elements and need no lock. The
    // vector has its full size before they start and is never resized while they run.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            // Odd threads use a double-byte page and even ones a single-byte page, so both kinds
            // of conversion run side by side.
            const std::uint32_t cp = t % 2 ? 932 : 1252;
            const std::u16string text = t % 2 ? u"\u3042\u4E00x" : u"\u00E9\u20ACx";
            for (int i = 0; i < 300; ++i) {
                Encoded r = Encode(cp, text);
                if (Decode(cp, r.bytes) != text) ++failures[static_cast<size_t>(t)];
            }
        });
    }
    // The counters may be read only after the joins, which make the threads' writes visible here.
    for (std::thread& th : threads) th.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace

namespace {

// Long mixed Latin and Cyrillic runs take the packed-window path: random
// accents, ASCII stretches of every length and now and then a character the
// windows do not take, against the reference; nothing is written past the result.
TEST(CodePageTest, Utf8MixedTwoByteRunsMatchTheReferenceAndStayInTheirUnits) {
    // The order matters: the choice below takes indexes 0 to 2 as ASCII and 3 to 7 as two-byte
    // characters. A new piece must go into the right group, and the index arithmetic must change
    // with it.
    const std::string_view pieces[] = {"a",        "e",        " ",        "\xC3\xA9",
                                       "\xC3\xBC", "\xD0\xB6", "\xDF\xBF", "\xC2\x80"};
    const std::string_view rare[] = {"\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\x80", "\xC1\xBF",
                                     "\xC3",         "\xED\xA0\x80"};
    std::mt19937 rng(5);
    for (int round = 0; round < 3000; ++round) {
        std::string s;
        const size_t len = 40 + rng() % 400;
        // Sets the density of accents for the round, from about one piece in two to one in 41, so
        // ASCII stretches of varying length lie between them.
        const unsigned accentEvery = 2 + rng() % 40;
        while (s.size() < len) {
            // One number makes both choices: its remainders pick the kind of piece, and the bits
            // from the eighth up pick the piece within that kind.
            const unsigned r = rng();
            if (r % 97 == 0)
                s += rare[(r >> 8) % std::size(rare)];
            else if (r % accentEvery == 0)
                s += pieces[3 + (r >> 8) % 5];
            else
                s += pieces[(r >> 8) % 3];
        }
        SCOPED_TRACE(Hex(s));
        const std::u16string expected = ReferenceUtf8(s);
        // Unlike the tests with an exact buffer, this one offers 64 units more than needed, so a
        // decoder that stores whole blocks has room to write too far, and the filler would show
        // it.
        std::u16string buf(expected.size() + 64, u'\xAAAA');
        const int n = os::MultiByteToWide(65001, s.data(), static_cast<int>(s.size()), buf.data(),
                                          static_cast<int>(buf.size()));
        ASSERT_EQ(n, static_cast<int>(expected.size()));
        ASSERT_EQ(Hex(buf.substr(0, expected.size())), Hex(expected));
        // Searches from the end of the result for a unit that is no longer filler; npos means the
        // spare units were left alone.
        ASSERT_EQ(buf.find_first_not_of(u'\xAAAA', expected.size()), std::u16string::npos);
    }
}

}  // namespace
