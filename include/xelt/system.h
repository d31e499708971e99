/* The flat interface's process and machine queries: processes, threads, ticks, cores, workers,
 * memory and the options word. */
#ifndef XELT_SYSTEM_H
#define XELT_SYSTEM_H

#include <stddef.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "xelt/api.h"
#include "xelt/xchar.h"

XELT_EXTERN_C_BEGIN

/* ---- Processes and threads ---- */

/* The current process id. */
XELT_API int xelt_Process_GetProcessId(void);
/* Whether the process runs: the own id => true; a process that ended (a
 * zombie included) => false; another user's process => true; 0 => false. */
XELT_API bool xelt_Process_IsProcessExists(unsigned int processId);
/* The loaded modules by ascending base address, one line each:
 * u"00007F1234560000\t\tlibc.so.6\n"; null when there are none or more than
 * 1012, or memory runs out. The caller frees the text with delete[]. */
XELT_API xelt_wchar* xelt_Process_DumpModulesBaseAddress(void);
/* The calling thread's id. */
XELT_API unsigned int xelt_GetCurrentThreadId(void);

/* ---- Clocks ---- */

/* Milliseconds since the system started, wrapping at 2^32. */
XELT_API unsigned int xelt_GetTickCount(void);
/* The high-resolution counter now; with a start (a counter value of an
 * earlier call) also the milliseconds since it in *elapsed (when not null).
 *   long long t0 = xelt_GetHiResTickCount(NULL, NULL); ...;
 *   double ms; xelt_GetHiResTickCount(&t0, &ms); => ms since t0 */
XELT_API long long xelt_GetHiResTickCount(long long* start, double* elapsed);

/* ---- Cores, workers and the options word ----
 * The configuration file "configuration.txt" beside the host executable
 * (else /etc/TorvidDocuments/configuration.txt) is read by the first of these
 * queries that needs it: "Cores", "MBMax" and "VantoOptions". */

/* The set core count, else the system's, which the file's "Cores" may
 * replace when this query loads it. */
XELT_API unsigned int xelt_GetNumberOfCPUCores(void);
/* Sets the core count; 0 makes the next query ask the system again. */
XELT_API void xelt_SetNumberOfCPUCores(unsigned int cores);
/* Worker threads for the core count n: 0 => 1; 1-3 => n; 4-7 => n - 1; 8 and more => n - 2. */
XELT_API unsigned int xelt_GetNumberOfWorkers(void);
/* The options word of the file's "VantoOptions"; 0 without one. */
XELT_API unsigned int xelt_GetVantoOptions(void);

/* ---- Memory, in MiB; 0.0 when the figure cannot be had ---- */

XELT_API double xelt_Memory_PeakWorkingSet(void);
XELT_API double xelt_Memory_WorkingSet(void);
/* The set figure (or the file's "MBMax"), else the system's available memory. */
XELT_API double xelt_Memory_PhysicalAvailable(void);
/* Sets the available-memory figure; 0 returns to the system's. */
XELT_API void xelt_Memory_SetPhysicalAvailable(unsigned int megabytes);

/* Stores 0 (when value is not null) and returns 0: a 64-bit process. */
XELT_API int xelt_IsOSx64RunningLargeAddressAware32BitProcess(unsigned long long* value);

XELT_EXTERN_C_END

#endif
