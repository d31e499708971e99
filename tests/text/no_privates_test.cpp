// Tests of text without private-use characters: font markers, the UTF-8 path and its substitutions.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "text/symbol_fonts.h"
#include "xelt/text.h"

namespace {

using torvid::pal::NoPrivatesSubstitutions;
using torvid::pal::ResolveSymbolFontChar;
using torvid::pal::ToMBCS;
using torvid::pal::ToMBCSNoPrivates;
using torvid::pal::ToNoPrivates;
using torvid::pal::ToUTF8NoPrivates;

const std::u16string kMark = u"<\u203D";

// Bytes are read as unsigned char, so those above 0x7F shift to an index from 0 to 15 and never to
// a negative one: 0xE2 picks digits 14 and 2, "E2". Comparing this form keeps invalid UTF-8
// readable in a failure message. Empty input gives an empty string.
std::string ToHex(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty()) out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// The UTF-16 overload writes one four-digit group per unit, so a surrogate pair shows as two
// groups: U+1F600 prints as "D83D DE00".
std::string ToHex(const std::u16string& units) {
    std::string out;
    char unit[8];
    for (char16_t u : units) {
        // Only the first group goes without the leading blank. A unit has at most four digits, so
        // blank, digits and terminator take 6 of the 8 chars.
        std::snprintf(unit, sizeof unit, out.empty() ? "%04X" : " %04X", static_cast<unsigned>(u));
        out += unit;
    }
    return out;
}

// The text in the units of a UTF-16 literal, marker sign written as "@".
std::u16string Text(const char16_t* text) {
    std::u16string out(text);
    for (char16_t& u : out) {
        // A case therefore cannot hold a real "@". Expected texts go through the same function, so
        // a marker sign that should survive is also written as "@" there.
        if (u == u'@') u = 0x203D;
    }
    return out;
}

// ---- A reference: the rules one unit at a time, on a working copy ----

void AppendUtf8(std::string& out, char32_t c) {
    // Surrogates are not rejected here: a lone U+DE00 takes the three-byte branch and becomes ED
    // B8 80, which is what the tests expect of the library.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+03B1 shows the split: 0x3B1 >> 6 is 0x0E, giving CE, and the low six bits 0x31 give
        // B1.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0xFFFF) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        // For U+1F4EA the four parts are 0, 0x1F, 0x13 and 0x2A, hence F0 9F 93 AA.
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += "\xEF\xBF\xBD";
    }
}

// Calls emit with each resulting code point and a flag telling whether the substitution table may
// be applied to it. With utf8 false, surrogates go through the resolver unit by unit and pairs are
// not joined; with utf8 true they are decoded here.
template <class Emit>
void Walk(const std::u16string& input, bool utf8, Emit emit) {
    // Going through c_str() cuts the text at its first 0, as the pointer-taking functions under
    // test see it. The copy is needed because font names are terminated in place below.
    std::u16string copy = input.c_str();
    // The extra 0 makes index n a real element, so a marker without ">" can put its terminator
    // there. Nothing may resize the copy after this, since font points into it.
    copy.push_back(0);
    const char16_t* font = nullptr;
    const std::size_t n = copy.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
        // In "<@Symbol>" at i = 0 the name starts at 2 and close stops at 8. The ">" becomes the
        // terminator, and the loop goes on at 9. An empty name leaves font pointing at an empty
        // string, not null.
        if (copy[i] == u'<' && i + 1 < n && copy[i + 1] == 0x203D) {
            std::size_t close = i + 2;
            while (close < n && copy[close] != u'>') ++close;
            copy[close] = 0;
            font = copy.c_str() + i + 2;
            // Without a ">" the rest of the text was the name, so nothing more is emitted.
            if (close == n) return;
            i = close;
            continue;
        }
        const char16_t u = copy[i];
        if (utf8 && u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 == n) {
                // A high surrogate as the last unit becomes U+FFFD with the flag false, so it
                // bypasses the substitution table.
                emit(0xFFFD, false);
                return;
            }
            if (copy[i + 1] >= 0xDC00 && copy[i + 1] <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. The extra step over
                // the low half keeps it from being emitted again.
                emit(0x10000 + (u - 0xD800) * 0x400 + (copy[i + 1] - 0xDC00), true);
                ++i;
            } else {
                // Only the high surrogate is consumed. The next unit gets its own turn and may
                // open a marker or a valid pair, as in D83D D83D DE00.
                emit(0xFFFD, true);
            }
            continue;
        }
        // The resolved character is emitted without being scanned again, so a "<" that comes out
        // of a font cannot open a marker. Lone low surrogates also pass here and come back
        // unchanged.
        emit(ResolveSymbolFontChar(u, font), true);
    }
}

