// What a host sees of the system, date and diagnostics families through libxelt.so.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/child.h"
#include "xelt/xelt.h"

namespace {

// Runs libxelt.so in a child process the way a host does: it opens the library, finds its flat
// exports by name and calls them. Sym casts what dlsym gives to the type its caller names, and
// nothing checks that type against the export. Each failed step returns its own number, so the
// result alone tells where the run stopped.
template <typename Fn>
Fn Sym(void* lib, const char* name) {
    return reinterpret_cast<Fn>(dlsym(lib, name));
}

TEST(HostSystem, CoresWorkersMemoryAndParsers) {
    std::string out;
    const int rc = xelt_test::RunInChild(
        [] {
            void* lib = dlopen(XELT_SO_PATH, RTLD_NOW | RTLD_LOCAL);
            if (!lib) {
                std::printf("%s\n", dlerror());
                return 1;
            }
            auto cores = Sym<unsigned (*)()>(lib, "xelt_GetNumberOfCPUCores");
            auto setCores = Sym<void (*)(unsigned)>(lib, "xelt_SetNumberOfCPUCores");
            auto workers = Sym<unsigned (*)()>(lib, "xelt_GetNumberOfWorkers");
            auto memory = Sym<double (*)()>(lib, "xelt_Memory_WorkingSet");
            auto pid = Sym<int (*)()>(lib, "xelt_Process_GetProcessId");
            auto exists = Sym<bool (*)(unsigned)>(lib, "xelt_Process_IsProcessExists");
            auto integer = Sym<int (*)(const xelt_wchar*, int*)>(lib, "xelt_Integer_TryParse");
            auto month = Sym<int (*)(const xelt_wchar*, int*, int*)>(lib, "xelt_Month_TryParse");
            auto dump = Sym<xelt_wchar* (*)()>(lib, "xelt_Process_DumpModulesBaseAddress");
            // dlsym gives null for a name it cannot find, so every pointer is tested before the
            // first call through one of them.
            if (!cores || !setCores || !workers || !memory || !pid || !exists || !integer ||
                !month || !dump)
                return 2;
            if (cores() == 0 || workers() == 0 || memory() <= 0.0) return 3;
            setCores(12);
            // After setCores(12) the core count reads back unchanged, while the worker count is
            // 10.
            if (cores() != 12 || workers() != 10) return 4;
            if (pid() != getpid() || !exists(static_cast<unsigned>(getpid()))) return 5;
            int value = 0, m = 0, abbreviated = 0;
            if (!integer(u"-42", &value) || value != -42) return 6;
            if (!month(u"D\u00E9c.", &m, &abbreviated) || m != 12 || abbreviated != 1) return 7;
            xelt_wchar* modules = dump();
            if (!modules) return 8;
            // The caller owns the array, so its text is copied before delete[] frees it.
            const std::u16string text(modules);
            delete[] modules;
            if (text.find(u"\t\tlibxelt.so") == std::u16string::npos) return 9;  // as it was opened
            dlclose(lib);
            return 0;
        },
        &out);
    EXPECT_EQ(rc, 0) << out;
}

}  // namespace
