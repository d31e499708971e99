// Fuzzing of the text conversions over any bytes and code pages, with the round trips that hold.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "text/convert_internal.h"
#include "xelt/text.h"

namespace {

using torvid::pal::ToMBCS;
using torvid::pal::ToUCS2;
using torvid::pal::ToUTF8;
using torvid::pal::UTF16ToUTF32;
using torvid::pal::UTF32ToUTF16;
using torvid::pal::UTF32ToUTF8Sequence;
using torvid::pal::Utf8FromUtf16;

// The library's own encoders, the pages with system tables or engines, and
// pages no system has.
constexpr unsigned int kCodePages[] = {
    0,     1,     2,     3,     42,    437,   850,   852,   857,   866,   874,   932,   936,
    949,   950,   1200,  1201,  1250,  1251,  1252,  1253,  1254,  1255,  1256,  1257,  1258,
    1361,  10000, 12000, 12001, 20127, 20866, 20932, 21866, 28591, 28592, 28593, 28595, 28596,
    28597, 28598, 28605, 50220, 51932, 51949, 54936, 57002, 65000, 65001, 4242,
};

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// The first byte picks a code page from the list, or (high bit set) takes
// the next four bytes as any code page at all.
unsigned int TakeCodePage(const uint8_t*& data, size_t& size) {
    if (size == 0) return 65001;
    const uint8_t pick = *data++;
    --size;
    if ((pick & 0x80) && size >= 4) {
        uint32_t any;
        std::memcpy(&any, data, 4);
        data += 4;
        size -= 4;
        return any;
    }
    return kCodePages[pick % std::size(kCodePages)];
}

bool IsValidUtf16(const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xDC00 && u <= 0xDFFF) return false;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        }
    }
    return true;
}

std::string ReferenceUtf8(const std::u16string& text) {
    std::string out;
    for (char32_t c : UTF16ToUTF32(text.c_str())) {
        unsigned char sequence[10];
        const int n = UTF32ToUTF8Sequence(c, sequence, sizeof sequence);
        out.append(reinterpret_cast<const char*>(sequence), static_cast<size_t>(n));
    }
    return out;
}

// The bytes as narrow text of the code page.
void FuzzNarrow(const std::string& bytes, unsigned int codePage, char defaultChar) {
    const std::u16string wide = ToUCS2(bytes, codePage);
    // Refused bytes are widened one by one, so only a dropped mark leaves nothing.
    if (wide.empty() && bytes.c_str()[0] != 0) Check(codePage == 65001);
    Check(wide == ToUCS2(bytes.c_str(), codePage));
    ToMBCS(wide, codePage, defaultChar);
}

// The bytes as UTF-16 units, low byte first.
void FuzzWide(const uint8_t* data, size_t size, unsigned int codePage, char defaultChar) {
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);
    const std::u16string text(units.c_str());  // up to the first 0 unit

    const std::string utf8 = ToUTF8(units);
    Check(utf8 == ReferenceUtf8(text));
    Check(utf8 == ToUTF8(text.c_str()));
    Check(utf8 == Utf8FromUtf16(units.c_str(), units.size(), false));
    Check(UTF32ToUTF16(UTF16ToUTF32(text.c_str()).c_str()) == text);
    if (IsValidUtf16(text) && (text.empty() || (text[0] != 0xFEFF && text[0] != 0xFFFE)))
        Check(ToUCS2(utf8, 65001) == text);

    const std::string narrow = ToMBCS(units, codePage, defaultChar);
    Check(narrow == ToMBCS(text.c_str(), codePage, defaultChar));
    if (codePage == 1200 || codePage == 1201) Check(narrow.size() == 2 * text.size());
    if (codePage == 12000 || codePage == 12001)
        Check(narrow.size() == 4 * UTF16ToUTF32(text.c_str()).size());
    ToUCS2(narrow, codePage);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const unsigned int codePage = TakeCodePage(data, size);
    const char defaultChar = size > 0 ? static_cast<char>(*data++) : 0;
    if (size > 0) --size;
    FuzzNarrow(std::string(reinterpret_cast<const char*>(data), size), codePage, defaultChar);
    FuzzWide(data, size, codePage, defaultChar);
    return 0;
}
