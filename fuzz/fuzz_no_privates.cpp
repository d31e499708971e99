// Fuzzing of the text without private-use characters against the rules applied one unit at a time.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "text/symbol_fonts.h"
#include "xelt/text.h"

namespace {

using torvid::pal::NoPrivatesSubstitutions;
using torvid::pal::ResolveSymbolFontChar;
using torvid::pal::ToMBCS;
using torvid::pal::ToMBCSNoPrivates;
using torvid::pal::ToNoPrivates;
using torvid::pal::ToUTF8NoPrivates;

// Checks the library's conversions without private-use characters against a plain model of the
// same rules. MakeText turns the input into text rich in font markers, and Walk applies the rules
// to it and emits one character at a time. The entry point collects these as UTF-16 and again as
// UTF-8, and both must equal what the library returns. A difference traps.
void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// Units 1..8 stand for markers and their parts, so that the fuzzer meets fonts often.
const char16_t* const kExpansions[] = {
    u"<\u203DSymbol>", u"<\u203DWingdings>", u"<\u203DWebdings>", u"<\u203DMT Extra>",
    u"<\u203D>",       u"<\u203D",           u"<\u203DMarlett>",  u"<\u203DWingdings 3>",
};

// Reads units low byte first and stops at a zero, as the functions under test take zero-terminated
// text. Unit 1 becomes the first expansion and unit 8 the last; 9 and above stay as they are.
std::u16string MakeText(const uint8_t* data, size_t size) {
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const char16_t u = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (u == 0) break;
        if (u <= std::size(kExpansions))
            text += kExpansions[u - 1];
        else
            text += u;
    }
    return text;
}

// Surrogates are not singled out: a lone one falls into the three-byte range, so U+DC00 becomes ED
// B0 80.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0xFFFF) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += "\xEF\xBF\xBD";
    }
}

// The rules on a working copy, one unit at a time; emit(c, substitutable).
template <class Emit>
void Walk(const std::u16string& input, bool utf8, Emit emit) {
    std::u16string copy = input;
    // Gives an unclosed marker, where close ends up equal to n, a slot for its terminator.
    copy.push_back(0);
    const char16_t* font = nullptr;
    const size_t n = input.size();
    for (size_t i = 0; i < n; ++i) {
        if (copy[i] == u'<' && i + 1 < n && copy[i + 1] == 0x203D) {
            size_t close = i + 2;
            while (close < n && copy[close] != u'>') ++close;
            copy[close] = 0;
            font = copy.c_str() + i + 2;
            // Without a '>' the rest of the text counts as the name, and nothing more is emitted.
            if (close == n) return;
            i = close;
            continue;
        }
        const char16_t u = copy[i];
        if (utf8 && u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 == n) {
                // A high surrogate at the very end is the one case marked as not substitutable.
                emit(0xFFFD, false);
                return;
            }
            if (copy[i + 1] >= 0xDC00 && copy[i + 1] <= 0xDFFF) {
                // For example, D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. Pairs
                // skip the font lookup.
                emit(0x10000 + (u - 0xD800) * 0x400 + (copy[i + 1] - 0xDC00), true);
                ++i;
            } else {
                // i stays on the high surrogate, so the unit after it is handled in its own round
                // and may even open a marker.
                emit(0xFFFD, true);
            }
            continue;
        }
        emit(ResolveSymbolFontChar(u, font), true);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // Bit 0 chooses keep, bit 7 the default character, and the bits from 1 up the other code page.
    const uint8_t options = data[0];
    const std::u16string text = MakeText(data + 1, size - 1);

    std::u16string wide;
    Walk(text, false, [&](char32_t c, bool) {
        if (c < 0x10000) {
            wide += static_cast<char16_t>(c);
        } else {
            // In this mode Walk joins no pairs, so a value this large can come only from the font
            // lookup. 0x1F600 splits into D83D and DE00.
            wide += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            wide += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    });
    Check(ToNoPrivates(text.c_str()) == wide);

    const bool keep = options & 1;
    std::string utf8;
    Walk(text, true, [&](char32_t c, bool substitutable) {
        if (substitutable && !keep) {
            // Looked up once, after the font mapping; the replacement is not looked up again.
            const auto it = NoPrivatesSubstitutions().find(c);
            if (it != NoPrivatesSubstitutions().end()) c = it->second;
        }
        AppendUtf8(utf8, c);
    });
    Check(ToUTF8NoPrivates(text.c_str(), keep) == utf8);
    Check(ToMBCSNoPrivates(text, 65001, keep, static_cast<char>(options)) == utf8);

    // Every other page is ToMBCS's, markers and all.
    constexpr unsigned int kOtherPages[] = {1252, 1200, 20127, 437, 932};
    // Options 0x81 shifts to 64, and 64 % 5 = 4 picks page 932, with '?' as the default character.
    const unsigned int codePage = kOtherPages[(options >> 1) % std::size(kOtherPages)];
    const char defaultChar = (options & 0x80) ? '?' : 0;
    Check(ToMBCSNoPrivates(text.c_str(), codePage, keep, defaultChar) ==
          ToMBCS(text.c_str(), codePage, defaultChar));
    return 0;
}
