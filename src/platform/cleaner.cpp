// The clean-up of ended processes' temporary folders, and the process-wide holder of the Cleaner.
#include "platform/cleaner.h"

#include <list>
#include <string>
#include <string_view>

#include "os/temp.h"
#include "platform/load_order.h"
#include "platform/paths.h"
#include "platform/tracer.h"
#include "xelt/temp_file_manager.h"
#include "xelt/xelt.h"

#ifdef XELT_TESTING
XELT_LOAD_STEP(kLoadStepCleaner) static LoadStepMark<'d', 'D'> g_cleanerMark;
#endif
// Released after the tracer is closed: the last clean-up writes nothing.
XELT_LOAD_STEP(kLoadStepCleaner) std::shared_ptr<torvid::pal::Cleaner> g_cleanerHolder;

namespace torvid::pal {

namespace {

using FolderList = std::list<std::u16string>;

constexpr std::u16string_view kPidPrefix = u"pid_";
constexpr char16_t kDefaultPrefix[] = u"TorvidDocuments";

void ListPidFolders(const std::u16string& folder, FolderList& list) {
    xelt_Directory_Traverse(folder.c_str(), &list, nullptr, CollectPidFolderCallback, 0, 1);
}

// Only what is the user's own is renamed or deleted: a folder that no one else
// can write into, or a link, which goes alone.
bool IsOwnEntry(const std::u16string& path) {
    return os::IsOwnClosedFolder(path) || os::IsOwnLink(path);
}

void DeleteFolder(const std::u16string& path) {
    if (IsOwnEntry(path) && xelt_Directory_Delete(path.c_str(), true)) return;
    g_tracer.TraceF(4, u"TorvidTempFileManager::CleanUp failed to delete directory %ls",
                    path.c_str());
}

// The process id a pid folder stands for: every "pid_" removed from its name.
bool PidOf(const std::u16string& path, int& id) {
    xelt_wchar name[kMaxPath] = {0};
    xelt_Path_GetFileName(path.c_str(), kMaxPath, name);
    std::u16string rest(name);
    for (std::size_t at; (at = rest.find(kPidPrefix)) != std::u16string::npos;)
        rest.erase(at, kPidPrefix.size());
    return xelt_Integer_TryParse(rest.c_str(), &id) != 0;
}

void CleanPrefixFolder(const std::u16string& temp, const xelt_wchar* prefix) {
    std::u16string folder = temp;
    if (prefix && *prefix) {
        // Room enough that the join always succeeds.
        std::u16string joined(temp.size() + xelt_StrLenW(prefix) + 2, u'\0');
        xelt_Path_Combine(temp.c_str(), prefix, joined.size(), joined.data());
        folder.assign(joined.c_str());
    }
    // A folder that another user could rearrange is not cleaned.
    if (!xelt_Directory_Exists(folder.c_str()) || !os::IsTrustedSharedFolder(folder)) return;
    FolderList list;
    ListPidFolders(folder, list);
    if (list.empty()) return;

    bool marked = false;
    for (const std::u16string& entry : list) {
        if (entry.empty() || entry.back() != u'~') continue;
        marked = true;
        DeleteFolder(entry);
    }
    if (marked) {
        list.clear();
        ListPidFolders(folder, list);
    }

    for (const std::u16string& entry : list) {
        if (entry.empty() || entry.back() == u'~') continue;
        int id = 0;
        if (!PidOf(entry, id)) continue;
        if (xelt_Process_IsProcessExists(static_cast<unsigned int>(id))) continue;
        std::u16string renamed = entry + u'~';
        while (xelt_Directory_Exists(renamed.c_str())) renamed += u'~';
        if (xelt_Directory_Exists(entry.c_str()) &&
            !(IsOwnEntry(entry) && os::RenameFolder(entry, renamed)))
            g_tracer.TraceF(4, u"TorvidTempFileManager::CleanUp failed to rename directory %ls",
                            entry.c_str());
        if (xelt_Directory_Exists(renamed.c_str())) DeleteFolder(renamed);
    }
}

// Never throws: a clean-up runs inside constructors, CleanUp and the unload.
void RunCleanUp() noexcept {
    try {
        std::u16string temp;
        if (!GetSystemTempFolder(temp)) return;
        const xelt_wchar* prefix = TorvidTempFileManager::GetTempFolderPrefix();
        CleanPrefixFolder(temp, prefix);
        if (std::u16string_view(prefix) != kDefaultPrefix) CleanPrefixFolder(temp, kDefaultPrefix);
    } catch (...) {
        // Out of memory: what is left is cleaned by a later process.
    }
}

}  // namespace

bool GetSystemTempFolder(std::u16string& folder) {
    return os::TempDirectory(folder) && !folder.empty();
}

int CollectPidFolderCallback(const xelt_wchar* path, void* user) {
    xelt_wchar name[kMaxPath] = {0};
    xelt_Path_GetFileName(path, kMaxPath, name);
    if (std::u16string_view(name).starts_with(kPidPrefix))
        static_cast<FolderList*>(user)->push_back(path);
    return 1;
}

Cleaner::Cleaner() { RunCleanUp(); }

Cleaner::~Cleaner() { RunCleanUp(); }

}  // namespace torvid::pal
