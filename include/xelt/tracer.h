/* The tracer's shared settings block, as every module of a process sees it. */
#ifndef XELT_TRACER_H
#define XELT_TRACER_H

#include <stdint.h>

#include "xelt/api.h"
#include "xelt/xchar.h"

/*
 * One block per process, in named shared memory "/TorvidTracerSharedMemory<pid>"
 * (decimal process id), 3672 bytes, little-endian, naturally aligned.
 *
 * Sharing protocol for every module that opens the name:
 *  1. shm_open(O_RDWR); on ENOENT shm_open(O_RDWR|O_CREAT|O_EXCL, 0600); on
 *     EEXIST open again.
 *  2. fstat the descriptor: use the object only when it belongs to the
 *     effective user and has no group or other write bit (a symbolic link,
 *     a folder or a socket under the name fails to open and is refused
 *     alike). Otherwise leave it as it is (no mapping,
 *     no ftruncate, no unlink): the library then traces with a private block
 *     of the same layout, which xelt_GetTracerMemBlock returns.
 *  3. flock(LOCK_EX|LOCK_NB). When it succeeds nobody else holds the block (it
 *     is new, or was left by a process that died): ftruncate to 3672, map,
 *     write a complete block, then downgrade to LOCK_SH. When it fails, wait
 *     in flock(LOCK_SH) and use the block as it is, provided it is 3672 bytes.
 *  4. After either lock, check that the name still names the object held
 *     (same st_dev and st_ino); when it does not, a closer removed it in the
 *     meantime: close and start again at 1.
 *  5. mmap(3672, PROT_READ|PROT_WRITE, MAP_SHARED) and keep LOCK_SH while the
 *     block is held.
 *  6. On close, when flock(LOCK_EX|LOCK_NB) succeeds, shm_unlink the name;
 *     then close. The library does not munmap its view: it replaces it with a
 *     read-only page of zeros, so a thread still reading the address sees an
 *     empty block (level 0: every message dropped) instead of faulting.
 *
 * At load, once its block is open, the library removes the objects
 * "/TorvidTracerSharedMemory<pid>" of its own user whose process no longer
 * runs and that no one holds (flock(LOCK_EX|LOCK_NB) succeeds on them).
 *
 * The log path may be changed at any time; the library takes it only when
 * two reads agree, so write it as a whole and not too often.
 *
 * Any module may read and change the fields at any time; the library reads
 * them afresh for each message.
 */

/* Where tracer lines go (m_outputMode). Any other value writes nothing. */
enum TracerOutputMode {
    TracerOutputNone = 0,
    TracerOutputDebugger = 1,
    TracerOutputFile = 2,
    TracerOutputConsole = 3
};

typedef struct STracerMemBlock {
    uint32_t m_level;          /* messages up to this level pass (6: only 6 and 1) */
    uint32_t m_outputMode;     /* a TracerOutputMode */
    uint32_t m_noEventLog;     /* 1: no event-log output for modules that offer one */
    xelt_wchar m_logFile[261]; /* log file path for TracerOutputFile */
    xelt_wchar m_executableName[260];
    xelt_wchar m_folderName[260]; /* "TorvidDocuments" */
    xelt_wchar m_reserved1[261];
    xelt_wchar m_reserved2[261];
    xelt_wchar m_reserved3[260];
    uint32_t m_dumpFlag; /* "DumpFlag" from the user's settings, for other modules */
    xelt_wchar m_reserved4[261];
    uint32_t m_reserved5;
} STracerMemBlock;

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(STracerMemBlock) == 3672, "tracer block size");
static_assert(offsetof(STracerMemBlock, m_level) == 0);
static_assert(offsetof(STracerMemBlock, m_outputMode) == 4);
static_assert(offsetof(STracerMemBlock, m_noEventLog) == 8);
static_assert(offsetof(STracerMemBlock, m_logFile) == 12);
static_assert(offsetof(STracerMemBlock, m_executableName) == 534);
static_assert(offsetof(STracerMemBlock, m_folderName) == 1054);
static_assert(offsetof(STracerMemBlock, m_reserved1) == 1574);
static_assert(offsetof(STracerMemBlock, m_reserved2) == 2096);
static_assert(offsetof(STracerMemBlock, m_reserved3) == 2618);
static_assert(offsetof(STracerMemBlock, m_dumpFlag) == 3140);
static_assert(offsetof(STracerMemBlock, m_reserved4) == 3144);
static_assert(offsetof(STracerMemBlock, m_reserved5) == 3668);
#else
_Static_assert(sizeof(STracerMemBlock) == 3672, "tracer block size");
#endif

XELT_EXTERN_C_BEGIN

/* The address of this process's tracer block, or null when the tracer has
 * none. Callers may read and write it but must not unmap it. */
XELT_API STracerMemBlock* xelt_GetTracerMemBlock(void);

XELT_EXTERN_C_END

#endif
