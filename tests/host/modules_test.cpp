// What a host sees of module loading: support libraries come from libxelt.so's own folder.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <filesystem>
#include <string>

#include "support/child.h"
#include "xelt/modules.h"

namespace {

namespace fs = std::filesystem;

TEST(HostModules, SupportLibraryFromTheLibrarysFolder) {
    xelt_test::ScopedTempDir tmp;
    // The library is loaded from a copy, so finding the module beside it shows that the lookup
    // follows the loaded file and not the build folder.
    const std::string copy = tmp.path() + "/libxelt.so";
    fs::copy_file(XELT_SO_PATH, copy);
    fs::copy_file(XELT_PLAIN_MODULE_PATH, tmp.path() + "/plain_module.so");
    std::string out;
    int rc = xelt_test::RunInChild(
        [&] {
            // With the root as working folder, a lookup relative to that folder would not reach
            // the module in the temporary one.
            if (chdir("/") != 0) return 9;
            void* lib = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!lib) return 1;
            auto load = reinterpret_cast<void* (*)(const xelt_wchar*)>(
                dlsym(lib, "xelt_LoadSupportLibrary"));
            if (!load) return 2;
            // The bare name carries neither folder nor ".so"; the loader function adds both.
            void* module = load(u"plain_module");
            if (!module) return 3;
            link_map* map = nullptr;
            // The link map holds the path the module was really loaded from, which the parent
            // compares with the copy's folder.
            if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0) return 4;
            std::printf("%s", map->l_name);
            return 0;
        },
        &out);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, tmp.path() + "/plain_module.so");
}

}  // namespace
