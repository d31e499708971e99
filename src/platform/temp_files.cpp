// The temporary-file manager: the per-process folder, new files under random names, the prefix and
// the hook.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>

#include "os/temp.h"
#include "os/time.h"
#include "platform/cleaner.h"
#include "platform/paths.h"
#include "platform/tracer.h"
#include "xelt/temp_file_manager.h"
#include "xelt/xelt.h"

namespace {

constexpr std::size_t kPrefixCapacity = 260;
constexpr std::size_t kFileBufferCapacity = 1040;
constexpr int kAttempts = 5;
constexpr int kCandidates = 100;
constexpr char16_t kDefaultPrefix[] = u"TorvidDocuments";

// Constant-initialised: valid from the library's loading to its unloading.
xelt_wchar g_tempFolderPrefix[kPrefixCapacity] = u"TorvidDocuments";
xelt_TempFileHook g_tempFileHook = nullptr;

std::uint32_t LowTimeSeed() { return static_cast<std::uint32_t>(os::SecondsNow()); }

// The next number of a temporary name. Draws are serialised: an engine drawn
// from by two threads at once is a data race and can give both one name.
std::uint32_t NextNameNumber() {
    static std::mt19937 generator(LowTimeSeed());
    std::lock_guard lock(os::TempNameLock());
    return static_cast<std::uint32_t>(generator());
}

std::u16string Decimal(std::uint32_t value) {
    std::u16string text;
    do {
        text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value);
    return text;
}

std::u16string ExtensionText(const xelt_wchar* extension) {
    if (!extension) return u".tmp";
    if (*extension == 0 || *extension == u'.') return extension;
    return std::u16string(u".") + extension;
}

void CopyText(std::u16string_view text, xelt_wchar* buffer) {
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
}

// One attempt: up to 100 candidates until one does not exist, then the hook, then the file.
std::u16string MakeFile(const xelt_wchar* base, const std::u16string& extensionText) {
    auto candidate = [&] { return base + Decimal(NextNameNumber()) + extensionText; };
    if (g_tempFileHook) {
        for (int n = 0; n < kCandidates; ++n) {
            const std::u16string path = candidate();
            if (xelt_File_Exists(path.c_str())) continue;
            if (torvid::pal::TorvidTempFileManager::NotifyTempFileIsAboutToBeCreated(
                    path.c_str()) &&
                os::CreateNewFile(path) == os::NewFile::kMade)
                return path;
            return {};
        }
        return {};
    }
    // Without a hook nothing comes between the test and the making, so the
    // exclusive creation is the test: a name that exists as a file goes on
    // to the next candidate, as the test would; one taken otherwise (a
    // folder) fails the attempt, as the making would. One call fewer in the
    // folder that every thread of the process makes files in.
    for (int n = 0; n < kCandidates; ++n) {
        const std::u16string path = candidate();
        const os::NewFile made = os::CreateNewFile(path);
        if (made == os::NewFile::kMade) return path;
        if (made == os::NewFile::kFailed || !xelt_File_Exists(path.c_str())) return {};
    }
    return {};
}

[[noreturn]] void FailConstruction(const xelt_wchar* path) {
    g_tracer.TraceF(4, u"TorvidTempFileManager failed to get temp directory %ls", path);
    throw torvid::pal::TempDirectoryException();
}

}  // namespace

