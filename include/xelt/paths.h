/* The flat interface's path family: the Windows path grammar over UTF-16 text, the executable's path and the current folder. */
#ifndef XELT_PATHS_H
#define XELT_PATHS_H

#include <stddef.h>

#include "xelt/api.h"
#include "xelt/xchar.h"

XELT_EXTERN_C_BEGIN

XELT_EXTERN_C_END

#endif
