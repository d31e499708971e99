// Character classes, case mapping and the built-in Unicode 5.1.0 tables behind them.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "text/char_tables.h"
#include "xelt/char_class.h"

namespace torvid::pal {
namespace {

using Range = std::pair<std::uint32_t, std::uint32_t>;

// Negative values print as a sign and a magnitude. The parameter is wider than int so that
// INT32_MIN can be negated: it prints as -0x80000000.
std::string Hex(long long c) {
    char buf[32];
    snprintf(buf, sizeof buf, "%s0x%llX", c < 0 ? "-" : "", c < 0 ? -c : c);
    return buf;
}

// The (first, last) pairs of one property slot, read straight from the table.
std::vector<Range> SlotRanges(std::uint32_t slot) {
    std::vector<Range> out;
    // Offsets count single array entries, not pairs, which is why the loop below steps by two.
    std::uint32_t begin = g_propertyOffsets[slot];
    if (begin == kEmptySlot) return out;
    // A slot ends where the next filled slot begins. Empty slots hold a marker instead of an
    // offset and have to be skipped: slot 39 is followed by the empty slots 40 to 45, so its end
    // is the offset of slot 46. For the last slot, the closing entry at g_propertyCount serves as
    // the end.
    std::uint32_t next = slot + 1;
    while (next < g_propertyCount && g_propertyOffsets[next] == kEmptySlot) ++next;
    for (std::uint32_t i = begin; i < g_propertyOffsets[next]; i += 2) {
        out.emplace_back(g_propertyRanges[i], g_propertyRanges[i + 1]);
    }
    return out;
}

std::uint32_t CodePointCount(const std::vector<Range>& ranges) {
    std::uint32_t n = 0;
    // Both ends belong to the range, hence the 1: 0x2000 to 0x200A is 11 code points.
    for (auto [first, last] : ranges) n += last - first + 1;
    return n;
}

// Sets a C locale for the scope and restores the host's afterwards.
class ScopedCLocale {
  public:
    // Called with null, setlocale only reports the current locale. Its result may be overwritten
    // by the next call, so it is copied into m_old before the body switches to "C".
    ScopedCLocale() : m_old(setlocale(LC_ALL, nullptr)) { setlocale(LC_ALL, "C"); }
    ~ScopedCLocale() { setlocale(LC_ALL, m_old.c_str()); }

