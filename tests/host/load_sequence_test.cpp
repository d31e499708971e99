// The library's load sequence as dlopen and dlclose drive it, watched through its test build.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/child.h"

namespace {

// 'H' the start-up hook, 'a'..'f' the objects of steps 3a..3f made, 'A'..'F'
// the same destroyed, 'h' the hook's last call. Which steps have objects in the
// test build may grow; their order, and its mirror at unload, may not.
bool IsLoadSequence(const std::string& made) {
    if (made.size() < 3 || made[0] != 'H') return false;
    for (size_t i = 1; i < made.size(); ++i)
        if (made[i] < 'a' || made[i] > 'f' || (i > 1 && made[i] <= made[i - 1])) return false;
    // The tracer and the conversion path are the platform's own; they are always there.
    return made.find('e') != std::string::npos && made.back() == 'f';
}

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
        const std::string made = steps();
        if (!IsLoadSequence(made)) return 3;
        void* again = dlopen(XELT_TESTING_SO_PATH, RTLD_NOW | RTLD_LOCAL);
        if (again != lib || std::string(steps()) != made) return 4;
        if (write(fds[1], made.data(), made.size()) != ssize_t(made.size())) return 5;
        if (write(fds[1], "|", 1) != 1) return 5;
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
    const std::string record(buf, static_cast<size_t>(n));
    const size_t bar = record.find('|');
    ASSERT_NE(bar, std::string::npos) << record;
    const std::string made = record.substr(0, bar);
    // The language-tag tables and the translation manager's holder come first.
    EXPECT_EQ(made.substr(0, 3), "Hab") << record;
    std::string mirror;
    for (size_t i = made.size(); i-- > 1;) mirror += char(made[i] - 'a' + 'A');
    EXPECT_EQ(record.substr(bar + 1), made + mirror + "h");
}

}  // namespace