// Expected result of ToNoPrivates: resolved characters with no substitution, split again into
// surrogates where needed.
std::u16string ReferenceWide(const std::u16string& input) {
    std::u16string out;
    Walk(input, false, [&](char32_t c, bool) {
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            // The low half needs no subtraction, because 0x10000 has its low ten bits clear:
            // U+1F58A gives D83D and 0xDC00 + 0x18A = DD8A.
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    });
    return out;
}

// Substitution comes after font resolution, so a Wingdings U+F0AB can first become a star and then
// "*". The replacement is not looked up a second time, and keep turns the lookup off.
std::string ReferenceUtf8(const std::u16string& input, bool keep) {
    std::string out;
    Walk(input, true, [&](char32_t c, bool substitute) {
        if (substitute && !keep) {
            const auto it = NoPrivatesSubstitutions().find(c);
            if (it != NoPrivatesSubstitutions().end()) c = it->second;
        }
        AppendUtf8(out, c);
    });
    return out;
}

// Markers vanish from the output and set the font for what follows until the next marker. Before
// the first one, and under a name no font has, only the fallback table applies.
TEST(ToNoPrivates, MarkersAndResolution) {
    const struct {
        const char16_t* text;  // "@" is U+203D
        const char16_t* expected;
    } kCases[] = {
        {u"", u""},
        {u"plain text", u"plain text"},
        {u"<@Wingdings>\uF04A", u"\u263A"},
        {u"\uF04A", u"\uF04A"},  // no font yet, no fallback entry
        {u"<@Symbol>\uF061", u"\u03B1"},
        {u"<@Symbol>\uF061<@Wingdings>\uF061", u"\u03B1\u264B"},
        {u"\uF061<@Symbol>\uF061", u"\u03B1\u03B1"},  // the fallback, then the font
        {u"a<b", u"a<b"},
        {u"a<", u"a<"},
        {u"<<@Symbol>\uF061>", u"<\u03B1>"},
        {u"<\u203C>x", u"<\u203C>x"},
        {u"ab<@Symbol", u"ab"},  // no ">": the rest is the name
        {u"ab<@Symbol\uF061", u"ab"},
        {u"ab<@", u"ab"},
        {u"<@>\uF06C", u"\u25CF"},  // the empty name: the fallback
        {u"<@Arial>\uF06C", u"\u25CF"},
        {u"<@Wingdings>\uF06C", u"\u26AB"},
        {u"<@Wingdings 2>\uF021", u"\U0001F58A"},
        {u"\U0001F600", u"\U0001F600"},
        {u"\xD83D x \xDE00", u"\xD83D x \xDE00"},  // lone surrogates stay
        {u"<@Symbol>\uF0E2\uF0E3\uF0E4", u"\u00AE\u00A9\u2122"},
        {u"<@Symbol>\uF03C@Symbol>", u"<@Symbol>"},  // a resolved "<" starts no marker
        {u"x<@Symbol>>", u"x>"},
        {u"<@Symbol><@>\uF061", u"\u03B1"},  // the empty name falls back to U+03B1 too
        {u"<@Symbol><@>\uF041", u"\uF041"},
    };
    for (const auto& c : kCases) {
        const std::u16string text = Text(c.text);
        SCOPED_TRACE(ToHex(text));
        EXPECT_EQ(ToHex(ToNoPrivates(text.c_str())), ToHex(Text(c.expected)));
    }
    EXPECT_EQ(ToNoPrivates(nullptr), u"");
}

// The reference above cuts names by writing into its copy; the library must not do that to the
// caller's buffer. Both results are dropped because only the input matters here.
TEST(ToNoPrivates, TheInputStaysAsItIs) {
    std::u16string text = Text(u"<@Symbol>\uF061<@Wingdings>\uF04A");
    const std::u16string before = text;
    ToNoPrivates(text.c_str());
    ToUTF8NoPrivates(text.c_str(), false);
    EXPECT_EQ(text, before);
}

