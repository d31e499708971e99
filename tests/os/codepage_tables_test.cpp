// The generated code-page tables against their sources: Windows' published facts and glibc iconv.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "os/codepage.h"

namespace {

struct Encoded {
    std::string bytes;
    bool used = false;
};

Encoded Encode(std::uint32_t cp, char16_t unit) {
    Encoded r;
    char buf[8];
    int n = os::WideToMultiByte(cp, &unit, 1, buf, sizeof buf, nullptr, &r.used);
    r.bytes.assign(buf, n > 0 ? static_cast<size_t>(n) : 0);
    return r;
}

std::u16string Decode(std::uint32_t cp, const std::string& bytes) {
    char16_t buf[8];
    int n = os::MultiByteToWide(cp, bytes.data(), static_cast<int>(bytes.size()), buf, 8);
    return std::u16string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string Hex(const std::string& bytes) {
    std::string s;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X", c);
        s += b;
    }
    return s;
}

std::string Hex(const std::u16string& units) {
    std::string s;
    char b[8];
    for (char16_t u : units) {
        std::snprintf(b, sizeof b, "%s%04X", s.empty() ? "" : " ", static_cast<unsigned>(u));
        s += b;
    }
    return s;
}

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// ---- Windows' own tables ----

struct WindowsPage {
    std::map<std::string, char16_t> decode;  // D lines
    std::map<char16_t, std::string> encode;  // E lines
    std::set<int> leads, trails;
    char defaultByte = '?';
    char16_t defaultUnit = u'?';
};

std::string FromHex(const std::string& hex) {
    std::string s;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        s += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return s;
}

std::optional<WindowsPage> ReadWindowsPage(std::uint32_t cp) {
    std::ifstream in(std::string(XELT_SHARED_DATA) + "/windows-codepages/cp" + std::to_string(cp) +
                     ".tsv");
    if (!in) return std::nullopt;
    WindowsPage page;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, a, b, c;
        fields >> kind >> a >> b >> c;
        if (kind == "D") {
            page.decode[FromHex(a)] = static_cast<char16_t>(std::stoi(b, nullptr, 16));
            if (a.size() == 4) {
                page.leads.insert(std::stoi(a.substr(0, 2), nullptr, 16));
                page.trails.insert(std::stoi(a.substr(2), nullptr, 16));
            }
        } else if (kind == "E") {
            page.encode[static_cast<char16_t>(std::stoi(a, nullptr, 16))] = FromHex(b);
        } else if (kind == "I") {
            page.defaultByte = static_cast<char>(std::stoi(b, nullptr, 16));
            page.defaultUnit = static_cast<char16_t>(std::stoi(c, nullptr, 16));
        }
    }
    // A fact of the data that is plainly wrong, which the generator puts right:
    // 9F E0 is the kanji U+6E38, not U+00FC.
    if (cp == 932) {
        page.decode[FromHex("9FE0")] = u'\u6E38';
        page.encode[u'\u6E38'] = FromHex("9FE0");
    }
    return page;
}

// Every D and E line both ways: each byte and pair decodes as its D line says
// (no line: the page default, one for a pair with a trail byte of the page);
// each unit encodes as its E line says, and every other unit, lone
// surrogates included, takes the default and the flag (no best fit).
TEST(CodePageTablesTest, WindowsPagesAreTheirPublishedTables) {
    for (std::uint32_t cp : {874u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u,
                             1256u, 1257u, 1258u, 1361u}) {
        SCOPED_TRACE(testing::Message() << "cp " << cp);
        std::optional<WindowsPage> page = ReadWindowsPage(cp);
        if (!page) GTEST_SKIP() << "no " << XELT_SHARED_DATA << "/windows-codepages";
        for (int b = 0; b < 256; ++b) {
            const std::string one = Bytes({b});
            if (page->leads.count(b)) {
                EXPECT_EQ(Decode(cp, one), std::u16string(1, page->defaultUnit)) << b;
                for (int t = 0; t < 256; ++t) {
                    const std::string pair = Bytes({b, t});
                    std::u16string expected;
                    if (auto it = page->decode.find(pair); it != page->decode.end())
                        expected = std::u16string(1, it->second);
                    else if (page->trails.count(t))
                        expected = std::u16string(1, page->defaultUnit);
                    else
                        expected = page->defaultUnit + Decode(cp, Bytes({t}));
                    ASSERT_EQ(Hex(Decode(cp, pair)), Hex(expected)) << Hex(pair);
                }
            } else {
                ASSERT_EQ(page->decode.count(one), 1u) << b;
                ASSERT_EQ(Hex(Decode(cp, one)), Hex(std::u16string(1, page->decode[one])));
            }
        }
        for (std::uint32_t u = 0; u < 0x10000; ++u) {
            const Encoded r = Encode(cp, static_cast<char16_t>(u));
            auto it = page->encode.find(static_cast<char16_t>(u));
            if (it != page->encode.end()) {
                ASSERT_EQ(Hex(r.bytes), Hex(it->second)) << std::hex << u;
                ASSERT_FALSE(r.used) << std::hex << u;
            } else {
                ASSERT_EQ(Hex(r.bytes), "3F") << std::hex << u;
                ASSERT_TRUE(r.used) << std::hex << u;
            }
        }
    }
}

