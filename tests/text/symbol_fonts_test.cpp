// Tests of the symbol-font converters, their tables, the font names and the resolver.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child.h"
#include "text/symbol_fonts.h"

namespace {

using torvid::pal::CUnicodeToCP;
using torvid::pal::GetSymbolFontConverter;
using torvid::pal::ResolveSymbolFontChar;
using torvid::pal::SymbolFontIdOf;

// Code points print with at least four digits and grow as needed, as in U+0041 and U+1F58A. Eight
// digits, the prefix and the terminator would still fit in the buffer.
std::string Hex(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

// Each unit is cut to one char, which is enough for the ASCII names used here. The pointer must
// not be null, so callers with a null name choose another text first.
std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text; ++text) out += static_cast<char>(*text);
    return out;
}

struct FontRow {
    // The number passed to GetSymbolFontConverter, from 1 to 10.
    int id;
    const char16_t* fontName;  // a name that selects the font, or null
    const char* className;
    // Expected entry counts of the converter's Main() and Aliases() maps, so a row lost outside
    // the sampled sixteen bytes is still noticed.
    std::size_t mainSize;
    std::size_t aliasSize;
    // One row of the font's table as it is published: "0x20-0x2F: 0020 - ...".
    const char* row;
};

// Font 6 has a converter but no name that selects it, so its table is checked without the
// resolver.
const FontRow kFonts[] = {
    {1, u"Symbol", "CUnicode2SymbolCP", 190, 40,
     "0xE0-0xEF: 25CA 2329 F8E8 F8E9 F8EA 2211 239B 239C 239D 23A1 23A2 23A3 23A7 23A8 23A9 23AA"},
    {2, u"Wingdings", "CUnicode2WingdingsCP", 224, 22,
     "0x20-0x2F: 0020 1F589 2702 2701 1F453 1F56D 1F56E 1F56F 1F57F 2706 1F582 1F583 1F4EA 1F4EB "
     "1F4EC 1F4ED"},
    {3, u"Wingdings 2", "CUnicode2Wingdings2CP", 216, 1,
     "0x20-0x2F: - 1F58A 1F58B 1F58C 1F58D 2704 2700 1F57E 1F57D 1F5C5 1F5C6 1F5C7 1F5C8 1F5C9 "
     "1F5CA 1F5CB"},
    {4, u"Wingdings 3", "CUnicode2Wingdings3CP", 208, 0,
     "0xF0-0xFF: 1F897 - - - - - - - - - - - - - - -"},
    {5, u"Webdings", "CUnicode2                          CP", 223, 3,
     "0x70-0x7F: 1F694 1F5D8 1F5D9 2753 1F6F2 1F687 1F68D 26F3 29B8 2296 1F6AD 1F5EE 23D0 1F5EF "
     "1F5F2 -"},
    {6, nullptr, "CUnicode2ZapfDingbatsCP", 204, 0,
     "0x10-0x1F: - - 21E7 2325 - - - - - - - - - - - -"},
    {7, u"Marlett", "CUnicode2MarlettCP", 20, 0,
     "0x30-0x3F: 1F5D5 1F5D6 1F5D7 23F4 23F5 23F6 23F7 - 1F782 1F783 - - - - - -"},
    {8, u"MT Extra", "CUnicode2MTExtraCP", 22, 2,
     "0x70-0x7F: - - 2192 2190 2194 2013 21C0 21BC - - - 23DF - 23DE - -"},
    {9, u"Bookshelf Symbol 7", "CUnicode2BookshelfSymbolSevenCP", 45, 0,
     "0x60-0x6F: - - - 2669 1D110 1D111 266E 1D15D 1D11E 1D12A 0024 2213 2253 - 2198 2197"},
    {10, u"MS Reference Specialty", "CUnicode2MSReferenceSpecialtyCP", 1, 0,
     "0x20-0x2F: - 25A1 - - - - - - - - - - - - - -"},
};

