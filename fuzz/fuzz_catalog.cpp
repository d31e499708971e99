// Fuzzing of the catalog reader on any bytes: in memory, and as a file through CreateCatalog.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "localisation/msg_catalog.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// One scratch file for the whole run, removed with its folder at exit.
const std::string& ScratchFile() {
    static const std::string path = [] {
        const char* tmp = getenv("TMPDIR");
        std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_catalog.XXXXXX";
        if (!mkdtemp(folder.data())) abort();
        static std::string removeAtExit = folder;
        atexit([] { std::filesystem::remove_all(removeAtExit); });
        return folder + "/app.mo";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Messages = std::map<std::u16string, std::u16string, std::less<>>;
    auto buffer = std::make_shared<std::vector<char>>(data, data + size);
    buffer->push_back(0);
    CMoCatalogReader reader;
    Messages messages;
    const bool read = reader.ReadHeader(buffer) && reader.FillMessages(messages);
    if (read) {
        Check(size >= 28);
        for (const auto& [key, text] : messages)
            Check(!text.empty());  // empty forms are not stored
    }

    // The same bytes as a file: a catalog exactly when the reader took them, with
    // the same map. Files are slow to write, so only some rejected inputs go there.
    static unsigned rejected = 0;
    if (!read && ++rejected % 8 != 0) return 0;
    const std::string& path = ScratchFile();
    if (FILE* f = fopen(path.c_str(), "wb")) {
        const bool written = fwrite(data, 1, size, f) == size;
        fclose(f);
        if (written) {
            const std::u16string wide(path.begin(), path.end());
            std::unique_ptr<MsgCatalog> catalog(CreateCatalog(wide.c_str(), u"app"));
            Check((catalog != nullptr) == read);
            if (catalog) {
                Check(catalog->GetMessages() == messages);
                for (const auto& [key, text] : catalog->GetMessages())
                    Check(catalog->Lookup(key.c_str(), 1) == &text);
            }
        }
    }
    return 0;
}
