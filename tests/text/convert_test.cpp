// Tests of the text conversions: own encoders, system code pages, UTF-32 and round trips.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/child.h"
#include "text/convert_internal.h"
#include "xelt/text.h"

namespace {

using torvid::pal::ToMBCS;
using torvid::pal::ToUCS2;
using torvid::pal::ToUTF8;
using torvid::pal::UTF16ToUTF32;
using torvid::pal::UTF32FromSurrogatePair;
using torvid::pal::UTF32ToUTF16;
using torvid::pal::UTF32ToUTF16Surrogate;
using torvid::pal::UTF32ToUTF8Sequence;
using torvid::pal::Utf8FromUtf16;

// "41 00 E9" => the three bytes.
std::string Hex(const char* text) {
    // Digits must come in pairs, because each step takes two characters and moves p by two. Blanks
    // between pairs are optional, and an empty text gives an empty string, which the tables use
    // for "no output".
    std::string out;
    for (const char* p = text; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        out += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
        p += 2;
    }
    return out;
}

// Used on both sides of a comparison so that a mismatch prints as readable bytes and the spacing
// of the expected text does not matter.
std::string ToHex(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // The element is taken as unsigned char so that bytes from 0x80 up give a valid index: 0xE9
    // gives digits 14 and 9, "E9", where a signed char would shift to a negative index.
    for (unsigned char b : bytes) {
        if (!out.empty()) out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::string ToHex(const std::u16string& units) {
    std::string out;
    // Holds the longest piece, a blank, four digits and the terminator, which is six bytes.
    char unit[8];
    for (char16_t u : units) {
        snprintf(unit, sizeof unit, out.empty() ? "%04X" : " %04X", static_cast<unsigned>(u));
        out += unit;
    }
    return out;
}

// UTF-8 straight from the definitions: decoded as UTF16ToUTF32 does, each code
// point encoded by UTF32ToUTF8Sequence.
std::string ReferenceUtf8(const std::u16string& text) {
    // Decoding goes through c_str(), so the reference ends at the first 0 unit, just as the string
    // overload of ToUTF8 is expected to.
    std::string out;
    for (char32_t c : UTF16ToUTF32(text.c_str())) {
        unsigned char sequence[10];
        // UTF-16 decodes to at most U+10FFFF, which takes four bytes, so with a capacity of ten n
        // is a real length here. A result of -1 would turn into a huge size in the append below.
        const int n = UTF32ToUTF8Sequence(c, sequence, sizeof sequence);
        out.append(reinterpret_cast<const char*>(sequence), static_cast<size_t>(n));
    }
    return out;
}

// Random UTF-16 text drawn from weighted kinds of unit; 0 never occurs.
class TextGenerator {
  public:
    // discrete_distribution returns the index of the weight it picked, so these values double as
    // positions in the weight lists. Reordering them changes what each mix produces.
    enum Kind { kAscii, kTwoByte, kThreeByte, kPair, kLoneHigh, kLoneLow, kKinds };

    // The seed fixes the whole sequence of texts for a given standard library, so a failing round
    // comes back on the next run. Adding or removing a draw shifts all texts after it.
    explicit TextGenerator(std::uint32_t seed) : m_random(seed) {}

    // The result can be one unit longer than asked, since a pair is appended whole: one unit
    // wanted and a pair drawn gives two. Asking for 0 units gives an empty text.
    std::u16string Make(size_t units, const std::vector<double>& weights) {
        std::discrete_distribution<int> kind(weights.begin(), weights.end());
        std::u16string text;
        while (text.size() < units) {
            switch (kind(m_random)) {
                case kAscii:
                    text += static_cast<char16_t>(Between(1, 0x7F));
                    break;
                case kTwoByte:
                    text += static_cast<char16_t>(Between(0x80, 0x7FF));
                    break;
                case kThreeByte: {
                    // The range is shortened by the 0x800 surrogate values and the upper part
                    // moved past them: 0xD7FF stays, 0xD800 becomes 0xE000 and 0xF7FF becomes
                    // 0xFFFF. Each remaining value stays equally likely.
                    auto u = Between(0x800, 0xFFFF - 0x800);
                    if (u >= 0xD800) u += 0x800;  // no surrogates
                    text += static_cast<char16_t>(u);
                    break;
                }
                case kPair: {
                    const auto c = Between(0x10000, 0x10FFFF);
                    // For U+1F600 the offset 0xF600 shifted right by ten is 0x3D, giving 0xD83D,
                    // and the low ten bits 0x200 give 0xDE00. The low half needs no subtraction
                    // because 0x10000 has no bits there.
                    text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                    text += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
                    break;
                }
                // Lone only as drawn: a high one followed by a low one forms a pair in the text,
                // so the mixes with these kinds also test accidental neighbours.
                case kLoneHigh:
                    text += static_cast<char16_t>(Between(0xD800, 0xDBFF));
                    break;
                case kLoneLow:
                    text += static_cast<char16_t>(Between(0xDC00, 0xDFFF));
                    break;
            }
        }
        return text;
    }

    // Both ends are included, so empty texts turn up among the random ones.
    size_t Length(size_t max) {
        return static_cast<size_t>(Between(0, static_cast<std::uint32_t>(max)));
    }

  private:
    std::uint32_t Between(std::uint32_t low, std::uint32_t high) {
        return std::uniform_int_distribution<std::uint32_t>(low, high)(m_random);
    }
    std::mt19937 m_random;
};

// Mixes of unit kinds: ASCII text, Latin, Cyrillic-like, CJK-like, emoji, and
// surrogate chaos (weights in the order of TextGenerator::Kind).
const std::vector<std::vector<double>> kMixes = {
    {1, 0, 0, 0, 0, 0}, {20, 1, 0, 0, 0, 0}, {1, 6, 0, 0, 0, 0}, {1, 0, 8, 0, 0, 0},
    {1, 0, 0, 8, 0, 0}, {3, 1, 1, 1, 0, 0},  {2, 1, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 1},
};

// ---- Own encoders ----

TEST(ToMBCS, OwnEncodersWriteTheirBytes) {
    // The closing 0 in each of these arrays is needed, as they are passed as plain pointers and
    // copied into strings by looking for it.
    const char16_t pair[] = {0xD83D, 0xDE00, 0};
    const char16_t reversedPair[] = {0xDE00, 0xD83D, 0};
    const char16_t loneHigh[] = {0xD800, 0};
    const char16_t highAtEnd[] = {0x41, 0xD83D, 0};
    struct Row {
        const char16_t* text;
        unsigned int codePage;
        char defaultChar;
        const char* expected;
    } rows[] = {
        // UTF-16 and UTF-32: raw units and code points, no mark, default ignored.
        {u"A", 1200, 0, "41 00"},
        {u"A", 1201, 0, "00 41"},
        {u"A", 12000, 0, "41 00 00 00"},
        {u"A", 12001, 0, "00 00 00 41"},
        {pair, 1200, 0, "3D D8 00 DE"},
        {pair, 1201, 0, "D8 3D DE 00"},
        {pair, 12000, 0, "00 F6 01 00"},
        {pair, 12001, 0, "00 01 F6 00"},
        {loneHigh, 12000, 0, "00 D8 00 00"},
        {reversedPair, 12001, 0, "00 00 DE 00 00 00 D8 3D"},
        {u"\x4E2D", 1200, '?', "2D 4E"},
        // US-ASCII and the OEM and Macintosh pages: one byte per unit up to their limit.
        {u"\xE9", 1, 0, "E9"},
        {u"\xE9", 2, 0, "E9"},
        {u"\xFF", 1, 0, "FF"},
        {u"\x7F", 20127, 0, "7F"},
        {u"\xE9", 20127, '?', "3F"},
        {u"\xE9", 20127, 0, ""},
        {u"a\xE9z", 20127, 0, ""},
        {u"a\xE9z", 20127, '?', "61 3F 7A"},
        {u"\x100", 1, 0, ""},
        {u"\x100", 2, '#', "23"},
        {pair, 1, '?', "3F 3F"},
        // UTF-8: pairs joined, unpaired surrogates in their three-byte form.
        {loneHigh, 65001, 0, "ED A0 80"},
        {pair, 65001, 0, "F0 9F 98 80"},
        {reversedPair, 65001, 0, "ED B8 80 ED A0 BD"},
        {highAtEnd, 65001, 0, "41 ED A0 BD"},
        {u"\xE9", 65001, '?', "C3 A9"},
        {u"\x7FF\x800\xFFFF", 65001, 0, "DF BF E0 A0 80 EF BF BF"},
        {u"\U0010FFFF", 65001, 0, "F4 8F BF BF"},
    };
    // The default character works per unit, not per character: a pair under page 1 gives two '?'.
    // With a default of 0 a single unit that does not fit empties the whole result, so "a",
    // U+00E9, "z" under 20127 gives nothing rather than "az".
    for (const auto& row : rows) {
        SCOPED_TRACE(ToHex(std::u16string(row.text)) + " cp " + std::to_string(row.codePage));
        EXPECT_EQ(ToHex(ToMBCS(row.text, row.codePage, row.defaultChar)), ToHex(Hex(row.expected)));
        EXPECT_EQ(ToHex(ToMBCS(std::u16string(row.text), row.codePage, row.defaultChar)),
                  ToHex(Hex(row.expected)));
    }
}

// The '?' passed along must not show up: without a unit to replace there is nothing to substitute,
// whichever encoder the page selects.
TEST(ToMBCS, NullAndEmptyTextGiveNothing) {
    for (unsigned int codePage : {0u, 1u, 2u, 1200u, 1201u, 12000u, 12001u, 20127u, 65001u}) {
        SCOPED_TRACE(codePage);
        EXPECT_EQ(ToMBCS(nullptr, codePage, '?'), "");
        EXPECT_EQ(ToMBCS(u"", codePage, '?'), "");
        EXPECT_EQ(ToMBCS(std::u16string(), codePage, '?'), "");
    }
    // The cast picks the pointer form of ToUTF8 explicitly.
    EXPECT_EQ(ToUTF8(static_cast<const char16_t*>(nullptr)), "");
    EXPECT_EQ(ToUTF8(std::u16string()), "");
}

TEST(ToMBCS, StringOverloadsEndAtTheFirstZeroUnit) {
    // The length is given because construction from the literal alone would stop at the embedded
    // 0. U+00E9 behind it would show in the output if a conversion went by size() instead.
    const std::u16string text(u"a\0\xE9", 3);
    struct Row {
        unsigned int codePage;
        const char* expected;
    } rows[] = {{1200, "61 00"}, {12001, "00 00 00 61"}, {1, "61"}, {65001, "61"}, {1252, "61"}};
    // Under 1200 the expected "61 00" is the one unit of "a", not "a" followed by the embedded
    // zero, which would add two more bytes.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.codePage);
        EXPECT_EQ(ToHex(ToMBCS(text, row.codePage, 0)), ToHex(Hex(row.expected)));
    }
    EXPECT_EQ(ToUTF8(text), "a");
}

// ---- The UTF-8 encoder against its definition ----

TEST(ToUTF8, EveryCodePointGivesTheBytesOfUTF32ToUTF8Sequence) {
    // One text holds all code points in a row, so the encoder also crosses each change of sequence
    // length without a restart. It begins at 1 because a 0 would end the text.
    std::u16string text;
    std::string expected;
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        char16_t high, low;
        UTF32ToUTF16Surrogate(c, high, low);
        // Below 0x10000 the unit itself comes back in high and low is 0, which must not be
        // appended or it would end the text early.
        text += high;
        if (low) text += low;
        unsigned char sequence[10];
        expected.append(reinterpret_cast<const char*>(sequence),
                        static_cast<size_t>(UTF32ToUTF8Sequence(c, sequence, 10)));
        // Keeps consecutive surrogate values from pairing.
        if (c >= 0xD800 && c <= 0xDFFF) {
            // Without the separator 0xDBFF followed by 0xDC00 would be read as the pair for
            // U+10FC00 and encoded in four bytes, while the expected text holds two sequences of
            // three.
            text += u'x';
            expected += 'x';
        }
    }
    ASSERT_EQ(ToUTF8(text), expected);
    ASSERT_EQ(ToUTF8(text.c_str()), expected);
    // The counted form sees the same units as the other two, as the text has no 0 in it.
    ASSERT_EQ(Utf8FromUtf16(text.c_str(), text.size(), false), expected);
}

// A unit of every kind at every offset of short runs of every kind, so that
// it falls inside, across and after the words of each run.
TEST(ToUTF8, UnitsAtEveryOffsetOfEveryKindOfRun) {
    // The last entry is built by count because a literal holding just a 0 would give an empty
    // string. Placed in a run it cuts the expected output at its position, even for the counted
    // call that is handed the full size.
    const std::u16string specials[] = {
        u"\xE9", u"\x4E2D", u"\U0001F600", u"\xD800", u"\xDC00",
        u"\x80", u"\x7F",   u"\xFFFF",     u" ",      std::u16string(1, u'\0')};
    // The unit i of a run of ASCII, Cyrillic, CJK and emoji.
    auto runUnit = [](int kind, size_t i) -> char16_t {
        switch (kind) {
            case 0:
                return static_cast<char16_t>(u'a' + i % 26);
            case 1:
                return static_cast<char16_t>(0x430 + i % 32);
            case 2:
                return static_cast<char16_t>(0x4E00 + i);
            default:
                // Even places hold the high half and odd ones the low half, so i = 0 and 1 give
                // U+1F601. A run of odd length therefore ends in an unpaired high surrogate.
                return static_cast<char16_t>(i % 2 ? 0xDE00 + i : 0xD83D);
        }
    };
    for (int kind = 0; kind < 4; ++kind) {
        // Lengths 1 to 26 with each offset give 351 positions, times four kinds of run and ten
        // specials.
        for (size_t length = 1; length <= 26; ++length) {
            for (size_t at = 0; at < length; ++at) {
                for (const auto& special : specials) {
                    std::u16string text;
                    for (size_t i = 0; i < length; ++i) text += runUnit(kind, i);
                    // The emoji special is two units, so it lengthens the text by one. In the
                    // emoji run a replacement splits a pair and leaves its other half alone, or
                    // forms a new one: 0xDC00 at an odd place joins the 0xD83D before it.
                    text.replace(at, 1, special);
                    SCOPED_TRACE(ToHex(text));
                    const std::string expected = ToHex(ReferenceUtf8(text));
                    ASSERT_EQ(ToHex(ToUTF8(text)), expected);
                    ASSERT_EQ(ToHex(ToUTF8(text.c_str())), expected);
                    ASSERT_EQ(ToHex(Utf8FromUtf16(text.c_str(), text.size(), false)), expected);
                }
            }
        }
    }
}

TEST(ToUTF8, RandomTextsMatchTheDefinition) {
    TextGenerator generator(20240611);
    for (int round = 0; round < 3000; ++round) {
        // The mixes take turns by round number. The long rounds are multiples of 50, which leave
        // 0, 2, 4 or 6 modulo 8, so the long texts come from those four mixes.
        const auto& mix = kMixes[static_cast<size_t>(round) % kMixes.size()];
        // Mostly short texts, some long enough to outgrow two bytes per unit late.
        const size_t length = generator.Length(round % 50 == 0 ? 70000 : 600);
        const std::u16string text = generator.Make(length, mix);
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string expected = ReferenceUtf8(text);
        ASSERT_EQ(ToUTF8(text), expected);
        // The default character must have no effect here: UTF-8 has bytes for each unit, unpaired
        // surrogates included.
        ASSERT_EQ(ToMBCS(text.c_str(), 65001, '?'), expected);
        ASSERT_EQ(Utf8FromUtf16(text.c_str(), text.size(), false), expected);
    }
}

// The capacity must exceed the sequence by one byte although that byte is not written: 0x7F needs
// 2 for its single byte, and 0x10FFFF fails with 4 but fits with 5. Too little room gives -1.
// Values from 0x80000000 have no form and give 0, whatever the capacity.
TEST(UTF32ToUTF8Sequence, WritesTheSixByteFormWithinItsCapacity) {
    struct Row {
        std::uint32_t c;
        int capacity;
        int result;
        const char* bytes;
    } rows[] = {
        {0x7F, 1, -1, ""},
        {0x7F, 2, 1, "7F"},
        {0x00, 2, 1, "00"},
        {0x41, -1, -1, ""},
        {0x80, 2, -1, ""},
        {0x80, 3, 2, "C2 80"},
        {0x7FF, 3, 2, "DF BF"},
        {0x800, 3, -1, ""},
        {0x800, 4, 3, "E0 A0 80"},
        {0xD800, 4, 3, "ED A0 80"},
        {0xFFFF, 4, 3, "EF BF BF"},
        {0x10000, 5, 4, "F0 90 80 80"},
        {0x10FFFF, 4, -1, ""},
        {0x10FFFF, 5, 4, "F4 8F BF BF"},
        {0x1FFFFF, 5, 4, "F7 BF BF BF"},
        {0x200000, 6, 5, "F8 88 80 80 80"},
        {0x3FFFFFF, 6, 5, "FB BF BF BF BF"},
        {0x4000000, 7, 6, "FC 84 80 80 80 80"},
        {0x7FFFFFFF, 6, -1, ""},
        {0x7FFFFFFF, 7, 6, "FD BF BF BF BF BF"},
        {0x80000000, 10, 0, ""},
        {0x80000000, 0, 0, ""},
        {0xFFFFFFFF, 10, 0, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.c) + " capacity " + std::to_string(row.capacity));
        unsigned char buffer[12];
        // The fill value occurs in none of the expected sequences, so an untouched byte can be
        // told from a written one. Twelve bytes exceed the largest capacity in the table, which
        // keeps the check behind the sequence in bounds.
        std::fill(std::begin(buffer), std::end(buffer), 0xAA);
        ASSERT_EQ(UTF32ToUTF8Sequence(row.c, buffer, row.capacity), row.result);
        const std::string expected = Hex(row.bytes);
        // The length comes from the expected bytes, since the result may be -1. For rows that
        // write nothing the last check then looks at the first byte of the buffer.
        const std::string written(reinterpret_cast<const char*>(buffer), expected.size());
        EXPECT_EQ(ToHex(written), ToHex(expected));
        // Nothing past the sequence: no terminator either.
        EXPECT_EQ(buffer[expected.size()], 0xAA);
    }
}

