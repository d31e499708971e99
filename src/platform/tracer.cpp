// The tracer: the shared settings block, the level filter and the three outputs.
#include "platform/tracer.h"

#include <atomic>
#include <cstdarg>
#include <cstring>

#include "os/format.h"
#include "os/fs.h"
#include "os/process.h"
#include "os/registry.h"
#include "os/shm.h"
#include "os/time.h"
#include "os/ui.h"
#include "os/utf8.h"
#include "platform/load_order.h"

constinit CSharedMemoryTracer g_tracer;

namespace {

constexpr std::size_t kPathCapacity = 260;
constexpr std::size_t kTraceCapacity = 8192;          // units of a formatted message, with its 0
constexpr std::size_t kLineBytes = 8191;              // UTF-8 bytes of a line in the log file
constexpr std::uint32_t kLogSizeLimit = 3u * 1024 * 1024;
constexpr char16_t kSettingsKey[] = u"Software\\TorvidDocuments\\";
constexpr char16_t kFolderName[] = u"TorvidDocuments";

std::uint32_t LoadField(const std::uint32_t& field) {
    // Other modules and processes change the block at any time.
    return std::atomic_ref<const std::uint32_t>(field).load(std::memory_order_relaxed);
}

// wcscpy_s-like: copies when text and its terminator fit, else leaves the field empty.
template <std::size_t N>
void CopyField(char16_t (&field)[N], std::u16string_view text) {
    std::memset(field, 0, sizeof field);
    if (text.size() < N) text.copy(field, text.size());
}

// The line as UTF-8, as the system converts it (an unpaired surrogate becomes
// U+FFFD), cut at a character boundary within kLineBytes, preceded by a line
// break and with every LF stored as CR LF.
std::string LogFileBytes(std::u16string_view line) {
    std::string utf8;
    utf8.reserve(line.size() + 8);
    for (std::size_t i = 0; i < line.size();) {
        char32_t c = os::utf::NextCodePoint(line, i);
        if (os::utf::IsSurrogate(c)) c = 0xFFFD;
        std::size_t before = utf8.size();
        os::utf::AppendUtf8(c, utf8);
        if (utf8.size() > kLineBytes) {
            utf8.resize(before);
            break;
        }
    }
    std::string out = "\r\n";
    out.reserve(utf8.size() + 16);
    for (char b : utf8) {
        if (b == '\n') out += '\r';
        out += b;
    }
    return out;
}

std::u16string ShmName(unsigned int processId) {
    char16_t name[kPathCapacity] = {};
    os::FormatW(name, kPathCapacity, u"TorvidTracerSharedMemory%u", processId);
    return name;
}

std::u16string LogValueName() { return GetExecutableBaseName() + u"_Log"; }

// Opens g_tracer at load and closes it at unload.
struct TracerLifetime {
    TracerLifetime() {
#ifdef XELT_TESTING
        os::testing::RecordLoadStep('e');
#endif
        g_tracer.Open(os::ProcessId());
    }
    ~TracerLifetime() {
        g_tracer.Close();
#ifdef XELT_TESTING
        os::testing::RecordLoadStep('E');
#endif
    }
};
XELT_LOAD_STEP(kLoadStepTracer) TracerLifetime g_tracerLifetime;

}  // namespace

std::u16string GetExecutableBaseName() {
    std::u16string path = os::ExecutablePath();
    if (path.size() >= kPathCapacity) path.resize(kPathCapacity - 1);
    std::size_t start = path.find_last_of(u"\\/:");
    std::u16string name = start == std::u16string::npos ? path : path.substr(start + 1);
    // An extension is the last "." not followed by a blank or a separator.
    std::size_t dot = std::u16string::npos;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == u'.')
            dot = i;
        else if (name[i] == u' ' || name[i] == u'\\')
            dot = std::u16string::npos;
    }
    if (dot != std::u16string::npos) name.resize(dot);
    return name;
}

std::u16string FormatTraceTimeStamp() {
    const os::LocalTime t = os::LocalTimeNow();
    char16_t buf[kPathCapacity] = {};
    os::FormatW(buf, kPathCapacity, u"[%04d-%02d-%02dT%02d:%02d:%02d:%03d]: ", t.year, t.month,
                t.day, t.hour, t.minute, t.second, t.millisecond);
    return buf;
}

