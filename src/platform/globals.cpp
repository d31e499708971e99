// The settings object: its single instance, its start-up values, the OCR data folder and the
// Resources-based defaults.
#include "platform/globals.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <string_view>

#include "os/known_folders.h"
#include "platform/load_order.h"
#include "platform/paths.h"
#include "platform/tracer.h"
#include "xelt/xelt.h"

#ifdef XELT_TESTING
#include "os/test_seams.h"
#endif

namespace {

// Keeps one settings object behind an atomic pointer and works out folders that the host has not
// set. GetInstance makes the object on first use and runs Init before publishing it, so Init needs
// no lock. The getters prefer the set member; otherwise they recompute the default on every call,
// store it through Remember in a separate member and return their own copy. A computed default
// therefore never turns into a setting, and a later change of the support folder takes effect at
// the next call.
constexpr int kTraceLevel = 4;

// Null until the first use; the object is deleted at unload, in its place of
// the load order.
std::atomic<CXeltGlobals*> g_xeltGlobals{nullptr};

struct GlobalsLifetime {
    GlobalsLifetime() {
#ifdef XELT_TESTING
        os::testing::RecordLoadStep('c');
#endif
    }
    ~GlobalsLifetime() {
        // The exchange empties the pointer before the delete, so the same object cannot be deleted
        // twice.
        delete g_xeltGlobals.exchange(nullptr);
#ifdef XELT_TESTING
        os::testing::RecordLoadStep('C');
#endif
    }
};
// This step comes before the tracer's, so destruction in reverse order closes the tracer first:
// nothing run by this destructor may trace.
XELT_LOAD_STEP(kLoadStepGlobals) GlobalsLifetime g_globalsLifetime;

// Copies text into a zeroed work buffer of kSettingsPathCapacity units; false
// when it does not fit with its terminator.
bool Load(const std::u16string& text, xelt_wchar (&buffer)[kSettingsPathCapacity]) {
    std::fill(std::begin(buffer), std::end(buffer), u'\0');
    // The terminator needs one unit, so 259 units fit and 260 do not.
    if (text.size() >= kSettingsPathCapacity) return false;
    std::copy(text.begin(), text.end(), buffer);
    return true;
}

}  // namespace

CXeltGlobals* CXeltGlobals::GetInstance() {
    CXeltGlobals* current = g_xeltGlobals.load(std::memory_order_acquire);
    if (current) return current;
    // Made and filled before it is published, so that no thread sees it half
    // initialised; of several threads racing here, the first to publish wins.
    auto* fresh = new (std::nothrow) CXeltGlobals;
    if (!fresh) return nullptr;
    fresh->Init();
    // On failure the exchange writes the winner's pointer into current, and the acquire order
    // makes that object's filled members visible here.
    if (g_xeltGlobals.compare_exchange_strong(current, fresh, std::memory_order_acq_rel,
                                              std::memory_order_acquire))
        return fresh;
    delete fresh;
    return current;
}

void CXeltGlobals::Init() {
    if (m_initDone) return;
    m_initDone = true;
    const std::u16string fonts = os::FontsFolder();
    // A fonts path of 520 units or more is dropped, leaving the member empty rather than holding a
    // cut path.
    if (fonts.size() < kSettingsWidePathCapacity) m_fontDirectory = fonts;
    const std::u16string library = GetLibraryPath();
    if (!library.empty()) {
        xelt_wchar folder[kSettingsWidePathCapacity] = {};
        if (xelt_Path_GetDirectoryName(library.c_str(), kSettingsWidePathCapacity, folder))
            m_supportDirectory = folder;
    }
}

std::u16string CXeltGlobals::GetTesseractDataDirectory() {
    if (m_tesseractDataDirectory.empty()) {
        xelt_wchar path[kSettingsPathCapacity] = {};
        // One unit less than the zeroed buffer is offered, so its last unit stays 0 as a
        // terminator.
        if (xelt_Path_GetExecutablePath(path, kSettingsPathCapacity - 1)) {
            g_tracer.TraceF(
                kTraceLevel,
                u"CXeltGlobals::GetTesseractDataDirectory(). GetExecutablePath() = '%s'.", path);
            xelt_wchar folder[kSettingsPathCapacity] = {};
            if (xelt_Path_GetDirectoryName(path, kSettingsPathCapacity - 1, folder)) {
                const std::u16string inherited = folder;
                Remember(m_inheritedTesseractDataDirectory, inherited);
                g_tracer.TraceF(kTraceLevel,
                                u"CXeltGlobals::GetTesseractDataDirectory(). "
                                u"m_inheritedTesseractDataDirectory = '%s'.",
                                inherited.c_str());
                // The local copy is returned because another thread may be writing the member
                // under the lock, which this read would not hold.
                return inherited;
            }
        }
    }
    const std::u16string set = m_tesseractDataDirectory;
    if (!set.empty())
        g_tracer.TraceF(
            kTraceLevel,
            u"CXeltGlobals::GetTesseractDataDirectory(). m_tesseractDataDirectory = '%s'.",
            set.c_str());
    else
        g_tracer.Trace(
            kTraceLevel,
            u"CXeltGlobals::GetTesseractDataDirectory(). m_tesseractDataDirectory is empty.");
    return set;
}