// ---- System code pages ----

TEST(ToMBCS, SystemCodePageEmptiesOrSubstitutesWhatItLacks) {
    struct Row {
        const char16_t* text;
        unsigned int codePage;
        char defaultChar;
        const char* expected;
    } rows[] = {
        // No best fit for U+0100 in 1252; no system has code page 4242.
        {u"a\xE9z", 1252, 0, "61 E9 7A"},
        {u"\x20AC", 1252, 0, "80"},
        {u"a\x4E2Dz", 1252, 0, ""},
        {u"a\x4E2Dz", 1252, '?', "61 3F 7A"},
        {u"\x100", 1252, '#', "23"},
        {u"\x44F", 1251, 0, "FF"},
        {u"a", 4242, '?', ""},
        // Three bytes a unit (EUC-JP's supplementary set), two, and one, in one pass.
        {u"\x4E02\x4E02", 20932, 0, "8F B0 A1 8F B0 A1"},
        {u"\x4E2D\x4E2D", 936, 0, "D6 D0 D6 D0"},
        {u"\x4E2D\x100", 936, 0, ""},
        {u"\x4E2D\x100", 936, '*', "D6 D0 2A"},
        // UTF-7 at its most bytes a unit, and in a long run.
        {u"a\xE9"
         u"a\xE9",
         65000, 0, "61 2B 41 4F 6B 2D 61 2B 41 4F 6B 2D"},
        {u"\x4E2D\x4E2D\x4E2D", 65000, 0, "2B 54 69 31 4F 4C 55 34 74 2D"},
        {u"\x20\x20\x80\x100", 20127, '?', "20 20 3F 3F"},
    };
    // As with the own encoders, one missing character empties the text when the default is 0:
    // U+4E2D, U+0100 under 936 gives nothing, but "D6 D0 2A" with '*'. An unknown page gives
    // nothing even with a default.
    for (const auto& row : rows) {
        SCOPED_TRACE(ToHex(std::u16string(row.text)) + " cp " + std::to_string(row.codePage));
        EXPECT_EQ(ToHex(ToMBCS(row.text, row.codePage, row.defaultChar)), ToHex(Hex(row.expected)));
    }
}

