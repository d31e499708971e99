/* The flat interface's module loading. */
#ifndef XELT_MODULES_H
#define XELT_MODULES_H

#include <stddef.h>

#include "xelt/api.h"
#include "xelt/xchar.h"

XELT_EXTERN_C_BEGIN

/*
 * Module handles are opaque (the system's dlopen handle); null is failure.
 * Given a name, each function sets the process error mode to "fail critical
 * errors" (1) and leaves it so. A name without an extension gets the
 * platform's module extension (".so" here); a name is at most 259 units with
 * that extension. Modules stay loaded: nothing here unloads them.
 */

/* A module already loaded, its reference count untouched; null when none is
 * loaded by that name or name is null (then "GetModuleHandle called without a
 * filename!" goes to the standard error stream, as perror writes it).
 * A bare name is compared with the loaded modules' file names, a path with
 * that file, each with and without the extension: libc.so.6 => libc's
 * handle; /opt/x/mylib => the handle of a loaded /opt/x/mylib.so. */
XELT_API void* xelt_GetModuleHandleW(const xelt_wchar* name);
/* The same for a name in the ANSI code page. */
XELT_API void* xelt_GetModuleHandleA(const char* name);
/* Loads a module: mylib => mylib.so ; mylib.bin and mylib. unchanged ;
 * C:\a.b\mylib => C:\a.b\mylib.so. A rooted name (/x, \x, C:x) is a path, a
 * relative one with a separator is taken against the current folder, and a
 * bare name is searched for by the system. A null name writes "LoadLibrary
 * called without a filename!" to the standard error stream and gives null. */
XELT_API void* xelt_LoadLibraryW(const xelt_wchar* name);
/* The same for a name in the ANSI code page. */
XELT_API void* xelt_LoadLibraryA(const char* name);
/* As xelt_LoadLibraryW, with a name that is not rooted taken in the support
 * folder (the library's own folder): mylib => <support folder>\mylib.so.
 * A null name gives null, silently. */
XELT_API void* xelt_LoadSupportLibrary(const xelt_wchar* name);

XELT_EXTERN_C_END

#endif
