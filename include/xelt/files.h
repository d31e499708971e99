/* The flat interface's file and folder family, and the folder walk. */
#ifndef XELT_FILES_H
#define XELT_FILES_H

#include <stddef.h>

#include "xelt/api.h"
#include "xelt/xchar.h"

XELT_EXTERN_C_BEGIN

XELT_EXTERN_C_END

#endif
