// Entry points of the test build of the library as a shared object, for load-sequence tests.
#include <string>

#include "os/test_seams.h"

extern "C" {

// The steps recorded so far, 0-terminated.
__attribute__((visibility("default"))) const char* xelt_testing_LoadSteps() {
    static thread_local std::string steps;
    steps = os::testing::LoadSteps();
    return steps.c_str();
}

// The record is written to fd by the library's last call at unload.
__attribute__((visibility("default"))) void xelt_testing_SetLoadStepFd(int fd) {
    os::testing::SetLoadStepFd(fd);
}
}

#include "platform/paths.h"

extern "C" {

// The library's own file path as the library reads it, 0-terminated.
__attribute__((visibility("default"))) const char16_t* xelt_testing_LibraryPath() {
    static thread_local std::u16string path;
    path = GetLibraryPath();
    return path.c_str();
}
}
