// Catalog files for the tests: .po texts compiled with msgfmt, and a support folder of their own.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "os/test_seams.h"
#include "platform/globals.h"
#include "support/child.h"

namespace xelt_test {

inline std::u16string Wide(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Compiles po (the text of a .po file) with msgfmt and its options into mo.
inline bool CompilePo(const std::string& po, const std::string& mo,
                      const std::string& options = "") {
    std::filesystem::create_directories(std::filesystem::path(mo).parent_path());
    const std::string source = mo + ".po";
    WriteFile(source, po);
    // The paths are the test's own scratch folders.
    const std::string command = "msgfmt " + options + " -o '" + mo + "' '" + source + "'";
    return std::system(command.c_str()) == 0;
}

// A scratch folder that the library takes for its support folder while the
// object lives (the settings object is made afresh on both sides).
class ScopedSupportFolder {
  public:
    ScopedSupportFolder()
        : m_folder(m_dir.path() + "/support"), m_library(Wide(m_folder + "/libxelt.so")) {
        std::filesystem::create_directories(m_folder);
        os::testing::SetLibraryPathOverride(&m_library);
        ResetXeltGlobalsForTesting();
    }
    ~ScopedSupportFolder() {
        os::testing::SetLibraryPathOverride(nullptr);
        ResetXeltGlobalsForTesting();
    }
    ScopedSupportFolder(const ScopedSupportFolder&) = delete;
    ScopedSupportFolder& operator=(const ScopedSupportFolder&) = delete;

    const std::string& folder() const { return m_folder; }
    // Compiles po into <support>/lang/<language>/<domain>.mo.
    bool Add(const std::string& language, const std::string& domain, const std::string& po,
             const std::string& options = "") const {
        const std::string mo =
            m_folder + "/lang/" + (language.empty() ? "" : language + "/") + domain + ".mo";
        return CompilePo(po, mo, options);
    }

  private:
    ScopedTempDir m_dir;
    std::string m_folder;
    std::u16string m_library;
};

// A .po file with a UTF-8 header and the given entries.
inline std::string Po(const std::string& entries) {
    return "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
           "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n" +
           entries;
}

}  // namespace xelt_test