  private:
    std::string m_old;
};

// One call of a classification function with its exact result; the name is kept only for the
// failure message.
struct PredicateCase {
    const char* name;
    int (*fn)(int);
    int c;
    int expected;
};

// Results are compared for equality, so a predicate that returns some other nonzero value for true
// fails. IsWAlpha is held to less and has its own test.
void CheckPredicates(const std::vector<PredicateCase>& cases) {
    for (const auto& t : cases) {
        SCOPED_TRACE(std::string(t.name) + "(" + Hex(t.c) + ")");
        EXPECT_EQ(t.fn(t.c), t.expected);
    }
}

// The values sit on the edges: 0x2F and 0x3A are the neighbours of '0' and '9', and 0xFF1A follows
// the last fullwidth digit. Each function must also refuse the other one's digits.
TEST(CharClass, Digits) {
    CheckPredicates({
        {"IsDigit0to9", IsDigit0to9, '0', 1},
        {"IsDigit0to9", IsDigit0to9, '9', 1},
        {"IsDigit0to9", IsDigit0to9, 0x2F, 0},
        {"IsDigit0to9", IsDigit0to9, 0x3A, 0},
        {"IsDigit0to9", IsDigit0to9, -1, 0},
        {"IsDigit0to9", IsDigit0to9, 0xFF10, 0},
        {"IsCJKDigit0to9", IsCJKDigit0to9, 0xFF10, 1},
        {"IsCJKDigit0to9", IsCJKDigit0to9, 0xFF19, 1},
        {"IsCJKDigit0to9", IsCJKDigit0to9, 0xFF1A, 0},
        {"IsCJKDigit0to9", IsCJKDigit0to9, '5', 0},
        {"IsCJKDigit0to9", IsCJKDigit0to9, -1, 0},
    });
}

// Zs of 5.1.0 and nothing else, over every code point and beyond.
TEST(CharClass, IsWSpaceIsZsOnly) {
    // Written out by hand instead of read from the table, so a wrong table cannot confirm itself.
    // 0x180E belongs here for 5.1.0, although later Unicode versions moved it out of Zs.
    const std::vector<Range> zs = {{0x20, 0x20},     {0xA0, 0xA0},     {0x1680, 0x1680},
                                   {0x180E, 0x180E}, {0x2000, 0x200A}, {0x202F, 0x202F},
                                   {0x205F, 0x205F}, {0x3000, 0x3000}};
    auto inZs = [&](std::uint32_t c) {
        for (auto [first, last] : zs) {
            if (c >= first && c <= last) return 1;
        }
        return 0;
    };
    // The upper bound is one past the last code point, so the first invalid value is covered too.
    for (std::uint32_t c = 0; c <= 0x110000; ++c) {
        // A plain comparison that turns to the test framework only on a mismatch, which keeps more
        // than a million rounds quick.
        if (IsWSpace(static_cast<int>(c)) != inZs(c)) {
            ADD_FAILURE() << "IsWSpace(" << Hex(c) << ") = " << IsWSpace(static_cast<int>(c));
        }
    }
    // Tab, CR, next line and line separator are white space by other definitions but are not in
    // Zs. They are named again here, along with -1, which the loop does not reach.
    CheckPredicates({
        {"IsWSpace", IsWSpace, '\t', 0},
        {"IsWSpace", IsWSpace, '\r', 0},
        {"IsWSpace", IsWSpace, 0x85, 0},
        {"IsWSpace", IsWSpace, 0x2028, 0},
        {"IsWSpace", IsWSpace, 0x200B, 0},
        {"IsWSpace", IsWSpace, 0xFEFF, 0},
        {"IsWSpace", IsWSpace, -1, 0},
    });
}

// A different set from that of IsWSpace: it takes 0x200B and 0x303F, which are not in Zs, and
// leaves out 0x2000, 0x2001, 0x1680 and 0x202F, which are. One function cannot stand in for the
// other.
TEST(CharClass, IsWhiteSpace) {
    const struct {
        char16_t c;
        bool expected;
    } units[] = {{0x20, true},    {0xA0, true},    {0x2002, true},  {0x200A, true},
                 {0x200B, true},  {0x3000, true},  {0x303F, true},  {'\t', false},
                 {0x2000, false}, {0x2001, false}, {0x1680, false}, {0x202F, false},
                 {0x200C, false}, {'a', false}};
    for (const auto& t : units) {
        SCOPED_TRACE(Hex(t.c));
        EXPECT_EQ(IsWhiteSpace(t.c), t.expected);
        EXPECT_EQ(IsWhiteSpace(std::u16string(1, t.c)), t.expected);
    }
    // The string form is true only for a single white-space unit; an empty string and two spaces
    // are both refused.
    EXPECT_FALSE(IsWhiteSpace(std::u16string()));
    EXPECT_FALSE(IsWhiteSpace(std::u16string(u"  ")));
}

// Six of Unicode's seven punctuation categories count. Connector punctuation does not, so '_'
// gives 0, and neither do the symbol categories, which rules out '$' and '+'.
TEST(CharClass, IsWPunct) {
    CheckPredicates({
        {"IsWPunct", IsWPunct, '-', 1},      // Pd
        {"IsWPunct", IsWPunct, '!', 1},      // Po
        {"IsWPunct", IsWPunct, '(', 1},      // Ps
        {"IsWPunct", IsWPunct, ')', 1},      // Pe
        {"IsWPunct", IsWPunct, 0xAB, 1},     // Pi
        {"IsWPunct", IsWPunct, 0xBB, 1},     // Pf
        {"IsWPunct", IsWPunct, 0x2E21, 1},   // last Pf
        {"IsWPunct", IsWPunct, 0x10100, 1},  // Po above the BMP
        {"IsWPunct", IsWPunct, '_', 0},      // Pc
        {"IsWPunct", IsWPunct, '$', 0},      // Sc
        {"IsWPunct", IsWPunct, '+', 0},      // Sm
        {"IsWPunct", IsWPunct, 0xA7, 0},     // So in 5.1.0
        {"IsWPunct", IsWPunct, 'a', 0},
    });
}

// Several of these codes changed category or were first assigned after 5.1.0: 0xAA is no longer
// Ll, 0x13A0 became Lu and 0x2C70 was added. Replacing the built-in tables with a newer set, or
// with the host's functions, would break these rows.
TEST(CharClass, CategoriesAreThoseOf5_1) {
    CheckPredicates({
        {"IsWLower", IsWLower, 0xAA, 1},  // Ll in 5.1.0
        {"IsWLower", IsWLower, 0xDF, 1},
        {"IsWLower", IsWLower, 0x1044F, 1},  // Deseret
        {"IsWLower", IsWLower, 'A', 0},
        {"IsWLower", IsWLower, 0x1C5, 0},   // Lt
        {"IsWUpper", IsWUpper, 0x13A0, 0},  // Lo in 5.1.0
        {"IsWUpper", IsWUpper, 0x2C70, 0},  // not assigned in 5.1.0
        {"IsWUpper", IsWUpper, 0x1E9E, 1},
        {"IsWUpper", IsWUpper, 0x10400, 1},
        {"IsWUpper", IsWUpper, 0x24B6, 0},  // So, although it has a case triple
        {"IsWUpper", IsWUpper, 'a', 0},
    });
}

// Mappings are one code to one code, so 0xDF and 0x149, whose capitals take more than one letter,
// stay as they are. Nor do they always reverse: 0x1E9E lowers to 0xDF, but 0xDF does not go back
// up, and both 0x41 and 0x212A style capitals must be tried by their own rows.
TEST(CharClass, CaseMapping) {
    const struct {
        const char* name;
        int (*fn)(int);
        int c;
        int expected;
    } cases[] = {
        {"WToLower", WToLower, 0x41, 0x61},
        {"WToLower", WToLower, 0x130, 0x69},
        {"WToLower", WToLower, 0x1E9E, 0xDF},
        {"WToLower", WToLower, 0x212A, 0x6B},
        {"WToLower", WToLower, 0x10400, 0x10428},
        {"WToLower", WToLower, 0x1C4, 0x1C6},
        {"WToLower", WToLower, 0x61, 0x61},
        {"WToLower", WToLower, '7', '7'},
        {"WToLower", WToLower, 0xDF, 0xDF},
        {"WToUpper", WToUpper, 0x61, 0x41},
        {"WToUpper", WToUpper, 0xB5, 0x39C},
        {"WToUpper", WToUpper, 0x131, 0x49},
        {"WToUpper", WToUpper, 0x17F, 0x53},
        {"WToUpper", WToUpper, 0xFF, 0x178},
        {"WToUpper", WToUpper, 0x1F80, 0x1F88},
        {"WToUpper", WToUpper, 0x1C6, 0x1C4},
        {"WToUpper", WToUpper, 0x10428, 0x10400},
        {"WToUpper", WToUpper, 0xDF, 0xDF},
        {"WToUpper", WToUpper, 0x149, 0x149},
        {"WToUpper", WToUpper, 'A', 'A'},
        // Title case: the four with both mappings, and the rest of Lt that has none there.
        {"WToLower", WToLower, 0x1C5, 0x1C6},
        {"WToUpper", WToUpper, 0x1C5, 0x1C4},
        {"WToLower", WToLower, 0x1F2, 0x1F3},
        {"WToUpper", WToUpper, 0x1F2, 0x1F1},
        {"WToLower", WToLower, 0x1F88, 0x1F88},
        {"WToUpper", WToUpper, 0x1F88, 0x1F88},
        {"WToLower", WToLower, 0x1FFC, 0x1FFC},
        // Neither Lu, Ll nor Lt: never looked up, even with a triple.
        {"WToLower", WToLower, 0x24B6, 0x24B6},
        {"WToUpper", WToUpper, 0x24D0, 0x24D0},
        {"WToUpper", WToUpper, 0x345, 0x345},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::string(t.name) + "(" + Hex(t.c) + ")");
        EXPECT_EQ(t.fn(t.c), t.expected);
    }
}

// Compared unsigned, negative values and values past U+10FFFF lie in no range.
TEST(CharClass, OutOfRangeArguments) {
    // 0xFFFF0041 as an int is the same value as -0xFFBF, and its low 16 bits are those of 'A'. A
    // function that cut its argument to 16 bits would take it for a letter.
    for (int c : {-1, -0xFFBF, INT32_MIN, 0x110000, 0x7FFFFFFF, static_cast<int>(0xFFFF0041)}) {
        SCOPED_TRACE(Hex(c));
        EXPECT_EQ(IsWLower(c), 0);
        EXPECT_EQ(IsWUpper(c), 0);
        EXPECT_EQ(IsWPunct(c), 0);
        EXPECT_EQ(IsWSpace(c), 0);
        EXPECT_EQ(IsDigit0to9(c), 0);
        EXPECT_EQ(IsCJKDigit0to9(c), 0);
        // A code without a mapping comes back unchanged, and that includes values that are no code
        // points at all.
        EXPECT_EQ(WToLower(c), c);
        EXPECT_EQ(WToUpper(c), c);
    }
}

// The host's locale does not matter: under "C" glibc's iswalpha rejects é.
TEST(CharClass, IsWAlphaIgnoresTheHostLocale) {
    ScopedCLocale c;
    // Only zero or nonzero is checked, as with the C function iswalpha, so these results must not
    // be compared with 1.
    EXPECT_NE(IsWAlpha(0xE9), 0);
    EXPECT_NE(IsWAlpha('Z'), 0);
    EXPECT_NE(IsWAlpha(0x4E00), 0);
    EXPECT_NE(IsWAlpha(0x100E9), 0);  // only the low 16 bits count
    EXPECT_EQ(IsWAlpha('1'), 0);
    EXPECT_EQ(IsWAlpha(':'), 0);
    EXPECT_EQ(IsWAlpha(0xD800), 0);
}

TEST(CharTables, OffsetsAndSlotOrder) {
    // Fatal on failure, because the loops below and the closing entry at index 51 depend on this
    // count.
    ASSERT_EQ(g_propertyCount, 51u);
    for (std::uint32_t slot : {13u, 40u, 41u, 42u, 43u, 44u, 45u}) {
        EXPECT_EQ(g_propertyOffsets[slot], kEmptySlot) << "slot " << slot;
        // A lookup in an empty slot must answer 0 and not use the marker as an index into the
        // ranges.
        EXPECT_EQ(LookupProperty(0x20, slot), 0);
    }
    // Follows where the next filled slot has to start. A slot with n ranges moves it on by 2n
    // entries, so a gap or an overlap between two slots shows up at the later one.
    std::uint32_t expectedStart = 0;
    for (std::uint32_t slot = 0; slot < g_propertyCount; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        if (g_propertyOffsets[slot] == kEmptySlot) continue;
        EXPECT_EQ(g_propertyOffsets[slot], expectedStart);
        EXPECT_EQ(g_propertyOffsets[slot] % 2, 0);
        const auto ranges = SlotRanges(slot);
        // Fatal, since a slot with a real offset but no ranges should have carried the marker.
        ASSERT_FALSE(ranges.empty());
        expectedStart += 2 * static_cast<std::uint32_t>(ranges.size());
        for (size_t i = 0; i < ranges.size(); ++i) {
            EXPECT_LE(ranges[i].first, ranges[i].second) << "range " << i;
            EXPECT_LE(ranges[i].second, 0x10FFFFu) << "range " << i;
            // Sorted, disjoint and maximal: a gap separates neighbours.
            if (i > 0) {
                // The 1 also rules out ranges that merely touch: after 10 to 12, a range starting
                // at 13 fails because it should have been merged, while 14 passes.
                EXPECT_GT(ranges[i].first, ranges[i - 1].second + 1) << "range " << i;
            }
        }
    }
    // The entry after the last slot closes that slot's ranges, so the array holds one entry more
    // than there are slots.
    EXPECT_EQ(g_propertyOffsets[51], expectedStart);
    // The offsets rise from slot to slot, so with the largest below the marker no real offset can
    // be mistaken for it.
    EXPECT_LT(g_propertyOffsets[51], kEmptySlot);
}

// Short slots are compared range by range. Slots too long to write out are checked by their totals
// further down, and slot 16 is checked both ways.
TEST(CharTables, ConsultedSlots) {
    const struct {
        std::uint32_t slot;
        std::vector<Range> ranges;
    } exact[] = {
        {6,
         {{0x20, 0x20},
          {0xA0, 0xA0},
          {0x1680, 0x1680},
          {0x180E, 0x180E},
          {0x2000, 0x200A},
          {0x202F, 0x202F},
          {0x205F, 0x205F},
          {0x3000, 0x3000}}},
        {16,
         {{0x1C5, 0x1C5},
          {0x1C8, 0x1C8},
          {0x1CB, 0x1CB},
          {0x1F2, 0x1F2},
          {0x1F88, 0x1F8F},
          {0x1F98, 0x1F9F},
          {0x1FA8, 0x1FAF},
          {0x1FBC, 0x1FBC},
          {0x1FCC, 0x1FCC},
          {0x1FFC, 0x1FFC}}},
        {20,
         {{0x2D, 0x2D},
          {0x58A, 0x58A},
          {0x5BE, 0x5BE},
          {0x1806, 0x1806},
          {0x2010, 0x2015},
          {0x2E17, 0x2E17},
          {0x2E1A, 0x2E1A},
          {0x301C, 0x301C},
          {0x3030, 0x3030},
          {0x30A0, 0x30A0},
          {0xFE31, 0xFE32},
          {0xFE58, 0xFE58},
          {0xFE63, 0xFE63},
          {0xFF0D, 0xFF0D}}},
        {47,
         {{0xAB, 0xAB},
          {0x2018, 0x2018},
          {0x201B, 0x201C},
          {0x201F, 0x201F},
          {0x2039, 0x2039},
          {0x2E02, 0x2E02},
          {0x2E04, 0x2E04},
          {0x2E09, 0x2E09},
          {0x2E0C, 0x2E0C},
          {0x2E1C, 0x2E1C},
          {0x2E20, 0x2E20}}},
        {48,
         {{0xBB, 0xBB},
          {0x2019, 0x2019},
          {0x201D, 0x201D},
          {0x203A, 0x203A},
          {0x2E03, 0x2E03},
          {0x2E05, 0x2E05},
          {0x2E0A, 0x2E0A},
          {0x2E0D, 0x2E0D},
          {0x2E1D, 0x2E1D},
          {0x2E21, 0x2E21}}},
    };
    for (const auto& t : exact) {
        SCOPED_TRACE("slot " + std::to_string(t.slot));
        EXPECT_EQ(SlotRanges(t.slot), t.ranges);
    }
    // Two totals catch different errors: a range cut short changes the code points alone, while
    // one range split in two changes only the number of ranges. In slot 16, seven single codes and
    // three ranges of eight make 31 code points in 10 ranges.
    const struct {
        std::uint32_t slot;
        std::uint32_t codePoints;
        size_t ranges;
    } counts[] = {{14, 1421, 591}, {15, 1748, 598}, {16, 31, 10},
                  {21, 72, 72},    {22, 71, 70},    {23, 315, 108}};
    for (const auto& t : counts) {
        SCOPED_TRACE("slot " + std::to_string(t.slot));
        const auto ranges = SlotRanges(t.slot);
        EXPECT_EQ(CodePointCount(ranges), t.codePoints);
        EXPECT_EQ(ranges.size(), t.ranges);
    }
}

// The binary search agrees with a plain scan for every code point, in slots at the start, at
// the end and before runs of empty slots.
TEST(CharTables, LookupPropertyMatchesTheRanges) {
    // Slots 12 and 39 stand just before empty slots, where the end of the ranges has to be found
    // past the markers. Slot 0 is the first and slot 50 the last.
    for (std::uint32_t slot : {0u, 12u, 14u, 39u, 50u}) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        // One element per code point and one more, so that index 0x110000 exists and stays false.
        std::vector<bool> member(0x110001);
        for (auto [first, last] : SlotRanges(slot)) {
            for (std::uint32_t c = first; c <= last; ++c) member[c] = true;
        }
        int mismatches = 0;
        // Stops after five mismatches per slot, so a broken table does not flood the log.
        for (std::uint32_t c = 0; c <= 0x110000 && mismatches < 5; ++c) {
            if (LookupProperty(c, slot) != (member[c] ? 1 : 0)) {
                ADD_FAILURE() << "code " << Hex(c);
                ++mismatches;
            }
        }
    }
}