TEST(ToMBCS, Utf7IgnoresTheDefaultCharacter) {
    // The bits of 0x00E9, padded to 000000 001110 100100, are A, O and k in base64, framed by '+'
    // and '-'. As the character can be written this way, the 'x' has no use.
    EXPECT_EQ(ToMBCS(u"\xE9", 65000, 'x'), "+AOk-");
    // Whatever UTF-7 makes of a lone surrogate, no used default can empty it.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    // Only a non-empty result is required, because the bytes for the lone surrogate are left to
    // the system.
    EXPECT_NE(ToMBCS(lone, 65000, 0), "");
}

TEST(ToUCS2, DecodesThroughTheSystemAndDropsOneLeadingMarkUnderUtf8) {
    struct Row {
        const char* bytes;
        unsigned int codePage;
        std::u16string expected;
    } rows[] = {
        {"C3 A9", 65001, u"\xE9"},
        {"F0 9F 98 80", 65001, u"\U0001F600"},
        {"EF BB BF 41", 65001, u"A"},
        {"EF BF BE 41", 65001, u"A"},
        {"EF BB BF", 65001, u""},
        {"EF BB BF EF BB BF 41", 65001, u"\uFEFFA"},
        {"41 EF BB BF", 65001, u"A\xFEFF"},
        {"E9", 65001, u"\xFFFD"},  // the system's replacement, not widening
        {"E9 80", 1252, u"\xE9\x20AC"},
        {"EF BB BF 41", 1252, u"\u00EF\u00BB\u00BFA"},
        // The result ends at the first 0 unit, which these decode from other bytes.
        {"41 80 42", 20127, u"A"},
        {"41 2B 41 41 41 2D 42", 65000, u"A"},
        {"82 A0 41", 932, u"\u3042A"},
        // Pages the system refuses: each byte widened.
        {"41 E9", 1200, u"A\xE9"},
        {"41 E9", 1201, u"A\xE9"},
        {"41 E9", 12000, u"A\xE9"},
        {"41 E9", 12001, u"A\xE9"},
        {"EF BB BF", 4242, u"\xEF\xBB\xBF"},
        {"", 65001, u""},
        {"", 1200, u""},
    };
    // No input holds a zero byte, so both overloads see the same bytes. The mark is dropped once
    // and only at the start under 65001: a second one stays as U+FEFF, as does one after "A", and
    // 1252 decodes the three bytes as ordinary characters.
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.bytes) + " cp " + std::to_string(row.codePage));
        const std::string bytes = Hex(row.bytes);
        // Comparing in hex keeps marks and replacement characters visible in a failure message.
        EXPECT_EQ(ToHex(ToUCS2(bytes, row.codePage)), ToHex(row.expected));
        EXPECT_EQ(ToHex(ToUCS2(bytes.c_str(), row.codePage)), ToHex(row.expected));
    }
}

