/* The flat interface's web call. */
#ifndef XELT_WEB_H
#define XELT_WEB_H

#include <stddef.h>

#include "xelt/api.h"
#include "xelt/xchar.h"

XELT_EXTERN_C_BEGIN

XELT_EXTERN_C_END

#endif
