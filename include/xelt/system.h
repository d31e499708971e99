/* The flat interface's process and machine queries: processes, threads, ticks, cores, workers, memory and the options word. */
#ifndef XELT_SYSTEM_H
#define XELT_SYSTEM_H

#include <stddef.h>

#include "xelt/api.h"
#include "xelt/xchar.h"

XELT_EXTERN_C_BEGIN

XELT_EXTERN_C_END

#endif
