// What a host sees of the text without private-use characters: the two functions, not the
// converters.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using ToNoPrivatesFn = std::u16string (*)(const char16_t*);
using ToMBCSNoPrivatesFn = std::string (*)(const char16_t*, unsigned int, bool, char);

TEST(NoPrivatesExports, TheFunctionsAreThereAndTheConvertersAreNot) {
    void* lib = dlopen(XELT_SO_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto toNoPrivates =
        reinterpret_cast<ToNoPrivatesFn>(dlsym(lib, "_ZN6torvid3pal12ToNoPrivatesB5cxx11EPKDs"));
    auto toMbcs = reinterpret_cast<ToMBCSNoPrivatesFn>(
        dlsym(lib, "_ZN6torvid3pal16ToMBCSNoPrivatesB5cxx11EPKDsjbc"));
    ASSERT_NE(toNoPrivates, nullptr);
    ASSERT_NE(toMbcs, nullptr);
    // The overload taking a std::u16string by reference is only looked up, not called.
    EXPECT_NE(dlsym(lib,
                    "_ZN6torvid3pal16ToMBCSNoPrivatesERKNSt7__cxx1112basic_stringIDsSt11char_"
                    "traitsIDsESaIDsEEEjbc"),
              nullptr);
    // The marker names the font of what follows and is dropped from the result. U+F04A has the low
    // byte 4A, which Wingdings shows as U+263A; the plain "!" passes through.
    EXPECT_EQ(toNoPrivates(u"<\u203DWingdings>\uF04A!"), u"\u263A!");
    // 65001 is the UTF-8 code page. Byte 61 of Symbol is the Greek alpha, U+03B1, encoded as CE
    // B1.
    EXPECT_EQ(toMbcs(u"<\u203DSymbol>\uF061", 65001, false, 0), "\xCE\xB1");
    // The resolver, the converter getter, the UTF-8 path and a converter's virtual table must stay
    // hidden, so each lookup has to give null.
    for (const char* internal :
         {"_ZN6torvid3pal21ResolveSymbolFontCharEDsPKDs",
          "_ZN6torvid3pal22GetSymbolFontConverterEi",
          "_ZN6torvid3pal16ToUTF8NoPrivatesB5cxx11EPKDsb", "_ZTVN6torvid3pal17CUnicode2SymbolCPE"})
        EXPECT_EQ(dlsym(lib, internal), nullptr) << internal;
    dlclose(lib);
}

}  // namespace
