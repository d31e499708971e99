/* Export marker of the library's interface. */
#ifndef XELT_API_H
#define XELT_API_H

/* Everything the library exports carries XELT_API; the rest stays hidden. */
#define XELT_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define XELT_EXTERN_C_BEGIN extern "C" {
#define XELT_EXTERN_C_END }
#else
#define XELT_EXTERN_C_BEGIN
#define XELT_EXTERN_C_END
#endif

#endif
