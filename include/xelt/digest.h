/* The flat interface's MD5 digests. */
#ifndef XELT_DIGEST_H
#define XELT_DIGEST_H

#include <stddef.h>

#include "xelt/api.h"
#include "xelt/xchar.h"

XELT_EXTERN_C_BEGIN

XELT_EXTERN_C_END

#endif
