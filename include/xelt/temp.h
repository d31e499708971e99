/* The flat interface's temporary folders, the temporary-file hook and the folder prefix. */
#ifndef XELT_TEMP_H
#define XELT_TEMP_H

#include <stddef.h>

#include "xelt/api.h"
#include "xelt/xchar.h"

XELT_EXTERN_C_BEGIN

XELT_EXTERN_C_END

#endif
