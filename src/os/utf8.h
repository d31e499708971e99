// Small UTF-16 and UTF-8 building blocks shared by the OS layer's services.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace os::utf {

inline bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
inline bool IsSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// The code point at text[i], joining a high surrogate with a directly
// following low one; any other unit is a code point of its own value.
// Advances i past what it read.
inline char32_t NextCodePoint(std::u16string_view text, std::size_t& i) {
    char32_t u = text[i++];
    if (IsHighSurrogate(u) && i < text.size() && IsLowSurrogate(text[i]))
        return 0x10000 + ((u - 0xD800) << 10) + (text[i++] - 0xDC00);
    return u;
}

// Appends the UTF-8 form of a code point below 0x110000 (surrogate values
// take the three-byte form).
inline void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 to UTF-8 as the system writes it: an unpaired surrogate becomes U+FFFD.
inline std::string ToSystemUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = NextCodePoint(text, i);
        AppendUtf8(IsSurrogate(c) ? 0xFFFD : c, out);
    }
    return out;
}

}  // namespace os::utf