void CXeltGlobals::SetTesseractDataDirectory(const std::u16string& dir) {
    g_tracer.TraceF(kTraceLevel,
                    u"CXeltGlobals::SetTesseractDataDirectory(). tesseractDataDirectory = '%s'.",
                    dir.c_str());
    m_tesseractDataDirectory = dir;
    // The setting names the folder that holds "tessdata", not "tessdata" itself.
    xelt_wchar name[kSettingsPathCapacity] = {};
    // The comparison is exact, case included. When either path call fails, dir stays stored as
    // given.
    if (xelt_Path_GetFileName(dir.c_str(), kSettingsPathCapacity - 1, name) &&
        std::u16string_view(name) == u"tessdata") {
        xelt_wchar parent[kSettingsPathCapacity] = {};
        if (xelt_Path_GetDirectoryName(dir.c_str(), kSettingsPathCapacity - 1, parent))
            m_tesseractDataDirectory = parent;
    }
    if (!m_tesseractDataDirectory.empty())
        g_tracer.TraceF(
            kTraceLevel,
            u"CXeltGlobals::SetTesseractDataDirectory(). m_tesseractDataDirectory = '%s'.",
            m_tesseractDataDirectory.c_str());
    else
        g_tracer.Trace(
            kTraceLevel,
            u"CXeltGlobals::SetTesseractDataDirectory(). m_tesseractDataDirectory is empty.");
}

// Each step reads and writes the same buffer, so the path functions called here must allow their
// input and output to overlap. A null tail stops at the Resources folder; "CMap" adds one more
// level.
std::u16string CXeltGlobals::ResourcesDefault(const char16_t* tail) const {
    xelt_wchar buffer[kSettingsPathCapacity];
    if (!Load(m_supportDirectory, buffer)) return {};
    // An empty support folder leaves "Resources" to be made full against the working folder.
    if (!xelt_Path_Combine(buffer, u"Resources", kSettingsPathCapacity, buffer) ||
        !xelt_Path_GetFullPath(buffer, kSettingsPathCapacity, buffer))
        return {};
    if (tail && !xelt_Path_Combine(buffer, tail, kSettingsPathCapacity, buffer)) return {};
    return buffer;
}

void CXeltGlobals::Remember(std::u16string& member, const std::u16string& value) {
    // The lock only orders writers of the computed defaults; the members set by the host are read
    // and written without it.
    std::lock_guard<std::mutex> lock(m_defaultsLock);
    member = value;
}

std::u16string CXeltGlobals::GetColorProfileDirectory() {
    if (!m_colorProfileDirectory.empty()) return m_colorProfileDirectory;
    const std::u16string computed = ResourcesDefault(nullptr);
    // The member returned here is empty, and the default remembered from an earlier call is left
    // as it was.
    if (computed.empty()) return m_colorProfileDirectory;
    Remember(m_defaultColorProfileDirectory, computed);
    return computed;
}

std::u16string CXeltGlobals::GetCMapDirectory() {
    if (!m_cmapDirectory.empty()) return m_cmapDirectory;
    // Built from the support folder, so setting a colour-profile folder does not move the CMap
    // default.
    const std::u16string computed = ResourcesDefault(u"CMap");
    if (computed.empty()) return m_cmapDirectory;
    Remember(m_defaultCMapDirectory, computed);
    return computed;
}

std::u16string RemoveTrailingBackslash(std::u16string text) {
    if (!text.empty() && text.back() == u'\\') text.pop_back();
    return text;
}

#ifdef XELT_TESTING
// Pointers obtained earlier from GetInstance dangle after this call.
void ResetXeltGlobalsForTesting() { delete g_xeltGlobals.exchange(nullptr); }
#endif