TEST(ToUCS2, NullGivesNothingAndTheStringOverloadEndsAtTheFirstZero) {
    for (unsigned int codePage : {0u, 1200u, 1252u, 65001u}) {
        SCOPED_TRACE(codePage);
        EXPECT_EQ(ToUCS2(nullptr, codePage), u"");
        // The explicit length puts the zero and the "B" inside the string. The rule holds for
        // pages decoded by the system as well as for 1200, whose bytes are widened one by one.
        EXPECT_EQ(ToUCS2(std::string("A\0B", 3), codePage), u"A");
    }
}

// ---- Round trips ----

TEST(RoundTrip, Utf8BackToUtf16GivesTheText) {
    TextGenerator generator(7);
    // Only the first six mixes have weight 0 for both lone kinds. Unpaired surrogates have no
    // valid UTF-8 form, so a decoder cannot be expected to return them. A mix added to kMixes must
    // keep this order.
    const std::vector<std::vector<double>> validMixes(kMixes.begin(), kMixes.begin() + 6);
    for (int round = 0; round < 3000; ++round) {
        // The divisor must match the number of mixes copied above.
        std::u16string text = generator.Make(generator.Length(300), validMixes[round % 6]);
        // A leading U+FEFF or U+FFFE would be taken for a byte-order mark.
        if (!text.empty() && (text[0] == 0xFEFF || text[0] == 0xFFFE)) text[0] = u'a';
        SCOPED_TRACE(ToHex(text));
        ASSERT_EQ(ToUCS2(ToUTF8(text), 65001), text);
    }
}

