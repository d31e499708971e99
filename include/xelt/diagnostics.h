/* The flat interface's alert and assertion boxes and the current conversion path. */
#ifndef XELT_DIAGNOSTICS_H
#define XELT_DIAGNOSTICS_H

#include <stddef.h>

#include "xelt/api.h"
#include "xelt/xchar.h"

XELT_EXTERN_C_BEGIN

XELT_EXTERN_C_END

#endif