// The \x escapes in these rows take every hex digit that follows, so a letter from a to f right
// after one would change the unit; "x" and blanks end it.
TEST(ToMBCSNoPrivates, Utf8Path) {
    const struct {
        const char16_t* text;  // "@" is U+203D
        bool keep;
        const char* expected;
    } kCases[] = {
        {u"", false, ""},
        {u"<@Wingdings>\uF04A", false, "E2 98 BA"},
        {u"<@Symbol>\uF061", true, "CE B1"},
        {u"\u1D00", false, "41"},
        {u"\u1D00", true, "E1 B4 80"},
        {u"\u2605", false, "2A"},
        {u"\u2605", true, "E2 98 85"},
        {u"\U0001F4EA", false, "EF BF BD"},
        {u"\U0001F4EA", true, "F0 9F 93 AA"},
        {u"<@Wingdings>\uF0AB", false, "2A"},  // resolved, then substituted
        {u"<@Wingdings>\uF02C", false, "EF BF BD"},
        {u"<@Wingdings>\uF02C", true, "F0 9F 93 AA"},
        {u"\U0001F600", false, "F0 9F 98 80"},
        {u"a\xD83D", false, "61 EF BF BD"},
        {u"\xD83D", true, "EF BF BD"},
        {u"\xDE00", false, "ED B8 80"},      // a lone low surrogate as its value
        {u"\xD83Dx", false, "EF BF BD 78"},  // unpaired: U+FFFD, then the next unit
        {u"\xD83D\xD83D\xDE00", false, "EF BF BD F0 9F 98 80"},
        {u"\xD83D<@Symbol>\uF061", false, "EF BF BD CE B1"},
        {u"\uF8FF", false, "EF A3 BF"},  // unresolved private use: three bytes
        {u"a<b<", false, "61 3C 62 3C"},
        {u"ab<@Symbol", false, "61 62"},
        {u"\u01EB\u0299\u1D22\uA730\uA731", false, "51 42 5A 46 53"},
        {u"x", false, "78"},
    };
    for (const auto& c : kCases) {
        const std::u16string text = Text(c.text);
        SCOPED_TRACE(ToHex(text) + (c.keep ? " keep" : ""));
        // The three calls cover the pointer and string overloads and the direct function. The
        // default character differs between the first two, yet the bytes must match, because UTF-8
        // output does not use it.
        EXPECT_EQ(ToHex(ToMBCSNoPrivates(text.c_str(), 65001, c.keep, '?')), c.expected);
        EXPECT_EQ(ToHex(ToMBCSNoPrivates(text, 65001, c.keep, 0)), c.expected);
        EXPECT_EQ(ToHex(ToUTF8NoPrivates(text.c_str(), c.keep)), c.expected);
    }
    EXPECT_EQ(ToMBCSNoPrivates(static_cast<const char16_t*>(nullptr), 65001, false, 0), "");
}

// Outside 65001 the function must equal ToMBCS for both values of keep: markers stay in the text
// and nothing is resolved or substituted. Expected bytes come from ToMBCS itself, so this proves
// agreement, not the correctness of ToMBCS.
TEST(ToMBCSNoPrivates, OtherCodePagesAreThoseOfToMBCS) {
    const std::u16string texts[] = {
        Text(u"<@Symbol>\uF061 caf\u00E9"),
        Text(u"\u1D00\u2605 x"),
        Text(u"\xD83D x"),
        Text(u"plain"),
    };
    for (const std::u16string& text : texts) {
        for (unsigned int codePage : {1252u, 1200u, 12001u, 20127u, 1u, 437u, 932u}) {
            for (bool keep : {false, true}) {
                for (char defaultChar : {'\0', '?', '#'}) {
                    SCOPED_TRACE(ToHex(text) + " in " + std::to_string(codePage));
                    const std::string expected = ToMBCS(text.c_str(), codePage, defaultChar);
                    EXPECT_EQ(ToMBCSNoPrivates(text.c_str(), codePage, keep, defaultChar),
                              expected);
                    EXPECT_EQ(ToMBCSNoPrivates(text, codePage, keep, defaultChar), expected);
                }
            }
        }
    }
    // The marker's units and the private-use character stay in 1252 (which lacks both).
    EXPECT_EQ(ToHex(ToMBCSNoPrivates(Text(u"<@S>\uF061"), 1252, false, '?')), "3C 3F 53 3E 3F");
    // A string with a 0 inside: the part before it.
    const std::u16string withZero(u"a\0b", 3);
    EXPECT_EQ(ToMBCSNoPrivates(withZero, 65001, false, 0), "a");
    EXPECT_EQ(ToMBCSNoPrivates(withZero, 1252, false, 0), "a");
}