// All mixes are used here, since UTF-32 carries lone surrogates as plain values. A high and a low
// one that happen to meet are joined to one code point and split again into the same two units. No
// mark is removed on this path, so a leading U+FEFF needs no special care.
TEST(RoundTrip, Utf32BackToUtf16GivesTheUnitsLoneSurrogatesIncluded) {
    TextGenerator generator(11);
    for (int round = 0; round < 3000; ++round) {
        const std::u16string text = generator.Make(
            generator.Length(300), kMixes[static_cast<size_t>(round) % kMixes.size()]);
        SCOPED_TRACE(ToHex(text));
        // The temporary UTF-32 string lives until the enclosing call has finished, so its c_str()
        // stays valid.
        ASSERT_EQ(UTF32ToUTF16(UTF16ToUTF32(text.c_str()).c_str()), text);
    }
}

// ---- UTF-32 ----

TEST(UTF16ToUTF32, JoinsPairsAndPassesOtherSurrogates) {
    struct Row {
        std::u16string text;
        std::u32string expected;
    } rows[] = {
        {u"\U0001F600A", U"\U0001F600A"},
        {{0xD83D, u'A'}, {0xD83D, U'A'}},
        {{0xDE00, 0xD83D}, {0xDE00, 0xD83D}},
        {{0xD83D}, {0xD83D}},
        {{0xD83D, 0xD83D, 0xDE00}, {0xD83D, 0x1F600}},
        {u"\xDBFF\xDFFF\xD800\xDC00", U"\U0010FFFF\U00010000"},
        {u"", U""},
    };
    // After an unpaired high surrogate the scan must move on by one unit only: in D83D D83D DE00
    // the second unit still has to join the third, giving D83D and 1F600.
    for (const auto& row : rows) {
        SCOPED_TRACE(ToHex(row.text));
        EXPECT_EQ(UTF16ToUTF32(row.text.c_str()), row.expected);
    }
    EXPECT_EQ(UTF16ToUTF32(nullptr), U"");
}

