/* The flat interface's language functions: language tags and ids. */
#ifndef XELT_LANGUAGE_H
#define XELT_LANGUAGE_H

#include <stddef.h>

#include "xelt/api.h"
#include "xelt/xchar.h"

XELT_EXTERN_C_BEGIN

XELT_EXTERN_C_END

#endif
