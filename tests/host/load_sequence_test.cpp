// The library's load sequence as dlopen and dlclose drive it, watched through its test build.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/child.h"

namespace {

// 'H' the start-up hook, 'a'/'A' the language-tag tables made and destroyed,
// 'c'/'C' the settings object's pointer made and its object deleted, 'e'/'E'
// the tracer opened and closed, 'f'/'F' the conversion path made and freed,
// 'h' the hook's last call.
TEST(LoadSequence, HookFirstThenStepsAndReverseAtUnloadWithASecondLoadRunningNothing) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int rc = xelt_test::RunInChild([&] {
        close(fds[0]);
        void* lib = dlopen(XELT_TESTING_SO_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!lib) return 1;
        auto steps = reinterpret_cast<const char* (*)()>(dlsym(lib, "xelt_testing_LoadSteps"));
        auto setFd = reinterpret_cast<void (*)(int)>(dlsym(lib, "xelt_testing_SetLoadStepFd"));
        if (!steps || !setFd) return 2;
        if (std::string(steps()) != "Hacef") return 3;
        void* again = dlopen(XELT_TESTING_SO_PATH, RTLD_NOW | RTLD_LOCAL);
        if (again != lib || std::string(steps()) != "Hacef") return 4;
        setFd(fds[1]);
        dlclose(again);
        dlclose(lib);
        return 0;
    });
    close(fds[1]);
    char buf[64];
    ssize_t n = read(fds[0], buf, sizeof buf);
    close(fds[0]);
    EXPECT_EQ(rc, 0);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "HacefFECAh");
}

}  // namespace