// The byte codes of a published row and their code points (0 for a dash).
std::vector<std::pair<int, char32_t>> ParseRow(const char* row) {
    std::istringstream in(row);
    std::string range, cell;
    in >> range;
    // Only the first number of the range is used: "0x20-0x2F:" gives 0x20, and every following
    // cell takes the next byte.
    int byte = std::stoi(range.substr(2, 2), nullptr, 16);
    std::vector<std::pair<int, char32_t>> cells;
    while (in >> cell) {
        // A dash still uses up its byte, so the cells after it stay aligned. In "- 1F58A" starting
        // at 0x20, byte 0x20 gets 0 and byte 0x21 gets U+1F58A.
        cells.emplace_back(byte++, cell == "-" ? 0 : std::stoul(cell, nullptr, 16));
    }
    return cells;
}

TEST(SymbolFontTables, SizesNamesAndOneRowOfEachFont) {
    for (const FontRow& font : kFonts) {
        SCOPED_TRACE(font.className);
        const CUnicodeToCP* converter = GetSymbolFontConverter(font.id);
        ASSERT_NE(converter, nullptr);
        EXPECT_EQ(Narrow(converter->GetConverterName()), font.className);
        EXPECT_EQ(converter->Main().size(), font.mainSize);
        EXPECT_EQ(converter->Aliases().size(), font.aliasSize);

        std::map<int, char32_t> byByte;
        // Main() maps code points to bytes, while the published row goes from bytes to code
        // points, hence the inversion. It loses nothing as long as no byte occurs twice, which the
        // Invariants test checks.
        for (const auto& [codePoint, byte] : converter->Main()) byByte[byte] = codePoint;
        const auto cells = ParseRow(font.row);
        // A row that was mistyped with too few or too many cells stops the test here, before its
        // bytes are compared.
        ASSERT_EQ(cells.size(), 16u);
        for (const auto& [byte, codePoint] : cells) {
            SCOPED_TRACE("byte " + Hex(static_cast<char32_t>(byte)));
            const auto it = byByte.find(byte);
            if (codePoint == 0) {
                // A dash is an assertion too: the font must have no entry for this byte, not
                // merely a different one.
                EXPECT_EQ(it, byByte.end());
                continue;
            }
            ASSERT_NE(it, byByte.end());
            EXPECT_EQ(Hex(it->second), Hex(codePoint));
            // The resolver finds it from either private-use block.
            if (font.fontName != nullptr && (codePoint < 0xE000 || codePoint > 0xF8FF)) {
                // Byte 0x21 is asked for as U+F021 here and as U+E021 below; both must give the
                // table's code point.
                EXPECT_EQ(
                    Hex(ResolveSymbolFontChar(static_cast<char16_t>(0xF000 | byte), font.fontName)),
                    Hex(codePoint));
                EXPECT_EQ(
                    Hex(ResolveSymbolFontChar(static_cast<char16_t>(0xE000 | byte), font.fontName)),
                    Hex(codePoint));
            }
        }
    }
    // Webdings's name: "CUnicode2", 26 blanks, "CP".
    EXPECT_EQ(std::char_traits<char16_t>::length(GetSymbolFontConverter(5)->GetConverterName()),
              37u);
}

