/* The flat interface's module loading. */
#ifndef XELT_MODULES_H
#define XELT_MODULES_H

#include <stddef.h>

#include "xelt/api.h"
#include "xelt/xchar.h"

XELT_EXTERN_C_BEGIN

XELT_EXTERN_C_END

#endif