TEST(UTF32FromSurrogatePair, JoinsOnlyAHighThenALowSurrogate) {
    struct Row {
        char16_t high, low;
        char32_t expected;
    } rows[] = {
        {0xD83D, 0xDE00, 0x1F600}, {0xD800, 0xDC00, 0x10000}, {0xDBFF, 0xDFFF, 0x10FFFF},
        {0xDE00, 0xD83D, 0},       {0x0041, 0xDE00, 0},       {0xD83D, 0x0041, 0},
        {0xD83D, 0xD83D, 0},       {0xDC00, 0xDC00, 0},
    };
    // 0 can stand for "no pair" because the smallest joined value is 0x10000. For D83D DE00 the
    // parts are 0x3D shifted left by ten, 0x200 and 0x10000, together 0x1F600. The rows with two
    // equal halves check that each argument is tested against its own range.
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.high) + " " + std::to_string(row.low));
        EXPECT_EQ(UTF32FromSurrogatePair(row.high, row.low), row.expected);
    }
}

TEST(UTF32ToUTF16, EndsAtTheFirstZeroUnlessCounted) {
    // The inner 0 separates the two forms: without a count the text ends there, while a count of 3
    // carries it over as a unit. The last 0 lies outside that count.
    const char32_t withZero[] = {0x41, 0, 0x42, 0};
    EXPECT_EQ(UTF32ToUTF16(withZero), u"A");
    EXPECT_EQ(UTF32ToUTF16(withZero, 3), std::u16string(u"A\0B", 3));
    // A count of 0 means no units at all, not "up to the terminator".
    EXPECT_EQ(UTF32ToUTF16(withZero, 0), u"");
    EXPECT_EQ(UTF32ToUTF16(nullptr), u"");
    // Null is checked ahead of the count, so the 3 leads to no read.
    EXPECT_EQ(UTF32ToUTF16(nullptr, 3), u"");
    const char32_t emptyText[] = {0};
    EXPECT_EQ(UTF32ToUTF16(emptyText), u"");

    struct Row {
        std::u32string text;
        std::u16string expected;
    } rows[] = {
        {U"\U0001F600A", u"\U0001F600A"},
        {{0xD800, 0xDC00}, {0xD800, 0xDC00}},  // surrogate values pass unchanged
        {U"\U0010FFFF", {0xDBFF, 0xDFFF}},
        {{0x110000}, {0xDC00, 0xDC00}},  // beyond U+10FFFF: units modulo 0x10000
        {{0xFFFFFFFF}, {0xD7BF, 0xDFFF}},
    };
    // For 0xFFFFFFFF the offset 0xFFFEFFFF shifted right by ten is 0x3FFFBF. Adding 0xD800 gives
    // 0x40D7BF, of which 0xD7BF is kept, and the low ten bits give 0xDFFF. 0x110000 likewise
    // yields 0x400 and thus 0xDC00 as its first unit.
    for (const auto& row : rows) {
        SCOPED_TRACE(ToHex(row.expected));
        EXPECT_EQ(UTF32ToUTF16(row.text.c_str()), row.expected);
        EXPECT_EQ(UTF32ToUTF16(row.text.c_str(), row.text.size()), row.expected);
    }
}