bool ReadTracerLevel(int& level) {
    auto key = os::RegistryKey::OpenCurrentUser(kSettingsKey);
    if (!key) return false;
    std::int32_t value = 0;
    if (!key->QueryValue(LogValueName() + u"_Level", &value, sizeof value)) return false;
    level = value;
    return true;
}

void ReadTracerSettings(STracerMemBlock& block) {
    const std::u16string exe = GetExecutableBaseName();
    char16_t logPath[kPathCapacity] = {};
    if (auto key = os::RegistryKey::OpenCurrentUser(kSettingsKey))
        key->QueryValue(exe + u"_Log", logPath, sizeof logPath - sizeof logPath[0]);
    if (logPath[0] != 0) {
        block.m_level = 4;
        int level = 4;
        if (ReadTracerLevel(level)) block.m_level = static_cast<std::uint32_t>(level);
        block.m_outputMode = TracerOutputFile;
        block.m_noEventLog = 1;
        CopyField(block.m_logFile, logPath);
        os::EmptyFileIfLarger(logPath, kLogSizeLimit);
    }
    CopyField(block.m_folderName, kFolderName);
    CopyField(block.m_executableName, exe);
    block.m_dumpFlag = 0;
    if (auto key = os::RegistryKey::OpenCurrentUser(kSettingsKey)) {
        std::uint32_t flag = 0;
        if (key->QueryValue(u"DumpFlag", &flag, sizeof flag)) block.m_dumpFlag = flag;
    }
}

bool CSharedMemoryTracer::Open(unsigned int processId) {
    Close();
    int fd = -1;
    void* view = nullptr;
    const os::SharedOpen kind = os::OpenShared(ShmName(processId), sizeof(STracerMemBlock), fd, view);
    if (kind == os::SharedOpen::kFailed) return false;
    m_mapping = fd;
    m_block = static_cast<STracerMemBlock*>(view);
    if (kind == os::SharedOpen::kNew) {
        if (m_block) {
            // Prepared locally and copied whole, so other openers never see half a block.
            STracerMemBlock fresh{};
            fresh.m_noEventLog = 1;
            ReadTracerSettings(fresh);
            std::memcpy(m_block, &fresh, sizeof fresh);
        }
        os::PublishShared(fd);
    }
    return m_block != nullptr;
}

void CSharedMemoryTracer::Close() {
    if (m_mapping < 0) return;
    os::CloseShared(ShmName(os::ProcessId()), m_mapping, m_block, sizeof(STracerMemBlock));
    m_block = nullptr;
    m_mapping = -1;
}

bool CSharedMemoryTracer::IsEnabled(int level) const {
    const STracerMemBlock* block = m_block;
    if (!block) return false;
    const int configured = static_cast<int>(LoadField(block->m_level));
    if (configured == 6) return level == 6 || level == 1;
    return level <= configured;
}

void CSharedMemoryTracer::Write(const char16_t* line, int level) {
    STracerMemBlock* block = m_block;
    if (!block || !line || !IsEnabled(level)) return;
    switch (LoadField(block->m_outputMode)) {
        case TracerOutputDebugger:
            os::DebugOutput("\n");
            os::DebugOutput(os::utf::ToSystemUtf8(line));
            break;
        case TracerOutputFile: {
            constexpr std::size_t kLogFileUnits = sizeof block->m_logFile / sizeof(char16_t);
            char16_t path[kLogFileUnits];
            std::memcpy(path, block->m_logFile, sizeof path);
            path[kLogFileUnits - 1] = 0;
            if (path[0] != 0) os::AppendToFile(path, LogFileBytes(line));
            break;
        }
        case TracerOutputConsole:
            os::WriteConsole(os::utf::ToSystemUtf8(line) + "\n");
            break;
        default:
            break;
    }
}

void CSharedMemoryTracer::Trace(int level, const char16_t* text) {
    if (!text || !IsEnabled(level)) return;
    const std::u16string line = FormatTraceTimeStamp() + u"\t" + text;
    Write(line.c_str(), level);
}

void CSharedMemoryTracer::TraceF(int level, const char16_t* format, ...) {
    if (!format || !IsEnabled(level)) return;
    char16_t text[kTraceCapacity];
    va_list args;
    va_start(args, format);
    os::FormatW(text, kTraceCapacity, format, args);
    va_end(args);
    const std::u16string line = FormatTraceTimeStamp() + u"\t" + text;
    Write(line.c_str(), level);
}

extern "C" XELT_API STracerMemBlock* xelt_GetTracerMemBlock(void) { return g_tracer.m_block; }