// ---- The tables made from glibc ----

class Iconv {
  public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // The output when all of in converts, else nothing.
    std::optional<std::string> Run(const std::string& in) {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char out[32];
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = out;
        size_t dstLeft = sizeof out;
        if (iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft)
            return std::nullopt;
        if (iconv(m_cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1))
            return std::nullopt;
        return std::string(out, dst);
    }

  private:
    iconv_t m_cd;
};

std::string Utf16Le(char16_t u) { return Bytes({u & 0xFF, u >> 8}); }

// glibc's one unit for these bytes, if it decodes them to exactly one.
std::optional<char16_t> GlibcUnit(Iconv& decoder, const std::string& bytes) {
    std::optional<std::string> out = decoder.Run(bytes);
    if (!out || out->size() != 2) return std::nullopt;
    return static_cast<char16_t>(static_cast<unsigned char>((*out)[0]) |
                                 static_cast<unsigned char>((*out)[1]) << 8);
}

// glibc's bytes for a unit, where they decode back to it (no one-way mappings).
std::optional<std::string> GlibcRoundTrip(Iconv& encoder, Iconv& decoder, char16_t u) {
    std::optional<std::string> bytes = encoder.Run(Utf16Le(u));
    if (!bytes || GlibcUnit(decoder, *bytes) != u) return std::nullopt;
    return bytes;
}

