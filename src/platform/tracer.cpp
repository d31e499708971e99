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

// Turns trace messages into stamped lines and sends each to the debugger, a log file or the
// console, as a settings block shared by process id directs. A load-time object opens the block,
// and whichever opener finds it new fills it from the registry. A message passes the level check,
// is stamped, then reaches Write, which checks the level again and reads the mode from the block,
// so changed settings apply from the next line. Until Open succeeds and after Close, the block
// pointer is null and messages are dropped.
constinit CSharedMemoryTracer g_tracer;

namespace {

constexpr std::size_t kPathCapacity = 260;
constexpr std::size_t kTraceCapacity = 8192;  // units of a formatted message, with its 0
constexpr std::size_t kLineBytes = 8191;      // UTF-8 bytes of a line in the log file
constexpr std::uint32_t kLogSizeLimit = 3u * 1024 * 1024;
constexpr char16_t kSettingsKey[] = u"Software\\TorvidDocuments\\";
constexpr char16_t kFolderName[] = u"TorvidDocuments";

// Loads the field as one whole value, because others may change the block meanwhile. Relaxed order
// suffices for a single field but promises nothing about its neighbours.
std::uint32_t LoadField(const std::uint32_t& field) {
    return std::atomic_ref<const std::uint32_t>(field).load(std::memory_order_relaxed);
}

// wcscpy_s-like: copies when text and its terminator fit, else leaves the field empty.
template <std::size_t N>
void CopyField(char16_t (&field)[N], std::u16string_view text) {
    // Zeroing the whole field first supplies the terminator: a text of N - 1 units leaves the last
    // 0 standing, and one of N units leaves the field empty.
    std::memset(field, 0, sizeof field);
    if (text.size() < N) text.copy(field, text.size());
}

// The bytes stored for one line: a line break, then the line as UTF-8 as the
// system converts it (an unpaired surrogate becomes U+FFFD), cut at a
// character boundary within kLineBytes, with every LF stored as CR LF.
// out holds kLogRecordBytes.
constexpr std::size_t kLogRecordBytes = 2 + 2 * kLineBytes;
// The leading break and the CRs added before LFs are not counted against kLineBytes, hence the
// doubled record size: 2 + 2 * 8191 = 16384 bytes for a line of nothing but LFs. Returns the count
// written; no terminator is added.
std::size_t LogFileBytes(std::u16string_view line, char* out) {
    char* p = out;
    *p++ = '\r';
    *p++ = '\n';
    std::size_t used = 0;
    for (std::size_t i = 0; i < line.size();) {
        const char16_t u = line[i];
        if (u < 0x80) {
            if (++used > kLineBytes) break;
            if (u == u'\n') *p++ = '\r';
            *p++ = static_cast<char>(u);
            ++i;
            continue;
        }
        // Moves i past the whole character, one unit or a surrogate pair, so this branch needs no
        // increment of its own.
        char32_t c = os::utf::NextCodePoint(line, i);
        if (os::utf::IsSurrogate(c)) c = 0xFFFD;
        const std::size_t len = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        // The full length is counted before a byte is stored, so a character is kept whole or left
        // out: with 8190 bytes used, a three-byte one would make 8193 and ends the line.
        if ((used += len) > kLineBytes) break;
        if (len == 2) {
            *p++ = static_cast<char>(0xC0 | (c >> 6));
        } else if (len == 3) {
            *p++ = static_cast<char>(0xE0 | (c >> 12));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        } else {
            *p++ = static_cast<char>(0xF0 | (c >> 18));
            *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return static_cast<std::size_t>(p - out);
}

// Writes value as exactly digits decimal digits.
char16_t* PutDigits(char16_t* p, int value, int digits) {
    // Fills from the right, so short values get leading zeros: 41 in 3 digits gives "041". Digits
    // beyond the width are lost and a negative value gives no digits, so callers must pass values
    // that fit.
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        p[i] = static_cast<char16_t>(u'0' + value % 10);
    return p + digits;
}

// The process id in the name lets modules of one process meet at the same block: process 1234 uses
// "TorvidTracerSharedMemory1234".
std::u16string ShmName(unsigned int processId) {
    char16_t name[kPathCapacity] = {};
    os::FormatW(name, kPathCapacity, u"TorvidTracerSharedMemory%u", processId);
    return name;
}

// For a host named tool.exe this is "tool_Log", which holds the log path; ReadTracerLevel appends
// "_Level" to it.
std::u16string LogValueName() { return GetExecutableBaseName() + u"_Log"; }

// Opens g_tracer at load and closes it at unload.
struct TracerLifetime {
    TracerLifetime() {
#ifdef XELT_TESTING
        os::testing::RecordLoadStep('e');
#endif
        // The result is not needed: after a failure the block pointer stays null and messages are
        // refused.
        g_tracer.Open(os::ProcessId());
    }
    ~TracerLifetime() {
        g_tracer.Close();
#ifdef XELT_TESTING
        os::testing::RecordLoadStep('E');
#endif
    }
};
// Constructing this object is what opens the tracer. g_tracer itself is constant-initialised, so
// code running earlier finds a null block, not an unconstructed object.
XELT_LOAD_STEP(kLoadStepTracer) TracerLifetime g_tracerLifetime;

}  // namespace

std::u16string GetExecutableBaseName() {
    std::u16string path = os::ExecutablePath();
    if (path.size() >= kPathCapacity) path.resize(kPathCapacity - 1);
    std::size_t start = path.find_last_of(u"\\/:");
    std::u16string name = start == std::u16string::npos ? path : path.substr(start + 1);
    // An extension is the last "." not followed by a blank or a separator.
    std::size_t dot = std::u16string::npos;
    // A blank after a dot cancels it, so "my.app v2" keeps its full name, while "tool.v2.exe"
    // loses only ".exe".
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
    // "[%04d-%02d-%02dT%02d:%02d:%02d:%03d]: ", written directly: every line is stamped.
    const os::LocalTime t = os::LocalTimeNow();
    // PutDigits cannot show a sign or a fifth digit, so such years take the slower general
    // formatter.
    if (t.year < 0 || t.year > 9999) {
        char16_t buf[kPathCapacity] = {};
        os::FormatW(buf, kPathCapacity, u"[%04d-%02d-%02dT%02d:%02d:%02d:%03d]: ", t.year, t.month,
                    t.day, t.hour, t.minute, t.second, t.millisecond);
        return buf;
    }
    // The stamp fills all 27 units, leaving no room for a terminator; the string is therefore
    // built from an explicit length.
    char16_t buf[27];
    char16_t* p = buf;
    *p++ = u'[';
    p = PutDigits(p, t.year, 4);
    *p++ = u'-';
    p = PutDigits(p, t.month, 2);
    *p++ = u'-';
    p = PutDigits(p, t.day, 2);
    *p++ = u'T';
    p = PutDigits(p, t.hour, 2);
    *p++ = u':';
    p = PutDigits(p, t.minute, 2);
    *p++ = u':';
    p = PutDigits(p, t.second, 2);
    *p++ = u':';
    p = PutDigits(p, t.millisecond, 3);
    *p++ = u']';
    *p++ = u':';
    *p++ = u' ';
    return std::u16string(buf, static_cast<std::size_t>(p - buf));
}

// level is written only on success, so a caller can preset its default.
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
        key->QueryValue(exe + u"_Log", logPath, sizeof logPath);  // 259 units and the 0
    // Without a log path the level, output mode and event-log flag keep what the caller put in the
    // block.
    if (logPath[0] != 0) {
        block.m_level = 4;
        int level = 4;
        // A negative level survives the unsigned field, because IsEnabled casts it back to int
        // before comparing.
        if (ReadTracerLevel(level)) block.m_level = static_cast<std::uint32_t>(level);
        block.m_outputMode = TracerOutputFile;
        block.m_noEventLog = 1;
        CopyField(block.m_logFile, logPath);
        // The size is checked only while settings are read for a new block, so the file can
        // outgrow 3 MiB during a run.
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
    // Lets Open be called again without losing the earlier mapping.
    Close();
    int fd = -1;
    void* view = nullptr;
    const os::SharedOpen kind =
        os::OpenShared(ShmName(processId), sizeof(STracerMemBlock), fd, view);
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
        // Must follow the copy, since publishing first would offer other openers an unfilled
        // block.
        os::PublishShared(fd);
    }
    return m_block != nullptr;
}

void CSharedMemoryTracer::Close() {
    // Makes Close harmless on a tracer that holds no mapping, as when Open calls it the first
    // time.
    if (m_mapping < 0) return;
    os::CloseShared(ShmName(os::ProcessId()), m_mapping, m_block, sizeof(STracerMemBlock));
    m_block = nullptr;
    m_mapping = -1;
}

void CSharedMemoryTracer::Write(const char16_t* line, int level) {
    STracerMemBlock* block = m_block;
    // Checked here too because Write is public and can be called without going through Trace.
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
            // Forces an end to the path whatever the block holds, so reading it cannot run past
            // the array.
            path[kLogFileUnits - 1] = 0;
            if (path[0] != 0) {
                char bytes[kLogRecordBytes];
                os::AppendToFile(path, std::string_view(bytes, LogFileBytes(line, bytes)));
            }
            break;
        }
        case TracerOutputConsole:
            os::WriteConsole(os::utf::ToSystemUtf8(line) + "\n");
            break;
        default:
            break;
    }
}

void CSharedMemoryTracer::WriteTrace(int level, const char16_t* text) {
    std::u16string line = FormatTraceTimeStamp();
    line += u'\t';
    line += text;
    Write(line.c_str(), level);
}

void CSharedMemoryTracer::WriteTraceF(int level, const char16_t* format, ...) {
    // The 8191-unit cut applies to the message alone. In the log file the 27-unit stamp and the
    // tab also count towards 8191 bytes, leaving 8163 for an ASCII message.
    char16_t text[kTraceCapacity];
    va_list args;
    va_start(args, format);
    os::FormatW(text, kTraceCapacity, format, args);
    va_end(args);
    std::u16string line = FormatTraceTimeStamp();
    line += u'\t';
    line += text;
    Write(line.c_str(), level);
}

// Hands out the live block, not a copy, so a caller's changes act on the next message. Null while
// no block is mapped.
extern "C" XELT_API STracerMemBlock* xelt_GetTracerMemBlock(void) { return g_tracer.m_block; }
