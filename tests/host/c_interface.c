/* The flat interface as a C host sees it: the headers compile as C and the getters answer. */
#include <dlfcn.h>

#include "xelt/xelt.h"

typedef int (*Getter)(void);

/* 10, 0, 19910 and 1 folded into one number: 10 * 1000000 + 0 + 19910 - 1 + 1. */
int xelt_test_c_interface(void* lib) {
    Getter major = (Getter)dlsym(lib, "xelt_Version_GetVersionMajor");
    Getter minor = (Getter)dlsym(lib, "xelt_Version_GetVersionMinor");
    Getter build = (Getter)dlsym(lib, "xelt_Version_GetBuildMajor");
    Getter revision = (Getter)dlsym(lib, "xelt_Version_GetBuildMinor");
    STracerMemBlock* (*block)(void) =
        (STracerMemBlock * (*)(void)) dlsym(lib, "xelt_GetTracerMemBlock");
    if (!major || !minor || !build || !revision || !block) return -1;
    if (minor() != 0 || revision() != 1) return -2;
    return major() * 1000000 + build();
}
