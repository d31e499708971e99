/* The flat interface's web call. */
#ifndef XELT_WEB_H
#define XELT_WEB_H

#include <stddef.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "xelt/api.h"
#include "xelt/xchar.h"

XELT_EXTERN_C_BEGIN

/* Receives each piece of the response body as it arrives (not 0-terminated),
 * its size in bytes and the caller's pointer; false stops the transfer. */
typedef bool (*WebCallDataCallback)(const char* data, size_t size, void* user);

/* One HTTP(S) request; the body of the answer goes to callback piece by piece.
 * Only http:// and https:// addresses are followed: file:///x => 1
 * (CURLE_UNSUPPORTED_PROTOCOL), nothing read.
 * The texts go to the HTTP library as they are (no encoding):
 *   url "http://h/q", data "a=1&b=2", post false => GET http://h/q?a=1&b=2
 *   url "http://h/q", data null or "",  post false => GET http://h/q
 *   url "http://h/q", data "a=1",       post true  => POST http://h/q, body "a=1"
 * A null data with post true sends an empty body; a null or empty userAgent
 * sends the HTTP library's default (none); a userAgent holding a CR or LF
 * sends nothing and gives 43 (CURLE_BAD_FUNCTION_ARGUMENT); a null callback
 * drops the body.
 * A failure on the CA file (77) is retried once with the system's CA bundle.
 * The HTTP library's verbose output goes to the tracer at level 4.
 * 0 on success; otherwise the libcurl error code of the last attempt (23 when
 * callback returned false), or -1 when no handle could be made. */
XELT_API int xelt_WebCall(const char* url, const char* data, bool post, const char* userAgent,
                          WebCallDataCallback callback, void* user);

XELT_EXTERN_C_END

#endif
