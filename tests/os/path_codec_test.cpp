// The native path codec: separators, UTF-8, and names that are not UTF-8.
#include <gtest/gtest.h>

#include <random>

#include "os/fs.h"

namespace {

TEST(PathCodec, Encodes) {
    struct Row {
        std::u16string path;
        std::string native;
    } rows[] = {
        {u"a\\b/c", "a/b/c"},
        {u"caf\u00E9", "caf\xC3\xA9"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"x\xDCFFy", "x\xFFy"},      // an undecodable byte read back
        {u"\xD800", "\xED\xA0\x80"},  // any other lone surrogate: its three-byte form
        {u"\xDC7F", "\xED\xB1\xBF"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.native);
        EXPECT_EQ(os::ToNative(row.path), row.native);
    }
}

TEST(PathCodec, DecodesInvalidBytesAsLoneSurrogates) {
    EXPECT_EQ(os::FromNative("caf\xC3\xA9"), u"caf\u00E9");
    EXPECT_EQ(os::FromNative("\xFF\xC3"), u"\xDCFF\xDCC3");
    EXPECT_EQ(os::FromNative("\xC0\x80"), u"\xDCC0\xDC80");            // overlong
    EXPECT_EQ(os::FromNative("\xED\xA0\x80"), u"\xDCED\xDCA0\xDC80");  // encoded surrogate
    EXPECT_EQ(os::FromNative("\xF4\x90\x80\x80"), u"\xDCF4\xDC90\xDC80\xDC80");
}

TEST(PathCodec, EveryByteStringRoundTrips) {
    std::mt19937 rng(7);
    for (int i = 0; i < 5000; ++i) {
        std::string bytes(rng() % 12, '\0');
        for (auto& b : bytes) {
            b = static_cast<char>(rng() % 256);
            if (b == '\\' || b == 0) b = 'x';  // a Linux name with a backslash cannot be addressed
        }
        ASSERT_EQ(os::ToNative(os::FromNative(bytes)), bytes);
    }
}

}  // namespace