TEST(UTF32ToUTF16Surrogate, SplitsInSixteenBitArithmetic) {
    struct Row {
        char32_t c;
        char16_t high, low;
    } rows[] = {
        {0x41, 0x41, 0},
        {0xFFFF, 0xFFFF, 0},
        {0xD800, 0xD800, 0},
        {0x10000, 0xD800, 0xDC00},
        {0x1F600, 0xD83D, 0xDE00},
        {0x10FFFF, 0xDBFF, 0xDFFF},
        {0x110000, 0xDC00, 0xDC00},
        {0x200000, 0xFFC0, 0xDC00},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<std::uint32_t>(row.c));
        // Starting from 1 proves that the call writes both outputs, above all the 0 in low that
        // marks a single unit.
        char16_t high = 1, low = 1;
        UTF32ToUTF16Surrogate(row.c, high, low);
        EXPECT_EQ(high, row.high);
        EXPECT_EQ(low, row.low);
    }
    // Up to U+10FFFF it is the pair of UTF32ToUTF16.
    for (char32_t c = 0x10000; c <= 0x10FFFF; ++c) {
        char16_t high, low;
        UTF32ToUTF16Surrogate(c, high, low);
        // The count is required, because c is a single variable with no 0 behind it.
        const std::u16string units = UTF32ToUTF16(&c, 1);
        ASSERT_EQ(units, std::u16string({high, low})) << static_cast<std::uint32_t>(c);
    }
}

