// A small host: loads libxelt.so as a framework host would and prints what the library sees.
#include <cstdio>

#include "xelt/xelt.h"

int main() {
    std::printf("xelt %d.%d.%d.%d\n", xelt_Version_GetVersionMajor(), xelt_Version_GetVersionMinor(),
                xelt_Version_GetBuildMajor(), xelt_Version_GetBuildMinor());
    return 0;
}