// Every byte decodes as in glibc, an undefined one to its own value; every
// unit U+0000..U+FFFF encodes as glibc round-trips it, else to the byte of
// its own value where that byte is undefined and no defined byte holds it,
// else to the default with the flag.
TEST(CodePageTablesTest, GlibcSingleBytePagesMatchIconv) {
    const std::pair<std::uint32_t, const char*> pages[] = {
        {437, "IBM437"},        {737, "CP737"},         {775, "IBM775"},
        {850, "IBM850"},        {852, "IBM852"},        {855, "IBM855"},
        {857, "IBM857"},        {858, "IBM858"},        {860, "IBM860"},
        {861, "IBM861"},        {862, "IBM862"},        {863, "IBM863"},
        {865, "IBM865"},        {866, "IBM866"},        {869, "IBM869"},
        {10000, "MACINTOSH"},   {20866, "KOI8-R"},      {21866, "KOI8-U"},
        {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},
        {28594, "ISO-8859-4"},  {28595, "ISO-8859-5"},  {28596, "ISO-8859-6"},
        {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"},  {28599, "ISO-8859-9"},
        {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"},
    };
    for (const auto& [cp, charset] : pages) {
        SCOPED_TRACE(testing::Message() << "cp " << cp << " " << charset);
        Iconv decoder("UTF-16LE", charset), encoder(charset, "UTF-16LE");
        ASSERT_TRUE(decoder.ok() && encoder.ok());
        std::set<char16_t> defined;
        std::vector<bool> undefined(256);
        for (int b = 0; b < 256; ++b) {
            std::optional<char16_t> u = GlibcUnit(decoder, Bytes({b}));
            undefined[static_cast<size_t>(b)] = !u;
            if (u) defined.insert(*u);
            const char16_t expected = u ? *u : static_cast<char16_t>(b);
            ASSERT_EQ(Hex(Decode(cp, Bytes({b}))), Hex(std::u16string(1, expected))) << b;
        }
        for (std::uint32_t u = 0; u < 0x10000; ++u) {
            const auto unit = static_cast<char16_t>(u);
            const Encoded r = Encode(cp, unit);
            std::string expected = "?";
            if (std::optional<std::string> bytes = GlibcRoundTrip(encoder, decoder, unit))
                expected = *bytes;
            else if (u < 0x100 && undefined[u] && !defined.count(unit))
                expected = Bytes({static_cast<int>(u)});
            ASSERT_EQ(Hex(r.bytes), Hex(expected)) << std::hex << u;
            ASSERT_EQ(r.used, expected == "?" && u != '?') << std::hex << u;
        }
    }
}

// Every one- and two-byte sequence (and EUC-JP's three-byte ones) that glibc
// decodes to one unit decodes to that unit; any other is one default where a
// lead byte has a trail byte of the page (A1..FE; after EUC-JP's 8E A1..DF),
// else a default for the first byte and the rest by itself; every unit
// encodes as glibc round-trips it, else to the default.
TEST(CodePageTablesTest, GlibcMultiBytePagesMatchIconv) {
    const std::pair<std::uint32_t, const char*> pages[] = {
        {20932, "EUC-JP"}, {51932, "EUC-JP"}, {51949, "EUC-KR"}};
    for (const auto& page : pages) {
        const std::uint32_t cp = page.first;
        const bool japanese = cp != 51949;
        SCOPED_TRACE(testing::Message() << "cp " << cp << " " << page.second);
        Iconv decoder("UTF-16LE", page.second), encoder(page.second, "UTF-16LE");
        ASSERT_TRUE(decoder.ok() && encoder.ok());
        auto trail = [](int t) { return t >= 0xA1 && t <= 0xFE; };
        auto lead = [&](int b, int t) {
            if (japanese && b == 0x8E) return t >= 0xA1 && t <= 0xDF;
            return b >= 0xA1 && b <= 0xFE && trail(t);
        };
        // Whether glibc decodes the bytes to one unit.
        auto check = [&](const std::string& bytes) {
            const std::u16string ours = Decode(cp, bytes);
            if (std::optional<char16_t> u = GlibcUnit(decoder, bytes)) {
                EXPECT_EQ(Hex(ours), Hex(std::u16string(1, *u))) << Hex(bytes);
                return true;
            }
            const int b = static_cast<unsigned char>(bytes[0]);
            const int t = bytes.size() > 1 ? static_cast<unsigned char>(bytes[1]) : -1;
            std::u16string expected = u"?";
            if (bytes.size() == 3) {
                if (!(trail(t) && trail(static_cast<unsigned char>(bytes[2]))))
                    expected += Decode(cp, bytes.substr(1));
            } else if (bytes.size() == 2 && !lead(b, t)) {
                if (GlibcUnit(decoder, bytes.substr(0, 1))) return false;  // a character alone
                expected += Decode(cp, bytes.substr(1));
            }
            EXPECT_EQ(Hex(ours), Hex(expected)) << Hex(bytes);
            return false;
        };
        for (int b = 0; b < 256 && !HasFailure(); ++b) {
            if (check(Bytes({b}))) continue;
            for (int t = 0; t < 256 && !HasFailure(); ++t) {
                check(Bytes({b, t}));
                if (b == 0x8F)
                    for (int third = 0xA1; third <= 0xFE; ++third) check(Bytes({b, t, third}));
            }
        }
        ASSERT_FALSE(HasFailure());
        for (std::uint32_t u = 0; u < 0x10000; ++u) {
            const auto unit = static_cast<char16_t>(u);
            const Encoded r = Encode(cp, unit);
            std::optional<std::string> bytes = GlibcRoundTrip(encoder, decoder, unit);
            ASSERT_EQ(Hex(r.bytes), Hex(bytes ? *bytes : "?")) << std::hex << u;
            ASSERT_EQ(r.used, !bytes) << std::hex << u;
        }
    }
}

}  // namespace
