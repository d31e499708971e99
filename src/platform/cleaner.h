// The clean-up of the temporary folders that ended processes left behind.
#pragma once

#include <memory>
#include <string>

#include "xelt/xchar.h"

namespace torvid::pal {

// Cleans when made and once more when destroyed: in the folder of the current
// prefix and, for another prefix, in "TorvidDocuments" too, it deletes the
// pid_ folders marked with a trailing "~" and marks and deletes those of
// processes that no longer run. Only folders of the user's own, which no one
// else can write into, and the user's own links are renamed or deleted; links
// are never followed.
class Cleaner {
  public:
    Cleaner();
    ~Cleaner();
    Cleaner(const Cleaner&) = delete;
    Cleaner& operator=(const Cleaner&) = delete;
};

// The folder callback of the clean-up's listing: appends the path to the
// std::list<std::u16string> at user when its name begins with "pid_". => 1
int CollectPidFolderCallback(const xelt_wchar* path, void* user);

// The system's temporary folder as text; false when it cannot be read or is empty.
bool GetSystemTempFolder(std::u16string& folder);

}  // namespace torvid::pal

// The process's only owner of its Cleaner: filled by the first manager,
// emptied by TorvidTempFileManager::CleanUp and at unload.
extern std::shared_ptr<torvid::pal::Cleaner> g_cleanerHolder;
