// The typical road of a host through libxelt.so: the process-wide translation manager loads a
// catalog from the "lang" folder beside a loaded copy of the library, and a locale object
// looks texts up through it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "support/child.h"
#include "xelt/locale.h"
#include "xelt/translation.h"

namespace {

template <typename Fn>
Fn Sym(void* lib, const char* name) {
    return reinterpret_cast<Fn>(dlsym(lib, name));
}

// Calls into classes of a library this binary does not link: the sanitizer's
// type checks would need their type information at link time.
#if defined(__clang__)
__attribute__((no_sanitize("vptr")))
#endif
int TypicalRoad(const std::string& folder) {
    // The user's language chooses the catalog's folder.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "de_DE.UTF-8", 1);
    void* lib = dlopen((folder + "/libxelt.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return 100;
    auto getTranslation =
        Sym<CTorvidTranslation& (*)()>(lib, "_ZN18CTorvidTranslation14GetTranslationEv");
    auto addCatalog = Sym<bool (*)(CTorvidTranslation*, const char16_t*, int)>(
        lib, "_ZN18CTorvidTranslation10AddCatalogEPKDsi");
    auto isLoaded = Sym<bool (*)(const CTorvidTranslation*, const char16_t*)>(
        lib, "_ZNK18CTorvidTranslation8IsLoadedEPKDs");
    auto construct = Sym<void (*)(CTorvidLocale*)>(lib, "_ZN13CTorvidLocaleC1Ev");
    auto setExpanded = Sym<void (*)(CTorvidLocale*, const char16_t*, const char16_t*)>(
        lib, "_ZN13CTorvidLocale17SetExpandedStringEPKDsS1_");
    if (!getTranslation || !addCatalog || !isLoaded || !construct || !setExpanded) return 101;

    CTorvidTranslation& manager = getTranslation();
    if (&manager != &getTranslation()) return 1;
    if (!addCatalog(&manager, u"app", 60)) return 2;  // the host's texts are in en_US
    if (!isLoaded(&manager, u"app")) return 3;
    if (manager.GetString(u"Open", u"app") != u"\u00D6ffnen") return 4;  // a virtual call

    alignas(CTorvidLocale) unsigned char storage[sizeof(CTorvidLocale)];
    auto* locale = reinterpret_cast<CTorvidLocale*>(storage);
    construct(locale);
    if (locale->GetString(u"Open") != u"\u00D6ffnen") return 5;
    if (locale->GetString(u"Close") != u"Close") return 6;
    if (locale->GetString(u"file", u"files", 2) != u"files") return 7;
    setExpanded(locale, u"Open", u"Auf");
    if (locale->GetString(u"Open", u"app") != u"Auf") return 8;
    locale->~CTorvidLocale();
    dlclose(lib);
    return 0;
}

TEST(TranslationHost, CatalogBesideTheLoadedCopyTranslatesThroughALocale) {
    xelt_test::ScopedTempDir dir;
    const std::string folder = dir.path() + "/copy";
    std::filesystem::create_directories(folder + "/lang/de_DE");
    std::filesystem::copy_file(XELT_SO_PATH, folder + "/libxelt.so");
    const std::string po = dir.path() + "/app.po";
    xelt_test::WriteFile(po,
                         "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                         "msgid \"Open\"\nmsgstr \"\xC3\x96\x66\x66nen\"\n");
    const std::string command = "msgfmt -o '" + folder + "/lang/de_DE/app.mo' '" + po + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    int rc = xelt_test::RunInChild([&] { return TypicalRoad(folder); });
    EXPECT_EQ(rc, 0);
}

}  // namespace