TEST(ToMBCSNoPrivates, EverySubstitution) {
    const auto& table = NoPrivatesSubstitutions();
    // The loop below follows the table's own contents, so the size and the sample entries are what
    // notice a lost or altered row.
    ASSERT_EQ(table.size(), 46u);
    EXPECT_EQ(table.at(0x1D00), 0x41u);
    EXPECT_EQ(table.at(0x01EB), 0x51u);
    EXPECT_EQ(table.count(0x0078), 0u);
    EXPECT_EQ(table.at(0x1F663), 0xFFFDu);
    // Alone, and inside long plain text where the runs are encoded in bulk.
    const std::u16string filler(100, u'e');
    for (const auto& [from, to] : table) {
        std::u16string key;
        // Keys above U+FFFF have to be entered as a surrogate pair; U+1F4EA becomes D83D DCEA.
        if (from >= 0x10000) {
            key += static_cast<char16_t>(0xD800 + ((from - 0x10000) >> 10));
            key += static_cast<char16_t>(0xDC00 + (from & 0x3FF));
        } else {
            key += static_cast<char16_t>(from);
        }
        std::string substituted, kept;
        AppendUtf8(substituted, to);
        AppendUtf8(kept, from);
        SCOPED_TRACE(ToHex(key));
        EXPECT_EQ(ToHex(ToUTF8NoPrivates(key.c_str(), false)), ToHex(substituted));
        EXPECT_EQ(ToHex(ToUTF8NoPrivates(key.c_str(), true)), ToHex(kept));
        // The key stands once between two runs and once at the very end, so both resuming a run
        // after a special character and ending on one are covered.
        const std::u16string text = filler + key + filler + key;
        const std::string e(100, 'e');
        EXPECT_EQ(ToUTF8NoPrivates(text.c_str(), false), e + substituted + e + substituted);
        EXPECT_EQ(ToUTF8NoPrivates(text.c_str(), true), e + kept + e + kept);
    }
}

// Random texts of everything the rules care about, in runs long and short.
std::u16string RandomText(std::mt19937& random) {
    static const char16_t* const kPieces[] = {
        u"<\u203DSymbol>",
        u"<\u203DWingdings>",
        u"<\u203DWingdings 2>",
        u"<\u203D>",
        u"<\u203DArial>",
        u"<",
        u">",
        u"\u203D",
        u"\xD83D",
        u"\xDE00",
        u"\xD83D\xDE00",
        u"\U0001F4EA",
        u"\u1D00",
        u"\u2605",
        u"\u2023",
        u"\u25A1",
        u"\u0300",
        u"\u01EA",
        u"\u02A0",
        u"\u4E2D",
        u"caf\u00E9",
        u"\u20AC",
        u"\uF8FF",
        u"\uF900",
    };
    // Both bounds of the distribution are inclusive, hence the - 1. Of the 12 kinds, four take a
    // piece, three a unit U+F000 to U+F0FF, one any private-use unit, and four a run of one
    // letter. The last four also index the four-letter literal through k - 8.
    std::uniform_int_distribution<int> kind(0, 11), piece(0, std::size(kPieces) - 1);
    std::uniform_int_distribution<int> run(1, 90), unit(0xE000, 0xF8FF);
    std::u16string text;
    // Zero parts is allowed and gives the empty text. Neighbouring parts can combine: "<" followed
    // by U+203D opens a marker, and D83D followed by DE00 forms a pair.
    for (int parts = std::uniform_int_distribution<int>(0, 12)(random); parts > 0; --parts) {
        const int k = kind(random);
        if (k < 4)
            text += kPieces[piece(random)];
        else if (k < 7)
            text += static_cast<char16_t>(0xF000 | (unit(random) & 0xFF));
        else if (k < 8)
            text += static_cast<char16_t>(unit(random));
        else
            text += std::u16string(static_cast<std::size_t>(run(random)), u"ab\u00E9\u0416"[k - 8]);
    }
    return text;
}

TEST(NoPrivates, AgreesWithTheRulesOneUnitAtATime) {
    // The fixed seed lets a failure be repeated with the same library; the trace prints the text
    // that caused it.
    std::mt19937 random(7);
    for (int i = 0; i < 4000; ++i) {
        const std::u16string text = RandomText(random);
        SCOPED_TRACE(ToHex(text));
        // ASSERT ends the test at the first difference, which keeps one broken rule from reporting
        // thousands of texts.
        ASSERT_EQ(ToHex(ToNoPrivates(text.c_str())), ToHex(ReferenceWide(text)));
        ASSERT_EQ(ToHex(ToUTF8NoPrivates(text.c_str(), false)), ToHex(ReferenceUtf8(text, false)));
        ASSERT_EQ(ToHex(ToUTF8NoPrivates(text.c_str(), true)), ToHex(ReferenceUtf8(text, true)));
    }
}

}  // namespace
