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

/* The language functions through their C declarations: 89 => "de" => 89, or a negative step. */
int xelt_test_c_language(void* lib) {
    __typeof__(xelt_GetNameFromLanguage)* toName =
        (__typeof__(xelt_GetNameFromLanguage)*)dlsym(lib, "xelt_GetNameFromLanguage");
    __typeof__(xelt_GetLanguageFromName)* fromName =
        (__typeof__(xelt_GetLanguageFromName)*)dlsym(lib, "xelt_GetLanguageFromName");
    xelt_wchar tag[6];
    int id = 0;
    if (!toName || !fromName) return -1;
    if (!toName(89, tag, sizeof tag / sizeof tag[0])) return -2;
    if (tag[0] != 'd' || tag[1] != 'e' || tag[2] != 0) return -3;
    if (!fromName(tag, &id)) return -4;
    return id;
}