namespace torvid::pal {

TempDirectoryException::TempDirectoryException()
    : std::runtime_error("Unable to get temp directory.") {}

TempDirectoryException::~TempDirectoryException() = default;

TorvidTempFileManager::TorvidTempFileManager(const xelt_wchar* subfolder)
    : m_tempDirectory(nullptr) {
    // First, so that even a construction that fails leaves its clean-up behind.
    if (!g_cleanerHolder) g_cleanerHolder = std::make_shared<Cleaner>();
    auto folder = std::make_unique<std::u16string>();

    xelt_wchar path[kMaxPath] = {0};
    std::u16string temp;
    if (!GetSystemTempFolder(temp)) FailConstruction(path);

    if (!xelt_Path_Combine(temp.c_str(), g_tempFolderPrefix, kMaxPath, path))
        FailConstruction(path);
    if (!xelt_Directory_Exists(path)) {
        if (xelt_Directory_CreateDirectory(path))
            os::ShareFolder(path);
        else if (!xelt_Directory_Exists(path))  // else another process made it meanwhile
            FailConstruction(path);
    }
    // Another user who could move our folder could put a link in its place.
    if (!os::IsTrustedSharedFolder(path)) FailConstruction(path);

    const std::u16string pidName =
        u"pid_" + Decimal(static_cast<std::uint32_t>(xelt_Process_GetProcessId()));
    if (!xelt_Path_Combine(path, pidName.c_str(), kMaxPath, path)) FailConstruction(path);
    // Another thread of the process may make it at the same time.
    if (!xelt_Directory_Exists(path) && !os::MakePrivateFolder(path) &&
        !xelt_Directory_Exists(path))
        FailConstruction(path);
    if (!os::SecurePrivateFolder(path)) FailConstruction(path);

    if (subfolder) {
        if (!xelt_Path_Combine(path, subfolder, kMaxPath, path)) FailConstruction(path);
        if (!xelt_Directory_Exists(path) && !xelt_Directory_CreateDirectory(path) &&
            !xelt_Directory_Exists(path))
            FailConstruction(path);
    }
    folder->assign(path);
    m_tempDirectory = folder.release();
}

TorvidTempFileManager::TorvidTempFileManager(const TorvidTempFileManager& other)
    : m_tempDirectory(new std::u16string(*other.m_tempDirectory)) {}

TorvidTempFileManager& TorvidTempFileManager::operator=(const TorvidTempFileManager& other) {
    *m_tempDirectory = *other.m_tempDirectory;
    return *this;
}

TorvidTempFileManager::~TorvidTempFileManager() { delete m_tempDirectory; }

int TorvidTempFileManager::DeleteContentTempDirectory() {
    const xelt_wchar* folder = m_tempDirectory->c_str();
    if (!xelt_Path_IsRooted(folder)) return 0;
    const int deleted = xelt_Directory_Delete(folder, true);
    if (deleted) return deleted;
    g_tracer.TraceF(
        4, u"TorvidTempFileManager::DeleteContentTempDirectory failed to get temp directory %ls",
        folder);
    return 0;
}

int TorvidTempFileManager::GetTempDirectory(std::size_t capacity, xelt_wchar* buffer) {
    if (buffer && capacity > m_tempDirectory->size()) {
        CopyText(*m_tempDirectory, buffer);
        return 1;
    }
    g_tracer.Trace(4, u"TorvidTempFileManager::GetTempDirectory failed.");
    return 0;
}

std::u16string TorvidTempFileManager::GetTempDirectory() { return *m_tempDirectory; }

int TorvidTempFileManager::GetTempFile(std::size_t capacity, xelt_wchar* buffer,
                                       const xelt_wchar* prefix, const xelt_wchar* extension,
                                       const xelt_wchar* subfolder) {
    if (m_tempDirectory->empty() || !buffer) return 0;
    const std::u16string path = GetTempFile(prefix, extension, subfolder);
    if (!path.empty() && path.size() < capacity) {
        CopyText(path, buffer);
        return 1;
    }
    if (capacity >= 1) buffer[0] = 0;
    return 0;
}

std::u16string TorvidTempFileManager::GetTempFile(const xelt_wchar* prefix,
                                                  const xelt_wchar* extension,
                                                  const xelt_wchar* subfolder) {
    const std::u16string extensionText = ExtensionText(extension);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (m_tempDirectory->empty()) return {};
        xelt_wchar base[kFileBufferCapacity] = {0};
        xelt_wchar name[kFileBufferCapacity] = {0};
        CopyText(*m_tempDirectory, base);
        // Not made here: without it, no file of this call can be made.
        if (subfolder && !xelt_Path_IsRooted(subfolder))
            xelt_Path_Combine(base, subfolder, kFileBufferCapacity, base);
        if (prefix) {
            // Only the prefix's file name counts; without one there is no name to make.
            if (!xelt_Path_GetFileName(prefix, kFileBufferCapacity, name) || name[0] == 0 ||
                !xelt_Path_Combine(base, name, kFileBufferCapacity, base))
                return {};
        } else {
            xelt_PathAddBackslash(base, kFileBufferCapacity, base);
        }

        if (const std::u16string made = MakeFile(base, extensionText); !made.empty()) return made;
        g_tracer.TraceF(4,
                        u"TorvidTempFileManager::GetTempFile failed.\n  prefix [%ls]\n  buffer "
                        u"[%ls]\n  buffer2 [%ls]",
                        prefix ? prefix : u"(empty)", base, name);
    }
    return {};
}

void TorvidTempFileManager::CleanUp() {
    // Emptied first, so that nothing reaches the Cleaner while it cleans for the last time.
    std::shared_ptr<Cleaner> last;
    last.swap(g_cleanerHolder);
}

const xelt_wchar* TorvidTempFileManager::GetTempFolderPrefix() { return g_tempFolderPrefix; }

void TorvidTempFileManager::SetTempFolderPrefix(const xelt_wchar* prefix) {
    const xelt_wchar* text = prefix ? prefix : kDefaultPrefix;
    const std::size_t length = xelt_StrLenW(text);
    // A prefix that does not fit leaves the old one: a cut one would name another folder.
    if (length >= kPrefixCapacity) return;
    // Copied aside before the array is emptied: the text may be the array's own.
    xelt_wchar copy[kPrefixCapacity];
    std::copy(text, text + length, copy);
    std::fill(std::begin(g_tempFolderPrefix), std::end(g_tempFolderPrefix), 0);
    std::copy(copy, copy + length, g_tempFolderPrefix);
}

bool TorvidTempFileManager::NotifyTempFileIsAboutToBeCreated(const xelt_wchar* path) {
    const xelt_TempFileHook hook = g_tempFileHook;
    return !hook || hook(path);
}

void TorvidTempFileManager::SetTempFileIsAboutToBeCreated(xelt_TempFileHook hook) {
    g_tempFileHook = hook;
}

}  // namespace torvid::pal

XELT_API std::mt19937 xelt_GetDefaultRandomEngine() { return std::mt19937(LowTimeSeed()); }

extern "C" {

XELT_API int xelt_Directory_GetTorvidTempDirectory(xelt_wchar* buffer, unsigned int capacity) {
    try {
        torvid::pal::TorvidTempFileManager manager;
        return manager.GetTempDirectory(capacity, buffer);
    } catch (...) {
        return 0;  // the folder could not be made; the constructor has traced why
    }
}

XELT_API int xelt_SetTempFileIsAboutToBeCreated(xelt_TempFileHook hook) {
    torvid::pal::TorvidTempFileManager::SetTempFileIsAboutToBeCreated(hook);
    return 1;
}

XELT_API int xelt_SetTempRootName(const xelt_wchar* name) {
    if (!name || xelt_StrLenW(name) >= kPrefixCapacity) return 0;
    torvid::pal::TorvidTempFileManager::SetTempFolderPrefix(name);
    return 1;
}

}  // extern "C"