// ---- Code page 0 follows the user's locale ----

struct LocaleRow {
    // Serves both as the folder name below XELT_TEST_LOCPATH and as the value of LANG.
    const char* locale;
    // The code page that GetActiveCodePage must report under this locale.
    unsigned int ansi;
    // Must convert to bytes and back without loss, as both directions are checked with the same
    // two values.
    const char16_t* text;
    // Hex digits in the form that Hex reads.
    const char* bytes;
};

// Runs the checks of a row in a child whose user locale is row.locale.
void ExpectCodePageZeroFollows(const LocaleRow& row, const std::function<int()>& extra = {}) {
    struct stat info;
    const std::string folder = std::string(XELT_TEST_LOCPATH) + "/" + row.locale;
    // The skip returns from this function only, so a caller looping over several rows goes on with
    // the next one.
    if (stat(folder.c_str(), &info) != 0) GTEST_SKIP() << "no test locale " << folder;
    // The environment is changed in the child, so the other tests keep their locale. The checks
    // report through the exit code, since a failed assertion recorded in the child would not reach
    // the parent.
    const int rc = xelt_test::RunInChild([&] {
        setenv("LOCPATH", XELT_TEST_LOCPATH, 1);
        setenv("LANG", row.locale, 1);
        // LC_ALL and LC_CTYPE take precedence over LANG, so a value inherited from the caller's
        // environment would hide the locale under test.
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        int result = 0;
        // The first failing check decides the code. extra runs only when these three have passed,
        // and its own codes start at 4 to stay distinct.
        if (torvid::pal::GetActiveCodePage() != row.ansi)
            result = 1;
        else if (ToMBCS(row.text, 0, 0) != Hex(row.bytes))
            result = 2;
        else if (ToUCS2(Hex(row.bytes), 0) != row.text)
            result = 3;
        else if (extra)
            result = extra();
        // glibc never frees what it allocates for LOCPATH; leaving at once keeps
        // a leak checker's exit pass from turning that into a failure.
        _exit(result);
        // _exit does not come back; this line gives the lambda its int return type.
        return result;
    });
    EXPECT_EQ(rc, 0) << "1: ANSI code page, 2: ToMBCS, 3: ToUCS2, 4 and up: further checks";
}

TEST(CodePageZero, FollowsALegacyLocale) {
    // The Cyrillic letter tells the pages apart: U+044F is D1 in KOI8-R but FF in 1251.
    const LocaleRow rows[] = {
        {"en_US.CP1252", 1252, u"\xE9", "E9"},
        {"ru_RU.KOI8-R", 20866, u"\x44F", "D1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.locale);
        ExpectCodePageZeroFollows(row);
    }
}

TEST(CodePageZero, UnderUtf8KeepsTheMarkAndLoneSurrogates) {
    // The active page is 65001 here too, yet passing 0 behaves differently from passing 65001,
    // which drops the mark and writes a lone surrogate as three bytes of its own. The lambda runs
    // in the child, so it returns codes instead of asserting.
    ExpectCodePageZeroFollows({"en_US.UTF-8", 65001, u"\xE9", "C3 A9"}, [] {
        // The system's UTF-8: no mark is dropped, and a lone surrogate is
        // replaced without emptying the result.
        if (ToUCS2(Hex("EF BB BF 41"), 0) != u"\uFEFFA") return 4;
        const char16_t lone[] = {u'a', 0xD800, 0};
        // EF BF BD is U+FFFD in UTF-8. The "a" survives although the default character is 0, which
        // for a legacy page would empty the text.
        if (ToMBCS(lone, 0, 0) != Hex("61 EF BF BD")) return 5;
        return 0;
    });
}

}  // namespace