// These rules hold for whole tables, while the test above samples one row of each font.
TEST(SymbolFontTables, Invariants) {
    for (const FontRow& font : kFonts) {
        SCOPED_TRACE(font.className);
        const CUnicodeToCP* converter = GetSymbolFontConverter(font.id);
        std::set<unsigned char> bytes;
        bool aboveBmp = false;
        for (const auto& [codePoint, byte] : converter->Main()) {
            // insert reports false for a byte already seen. Two code points on one byte would make
            // the way back from byte to character ambiguous.
            EXPECT_TRUE(bytes.insert(byte).second) << "byte " << int(byte) << " twice";
            // Only font 1 may contain private-use code points, and only these three. Any other one
            // would let resolving a private-use character yield a private-use character again.
            if (codePoint >= 0xE000 && codePoint <= 0xF8FF) {
                EXPECT_EQ(font.id, 1) << Hex(codePoint);
                EXPECT_TRUE(codePoint >= 0xF8E8 && codePoint <= 0xF8EA) << Hex(codePoint);
            }
            if (byte < 0x20) {
                EXPECT_EQ(font.id, 6) << "byte " << int(byte);
            }
            // The flag gathers over the whole table and is compared once after the loop, so a font
            // outside the set must have no code point above U+FFFF at all.
            aboveBmp |= codePoint > 0xFFFF;
        }
        const std::set<int> kAboveBmp = {2, 3, 4, 5, 7, 9};
        EXPECT_EQ(aboveBmp, kAboveBmp.count(font.id) == 1);
        for (const auto& [from, to] : converter->Aliases()) {
            // An alias must lead in a single step to a code point that has a byte: U+0022 goes to
            // U+2033, which Main() holds. Its source must be absent from Main(), or one character
            // would have two answers.
            EXPECT_EQ(converter->Main().count(to), 1u) << Hex(from) << " => " << Hex(to);
            EXPECT_EQ(converter->Main().count(from), 0u) << Hex(from);
        }
    }
    // Symbol's private glyphs sit at 0xE2..0xE4.
    const auto& symbol = GetSymbolFontConverter(1)->Main();
    EXPECT_EQ(symbol.at(0xF8E8), 0xE2);
    EXPECT_EQ(symbol.at(0xF8E9), 0xE3);
    EXPECT_EQ(symbol.at(0xF8EA), 0xE4);
    EXPECT_EQ(GetSymbolFontConverter(1)->Aliases().at(0x0022), 0x2033u);
    EXPECT_EQ(GetSymbolFontConverter(8)->Aliases().at(0x1D459), 0x2113u);
}

// Identifiers outside 1 to 10 give null. Repeated requests give the same pointer, and the set
// shows that no two fonts share an object.
TEST(SymbolFontConverters, FactoryGivesOneObjectPerFont) {
    for (int id : {0, 11, -1, 1000}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(GetSymbolFontConverter(id), nullptr);
    }
    std::set<const CUnicodeToCP*> distinct;
    for (int id = 1; id <= 10; ++id) {
        EXPECT_EQ(GetSymbolFontConverter(id), GetSymbolFontConverter(id));
        distinct.insert(GetSymbolFontConverter(id));
    }
    EXPECT_EQ(distinct.size(), 10u);
}

TEST(SymbolFontConverters, ThreadsAskingFirstGetTheSameBuiltConverter) {
    // In a child, so that no converter exists yet.
    const int rc = xelt_test::RunInChild([] {
        constexpr int kThreads = 8;
        // One slot per thread and font. Each thread writes only its own ten slots, so the vectors
        // need no lock; thread 2 and font 3 use index 22.
        std::vector<const CUnicodeToCP*> seen(kThreads * 10);
        std::vector<std::size_t> sizes(kThreads * 10);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t, &seen, &sizes] {
                for (int k = 0; k < 10; ++k) {
                    // Threads start at different fonts and wrap around, so first requests for
                    // different converters overlap. Thread 7 begins at font 8 and at k = 5 asks
                    // for font 3; each thread still covers all ten.
                    const int id = 1 + (k + t) % 10;
                    const CUnicodeToCP* c = GetSymbolFontConverter(id);
                    seen[t * 10 + id - 1] = c;
                    // The size is read right after the pointer arrives, so a converter handed out
                    // before its table was filled would leave a wrong number here.
                    sizes[t * 10 + id - 1] = c->Main().size();
                }
            });
        }
        // All threads must have ended before the slots are read.
        for (auto& thread : threads) thread.join();
        for (int t = 0; t < kThreads; ++t) {
            for (int id = 1; id <= 10; ++id) {
                // The two return values tell the failures apart: 1 for a different object, 2 for a
                // table whose size was not final when a thread saw it.
                if (seen[t * 10 + id - 1] != GetSymbolFontConverter(id)) return 1;
                if (sizes[t * 10 + id - 1] != GetSymbolFontConverter(id)->Main().size()) return 2;
            }
        }
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

