/* The flat interface's dates, numbers and month names, and the user's separators. */
#ifndef XELT_DATES_H
#define XELT_DATES_H

#include <stddef.h>

#include "xelt/api.h"
#include "xelt/xchar.h"

XELT_EXTERN_C_BEGIN

XELT_EXTERN_C_END

#endif
