// The process-wide tracer over the shared settings block.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "xelt/tracer.h"

// Writes time-stamped lines by the shared block's level and output mode.
// Every message of the library goes through g_tracer; without a block every
// message is dropped.
class CSharedMemoryTracer {
  public:
    // Opens this process's block, or creates it and fills it from the user's
    // settings when no module has made it yet. True when a block is mapped.
    bool Open(unsigned int processId);
    void Close();
    // No block => false; level 6 passes only 6 and 1; otherwise level <= the block's.
    // Inline, so that a refused message costs one read of the block.
    bool IsEnabled(int level) const {
        const STracerMemBlock* block = m_block.load(std::memory_order_acquire);
        if (!block) return false;
        // Other modules and processes change the block at any time.
        const int configured = static_cast<int>(
            std::atomic_ref<const std::uint32_t>(block->m_level).load(std::memory_order_relaxed));
        if (configured == 6) return level == 6 || level == 1;
        return level <= configured;
    }
    // Writes one finished line by the block's output mode, read afresh.
    void Write(const char16_t* line, int level);
    // Time stamp, a tab and text.
    void Trace(int level, const char16_t* text) {
        if (text && IsEnabled(level)) WriteTrace(level, text);
    }
    // As Trace, over a printf-style format ("%s" and "%ls" take 16-bit text,
    // "%ld" a 32-bit number), cut at 8191 units. The arguments are not looked
    // at when the message is refused.
    template <typename... Args>
    void TraceF(int level, const char16_t* format, Args... args) {
        if (format && IsEnabled(level)) WriteTraceF(level, format, args...);
    }

    // Atomic, as threads of the host may still trace while the process exits:
    // Close clears it before the block goes.
    std::atomic<STracerMemBlock*> m_block = nullptr;
    int m_mapping = -1;  // the block's descriptor; -1 also for the private block

  private:
    void WriteTrace(int level, const char16_t* text);
    void WriteTraceF(int level, const char16_t* format, ...);
};

extern CSharedMemoryTracer g_tracer;

// "[2026-03-07T09:05:02:041]: " in local time.
std::u16string FormatTraceTimeStamp();
// Fills a new block's settings from the user's registry key "Software\TorvidDocuments\".
void ReadTracerSettings(STracerMemBlock& block);
// The value "<exe>_Log_Level" as 4 bytes; false when the key or the value cannot be read.
bool ReadTracerLevel(int& level);
// The host executable's file name without folder and extension.
std::u16string GetExecutableBaseName();
// The block's log path, which other modules may be writing, read once unit by
// unit into path (261 units, terminated).
void ReadLogPathOnce(const STracerMemBlock& block, char16_t (&path)[261]);
// Reads the path again until two reads in a row agree, so it is one that some
// writer set; false when it did not settle within a few reads.
bool SettleLogPath(const STracerMemBlock& block, char16_t (&path)[261]);