// A name must match one of the accepted spellings as a whole. Some fonts have several, such as the
// three for font 8, but a missing letter, a trailing blank or another case gives 0.
TEST(SymbolFontNames, OnlyTheAcceptedNamesSelectAFont) {
    const struct {
        const char16_t* name;
        int id;
    } kCases[] = {
        {u"Symbol", 1},
        {u"Wingdings", 2},
        {u"Wingdings2", 3},
        {u"Wingdings 2", 3},
        {u"Wingdings3", 4},
        {u"Wingdings 3", 4},
        {u"Webdings", 5},
        {u"Marlett", 7},
        {u"MTExtra", 8},
        {u"MT Extra", 8},
        {u"MT-Extra", 8},
        {u"Bookshelf Symbol 7", 9},
        {u"Bookshelf Symbol Seven", 9},
        {u"BookshelfSymbolSeven", 9},
        {u"MS Reference Specialty", 10},
        {u"MSReferenceSpecialty", 10},
        // Case, blanks and prefixes count; nothing selects ZapfDingbats.
        {nullptr, 0},
        {u"", 0},
        {u"symbol", 0},
        {u"SYMBOL", 0},
        {u" Symbol", 0},
        {u"Symbol ", 0},
        {u"Symbo", 0},
        {u"SymbolX", 0},
        {u"Wingdings  2", 0},
        {u"ZapfDingbats", 0},
        {u"Zapf Dingbats", 0},
        {u"MS Reference Specialty 2", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name ? Narrow(c.name) : "(null)");
        EXPECT_EQ(SymbolFontIdOf(c.name), c.id);
    }
}

// The rows follow the order in which an answer is found: characters outside U+E000 to U+F8FF come
// back as they are, then the font's table is asked, then the fallback. U+F06C shows the last two:
// U+26AB in Wingdings, but U+25CF under Arial or no font.
TEST(SymbolFontResolver, Cases) {
    const struct {
        char16_t c;
        const char16_t* font;
        char32_t expected;
    } kCases[] = {
        // Outside the private-use area, whatever the font.
        {0x0041, u"Symbol", 0x0041},
        {0x0041, nullptr, 0x0041},
        {0xDFFF, u"Symbol", 0xDFFF},
        {0xD800, u"Wingdings", 0xD800},
        {0xF900, u"Symbol", 0xF900},
        {0xDFFF, nullptr, 0xDFFF},
        // From the font's table, by the low eight bits only.
        {0xF041, u"Symbol", 0x0391},
        {0xE041, u"Symbol", 0x0391},
        {0xF841, u"Symbol", 0x0391},
        {0xF041, u"Wingdings", 0x270C},
        {0xF041, u"wingdings", 0xF041},  // no such name, no fallback entry
        // Symbol's private glyphs become the marks they show.
        {0xF0E2, u"Symbol", 0x00AE},
        {0xF0E3, u"Symbol", 0x00A9},
        {0xF0E4, u"Symbol", 0x2122},
        {0xF8E8, u"Symbol", 0x239D},
        // A byte the font lacks falls back.
        {0xF07F, u"Symbol", 0xF07F},
        {0xF020, u"Wingdings 2", 0x0020},
        {0xF0FC, u"MT Extra", 0x2713},
        {0xF022, u"MS Reference Specialty", 0xF022},
        {0xF021, u"MS Reference Specialty", 0x25A1},
        // No or an unknown font: the fallback.
        {0xF06C, nullptr, 0x25CF},
        {0xF06C, u"", 0x25CF},
        {0xF06C, u"Arial", 0x25CF},
        {0xF06C, u"Wingdings", 0x26AB},
        {0xF0E2, nullptr, 0x00AE},
        {0xF0E3, nullptr, 0xF0E3},
        {0xE0B7, nullptr, 0xE0B7},  // the fallback has only U+F020..U+F0FC
        {0xF0B7, u"ZapfDingbats", 0x2022},
        // Above U+FFFF.
        {0xF021, u"Wingdings 2", 0x1F58A},
        {0xF0FF, u"Wingdings", 0x00FF},
        {0xF021, u"Wingdings", 0x1F589},
        {0xF0F0, u"Wingdings 3", 0x1F897},
        {0xF0F1, u"Wingdings 3", 0xF0F1},
        {0xF064, u"Bookshelf Symbol 7", 0x1D110},
        {0xF037, u"Marlett", 0x0037},  // byte 0x37 has no glyph
        {0xF024, u"MT-Extra", 0x2038},
        {0xF0FF, u"Webdings", 0x1F54A},
        {0xE000, u"Symbol", 0xE000},
        {0xF8FF, u"Symbol", 0x25FB},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(Hex(c.c) + " in " + (c.font ? Narrow(c.font) : "(null)"));
        // Comparing the printed forms makes a failure show code points instead of decimal numbers.
        EXPECT_EQ(Hex(ResolveSymbolFontChar(c.c, c.font)), Hex(c.expected));
    }
}