// The first mask covers slots 0 to 31 and the second those from 32 on, hence the subtraction: slot
// 46 is bit 14 of the second mask. With no bit set, the answer is 0 for a code that does have
// properties.
TEST(CharTables, HasPropertiesMasks) {
    EXPECT_EQ(HasProperties('A', 0, 0), 0);
    EXPECT_EQ(HasProperties('A', 1u << 14, 0), 1);                // Lu
    EXPECT_EQ(HasProperties('A', 1u << 15, 0), 0);                // Ll
    EXPECT_EQ(HasProperties('A', 0, 1u << (46 - 32)), 1);         // defined
    EXPECT_EQ(HasProperties('A', 0, 1u << (50 - 32)), 1);         // has a triple
    EXPECT_EQ(HasProperties(0xAB, 0, 1u << (47 - 32)), 1);        // Pi
    EXPECT_EQ(HasProperties(0xAB, 0, 1u << (48 - 32)), 0);        // Pf
    // With all 64 bits set, the bits beyond the 51 slots must not produce a hit either.
    EXPECT_EQ(HasProperties(0x2C70, 0xFFFFFFFF, 0xFFFFFFFF), 0);  // unassigned in 5.1.0
}

TEST(CharTables, CaseSections) {
    // Lengths count array entries, three to a triple: 3057 is 1019 triples and 3081 is 1027. The
    // 12 entries left of 6150 are the four title-case triples.
    const int upperLen = g_caseSectionLengths[0];
    const int lowerLen = g_caseSectionLengths[1];
    ASSERT_EQ(upperLen, 3057);
    ASSERT_EQ(lowerLen, 3081);
    ASSERT_EQ(g_caseMapSize, 6150u);
    // Section s runs from starts[s] up to starts[s + 1], which gives 0, 3057, 6138 and 6150. The
    // last value is there so that the third section has an end too.
    const int starts[] = {0, upperLen, upperLen + lowerLen, static_cast<int>(g_caseMapSize)};

    // Every triple is found in its own section, and each section is strictly ascending.
    std::uint32_t triples = 0;
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE("section " + std::to_string(s));
        const int first = starts[s];
        // LookupCase takes the index of the last triple, not the end of the section: 3054 for the
        // first one.
        const int last = starts[s + 1] - 3;
        for (int i = first; i <= last; i += 3) {
            if (i > first) {
                // Strictly greater, so a code can appear only once within a section.
                EXPECT_GT(g_caseMap[i], g_caseMap[i - 3]) << "index " << i;
            }
            // The final argument picks the column after the code. What the columns hold depends on
            // the section: lower and title for capitals, upper and title for small letters, upper
            // and lower for title case.
            EXPECT_EQ(LookupCase(g_caseMap[i], first, last, 1), g_caseMap[i + 1]);
            EXPECT_EQ(LookupCase(g_caseMap[i], first, last, 2), g_caseMap[i + 2]);
            EXPECT_EQ(LookupProperty(g_caseMap[i], 50), 1) << "index " << i;
            ++triples;
        }
        // A code that is not in the section comes back as itself. The two probes lie beyond the
        // last and before the first triple, where a search is most likely to run off the end.
        EXPECT_EQ(LookupCase(0x10FFFF, first, last, 1), 0x10FFFFu);
        EXPECT_EQ(LookupCase(0, first, last, 2), 0u);
    }
    // Slot 50 holds exactly the codes with a triple, so no code has two.
    EXPECT_EQ(CodePointCount(SlotRanges(50)), triples);

    using Triple = std::vector<std::uint32_t>;
    auto at = [](int i) { return Triple{g_caseMap[i], g_caseMap[i + 1], g_caseMap[i + 2]}; };
    // A plain scan that does not go through LookupCase, so the rows below test the table by
    // itself. A missing code gives an empty triple, which fails the comparison without reading
    // outside the table.
    auto find = [&](std::uint32_t code, int s) {
        for (int i = starts[s]; i < starts[s + 1]; i += 3) {
            if (g_caseMap[i] == code) return at(i);
        }
        return Triple{};
    };
    // The first and last triple of both long sections are pinned, so a section length that is off
    // by one triple shows here.
    EXPECT_EQ(at(0), (Triple{0x41, 0x61, 0x41}));
    EXPECT_EQ(at(upperLen - 3), (Triple{0x10427, 0x1044F, 0x10427}));
    EXPECT_EQ(at(upperLen), (Triple{0x61, 0x41, 0x41}));
    EXPECT_EQ(at(upperLen + lowerLen - 3), (Triple{0x1044F, 0x10427, 0x10427}));
    const struct {
        int section;
        Triple row;
    } rows[] = {
        {0, {0x130, 0x69, 0x130}},     {0, {0x1C4, 0x1C6, 0x1C5}},  {0, {0x1E9E, 0xDF, 0x1E9E}},
        {0, {0x1F88, 0x1F80, 0x1F88}}, {0, {0x212A, 0x6B, 0x212A}}, {0, {0x24B6, 0x24D0, 0x24B6}},
        {1, {0xB5, 0x39C, 0x39C}},     {1, {0x131, 0x49, 0x49}},    {1, {0x17F, 0x53, 0x53}},
        {1, {0x1C6, 0x1C4, 0x1C5}},    {1, {0x345, 0x399, 0x399}},  {1, {0x1F80, 0x1F88, 0x1F88}},
    };
    for (const auto& t : rows) {
        SCOPED_TRACE(Hex(t.row[0]));
        EXPECT_EQ(find(t.row[0], t.section), t.row);
    }
    // The whole third section, compared as twelve numbers. 0x1F88 is not among them although it is
    // Lt: its triple is in the first section, which is why the case mapping test expects it back
    // unchanged.
    const Triple title(g_caseMap + upperLen + lowerLen, g_caseMap + g_caseMapSize);
    EXPECT_EQ(title, (Triple{0x1C5, 0x1C4, 0x1C6, 0x1C8, 0x1C7, 0x1C9, 0x1CB, 0x1CA, 0x1CC, 0x1F2,
                             0x1F1, 0x1F3}));
}

}  // namespace
}  // namespace torvid::pal
