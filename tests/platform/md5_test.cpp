// MD5 digests: the RFC 1321 suite, the padding boundaries, bytes above 0x7F and null arguments.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "xelt/digest.h"

namespace {

// Each byte gives two digits, the high four bits first: 0xD4 becomes "d4". The expected digests
// are written the same way, in lower case.
std::string Hex(const unsigned char digest[16]) {
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 16; ++i) s += {kHex[digest[i] >> 4], kHex[digest[i] & 15]};
    return s;
}

// The text is handed over as a C string, so a zero byte inside it would end the hashed part there.
struct Case {
    std::string text;
    const char* md5;
};

// Both functions give the digest of each row.
void CheckBoth(const Case& row) {
    // A long row is named by its length, so a failure message does not fill up with repeated
    // letters.
    SCOPED_TRACE(row.text.size() < 80 ? row.text : std::to_string(row.text.size()) + " bytes");
    unsigned char digest[16];
    // The buffer starts with a known value, so a call that writes nothing leaves 0xAA bytes and
    // not the digest of an earlier row.
    std::memset(digest, 0xAA, sizeof digest);
    xelt_DoMD5(row.text.c_str(), digest);
    EXPECT_EQ(Hex(digest), row.md5);
    // The 32 digits and the closing zero take 33 bytes, and the 34th is there to show a write past
    // them.
    char out[34];
    std::memset(out, 'X', sizeof out);
    xelt_DoMD5ToHexString(row.text.c_str(), out);
    EXPECT_EQ(std::string(out, 32), row.md5);
    EXPECT_EQ(out[32], '\0');
    EXPECT_EQ(out[33], 'X');  // 33 bytes exactly
}

TEST(Md5, Rfc1321Suite) {
    const Case rows[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& row : rows) CheckBoth(row);
}

// 55 bytes leave room for the 0x80 and the count in one block; 56 to 63 push
// the count into a second; 64 and 65 start with a whole block.
TEST(Md5, PaddingBoundaries) {
    // The lengths 119 and 120 repeat the edge one block later: 64 + 55 still fits the padding, 64
    // + 56 does not. At 128 the text ends with a whole block and the padding needs another.
    const Case rows[] = {
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
        {std::string(119, 'a'), "8a7bd0732ed6a28ce75f6dabc90e1613"},
        {std::string(120, 'a'), "5f61c0ccad4cac44c75ff505e1f1e537"},
        {std::string(128, 'a'), "e510683b3f5ffe4093d021808bc6ff70"},
    };
    for (const auto& row : rows) CheckBoth(row);
}

TEST(Md5, BytesAboveAsciiAreHashedAsTheyAreAndTheFirstZeroEnds) {
    CheckBoth({"\xC3\xA9\x80\xFF\x7F\x81", "7ee074122fd40476511d5938ae3a436d"});
    // The array holds more letters after the zero, but the functions take no length and must stop
    // at "ab".
    const char withZero[] = "ab\0cd";
    char out[33];
    xelt_DoMD5ToHexString(withZero, out);
    EXPECT_STREQ(out, "187ef4436122d1cc2f40dc2b92f0eba0");  // MD5("ab")
}

TEST(Md5, NullArgumentsWriteNothing) {
    unsigned char digest[16];
    std::memset(digest, 0xAA, sizeof digest);
    xelt_DoMD5(nullptr, digest);
    for (unsigned char b : digest) EXPECT_EQ(b, 0xAA);
    // There is no output to inspect here, so the check is simply that the call returns.
    xelt_DoMD5("abc", nullptr);
    char out[33];
    std::memset(out, 'X', sizeof out);
    xelt_DoMD5ToHexString(nullptr, out);
    for (char c : out) EXPECT_EQ(c, 'X');
    xelt_DoMD5ToHexString("abc", nullptr);
}

}  // namespace