TEST(SymbolFontResolver, FallbackTable) {
    // The whole table; every other character of the area comes back.
    const std::map<char16_t, char32_t> kFallbacks = {
        {0xF020, 0x0020}, {0xF026, 0x0026}, {0xF028, 0x0028}, {0xF029, 0x0029}, {0xF02A, 0x002A},
        {0xF02B, 0x002B}, {0xF02D, 0x002D}, {0xF030, 0x0030}, {0xF031, 0x0031}, {0xF032, 0x0032},
        {0xF033, 0x0033}, {0xF034, 0x0034}, {0xF035, 0x0035}, {0xF036, 0x0036}, {0xF037, 0x0037},
        {0xF038, 0x0038}, {0xF039, 0x0039}, {0xF03D, 0x003D}, {0xF07B, 0x007B}, {0xF07D, 0x007D},
        {0xF061, 0x03B1}, {0xF071, 0x03B8}, {0xF063, 0x25A1}, {0xF06F, 0x25A1}, {0xF0A3, 0x25A1},
        {0xF06E, 0x25A0}, {0xF0A2, 0x25A0}, {0xF06C, 0x25CF}, {0xF06D, 0x274D}, {0xF075, 0x25C6},
        {0xF076, 0x2756}, {0xF077, 0x25B7}, {0xF09F, 0x2022}, {0xF0B7, 0x2022}, {0xF0A1, 0x25CB},
        {0xF0A7, 0x25AA}, {0xF0A8, 0x25FB}, {0xF0D2, 0x00AE}, {0xF0E2, 0x00AE}, {0xF0D3, 0x00A9},
        {0xF0D4, 0x2122}, {0xF0D8, 0x27A2}, {0xF0E0, 0x25C7}, {0xF0E8, 0x2717}, {0xF0FC, 0x2713},
    };
    // A map silently drops a repeated key, so this count also notices a character typed twice in
    // the list above.
    ASSERT_EQ(kFallbacks.size(), 45u);
    // All 6400 characters of the area are tried, so an extra fallback entry in the library fails
    // as surely as a missing one.
    for (char32_t c = 0xE000; c <= 0xF8FF; ++c) {
        const auto it = kFallbacks.find(static_cast<char16_t>(c));
        const char32_t expected = it == kFallbacks.end() ? c : it->second;
        SCOPED_TRACE(Hex(c));
        ASSERT_EQ(Hex(ResolveSymbolFontChar(static_cast<char16_t>(c), nullptr)), Hex(expected));
        // A name no font has must behave exactly like a null name.
        ASSERT_EQ(Hex(ResolveSymbolFontChar(static_cast<char16_t>(c), u"Times")), Hex(expected));
    }
}

}  // namespace
