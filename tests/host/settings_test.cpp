// What a host sees of the folder settings: the exports, and the support folder of libxelt.so
// loaded from a copy elsewhere.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/child.h"
#include "xelt/xelt.h"

namespace {

using Getter = int (*)(xelt_wchar*, size_t);

const char* const kSettingsExports[] = {
    "xelt_Directory_GetSupportDirectory",
    "xelt_Directory_GetSupportResourcesDirectory",
    "xelt_Directory_GetFontDirectory",
    "xelt_Directory_SetFontDirectory",
    "xelt_Path_GetFontsDataBaseFile",
    "xelt_Path_SetFontsDataBaseFile",
    "xelt_Directory_GetIRISBinaryDirectory",
    "xelt_Directory_SetIRISBinaryDirectory",
    "xelt_Directory_GetTesseractDataDirectory",
    "xelt_Directory_SetTesseractDataDirectory",
    "xelt_Directory_GetColorProfileDirectory",
    "xelt_Directory_SetColorProfileDirectory",
    "xelt_Directory_GetCMapDirectory",
    "xelt_Directory_SetCMapDirectory",
    "xelt_Directory_GetAppDataDirectory",
    "xelt_Directory_SetAppDataDirectory",
    "xelt_Directory_GetDataDirectory",
    "xelt_Directory_GetCommonDataDirectory",
    "xelt_Directory_GetTorvidDataDirectory",
    "xelt_Directory_GetTorvidCommonDataDirectory",
    "xelt_Directory_GetAppCommonDataDirectory",
    "xelt_GetScannedPageDetection",
    "xelt_SetScannedPageDetection",
};

TEST(SettingsExports, EveryGetterAndSetterIsExported) {
    void* lib = dlopen(XELT_SO_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr);
    for (const char* name : kSettingsExports) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    dlclose(lib);
}

std::u16string Call(void* lib, const char* name, int* result) {
    auto get = reinterpret_cast<Getter>(dlsym(lib, name));
    if (!get) return u"<missing>";
    xelt_wchar buffer[1024] = {};
    *result = get(buffer, 1024);
    return buffer;
}

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The support folder is the folder of the library's file as it was loaded,
// made absolute against the working folder of the load.
TEST(SettingsHost, SupportFolderIsTheFolderOfTheLoadedCopy) {
    xelt_test::ScopedTempDir dir;
    const std::string folder = dir.path() + "/copy";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(XELT_SO_PATH, folder + "/libxelt.so");
    // "link/.." is the parent of the link's target, "copy", for the system.
    std::filesystem::create_directories(folder + "/sub");
    std::filesystem::create_directory_symlink(folder + "/sub", dir.path() + "/link");
    struct Row {
        const char* name;
        const char* loadFrom;  // relative to folder's parent when not rooted
    } rows[] = {{"absolute", nullptr},
                {"relative", "./copy/libxelt.so"},
                {"relative with ..", "copy/../copy//libxelt.so"},
                {"relative with .. after a link", "link/../libxelt.so"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        int rc = xelt_test::RunInChild([&] {
            if (chdir(dir.path().c_str()) != 0) return 10;
            const std::string path = row.loadFrom ? row.loadFrom : folder + "/libxelt.so";
            void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!lib) return 11;
            // Moving away afterwards changes nothing: the path was taken at load.
            if (chdir("/") != 0) return 12;
            int r = 0;
            if (Call(lib, "xelt_Directory_GetSupportDirectory", &r) != Wide(folder) || r != 1)
                return 1;
            const std::u16string resources = Wide(folder) + u"\\Resources";
            if (Call(lib, "xelt_Directory_GetSupportResourcesDirectory", &r) != resources || r != 1)
                return 2;
            if (Call(lib, "xelt_Directory_GetColorProfileDirectory", &r) != resources || r != 1)
                return 3;
            // The CMap folder beside the library counts only once it exists.
            const std::u16string cmap = resources + u"\\CMap";
            if (Call(lib, "xelt_Directory_GetCMapDirectory", &r) != cmap || r != 0) return 4;
            std::filesystem::create_directories(folder + "/Resources/CMap");
            if (Call(lib, "xelt_Directory_GetCMapDirectory", &r) != cmap || r != 1) return 5;
            std::filesystem::remove_all(folder + "/Resources");
            // The unload deletes the settings object (the leak check sees it otherwise).
            dlclose(lib);
            return 0;
        });
        EXPECT_EQ(rc, 0);
    }
}

// The default application-data folder of a host: its own folder under the
// user's data folder, made on the first query.
TEST(SettingsHost, AppDataFolderOfTheHostIsMadeUnderTheUserDataFolder) {
    xelt_test::ScopedTempDir dir;
    const std::string data = dir.path() + "/data";
    int rc = xelt_test::RunInChild([&] {
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        void* lib = dlopen(XELT_SO_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!lib) return 11;
        int r = 0;
        if (Call(lib, "xelt_Directory_GetDataDirectory", &r) != Wide(data) || r != 1) return 1;
        const std::u16string expected = Wide(data) + u"\\TorvidDocuments\\xelt_host_tests";
        if (Call(lib, "xelt_Directory_GetAppDataDirectory", &r) != expected || r != 1) return 2;
        if (!std::filesystem::is_directory(data + "/TorvidDocuments/xelt_host_tests")) return 3;
        dlclose(lib);
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace
