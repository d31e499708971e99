/* The flat interface's folder settings: the framework's folders and files, and scanned-page detection. */
#ifndef XELT_SETTINGS_H
#define XELT_SETTINGS_H

#include <stddef.h>

#include "xelt/api.h"
#include "xelt/xchar.h"

XELT_EXTERN_C_BEGIN

XELT_EXTERN_C_END

#endif
