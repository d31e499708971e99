/* The flat interface's MD5 digests. */
#ifndef XELT_DIGEST_H
#define XELT_DIGEST_H

#include <stddef.h>

#include "xelt/api.h"
#include "xelt/xchar.h"

XELT_EXTERN_C_BEGIN

/* The MD5 digest (RFC 1321) of the bytes of text before its first 0 byte,
 * taken as they are (no code-page conversion), into digest[0..15].
 * A null text or digest writes nothing. */
XELT_API void xelt_DoMD5(const char* text, unsigned char digest[16]);
/* The same digest as 32 lower-case hexadecimal digits and a 0 into out[33]:
 * "" => "d41d8cd98f00b204e9800998ecf8427e", "abc" => "900150983cd24fb0d6963f7d28e17f72".
 * A null text or out writes nothing. */
XELT_API void xelt_DoMD5ToHexString(const char* text, char out[33]);

XELT_EXTERN_C_END

#endif
