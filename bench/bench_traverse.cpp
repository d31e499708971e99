// The folder walk against nftw on the same trees: 100,000 files in 1,000 folders, and one small
// folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "median_collector.h"
#include "os/fs.h"
#include "xelt/xelt.h"

namespace {

// Builds two scratch trees and times the library's folder walk against nftw on each. Both sides
// publish the number of entries of their last walk as a counter, so the report shows whether they
// did the same work. The trees must exist before the benchmarks run and stay until all have
// finished. The medians are then printed as ratios to nftw on the same tree.
std::string g_root;  // a scratch folder made with mkdtemp, removed at the end

// Makes folders files per folder; the names are as long as real ones.
std::string MakeTree(const std::string& name, int folders, int files) {
    const std::string top = g_root + "/" + name;
    std::filesystem::create_directories(top);
    for (int d = 0; d < folders; ++d) {
        const std::string dir = top + "/folder_" + std::to_string(d);
        std::filesystem::create_directory(dir);
        for (int f = 0; f < files; ++f) {
            const std::string file = dir + "/document_" + std::to_string(f) + ".pdf";
            close(open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        }
    }
    return top;
}

int CountEntry(const xelt_wchar*, void* user) {
    ++*static_cast<long*>(user);
    return 1;
}

// nftw hands its callback no user pointer, so the count has to be a global.
long g_nftwCount = 0;
int CountNftw(const char*, const struct stat*, int type, struct FTW*) {
    // FTW_DEPTH makes nftw report folders as FTW_DP, and FTW_PHYS makes it report links as FTW_SL
    // instead of following them.
    if (type == FTW_F || type == FTW_D || type == FTW_DP || type == FTW_SL) ++g_nftwCount;
    // Any other value would end the walk early.
    return 0;
}

void Walk(benchmark::State& state, const std::string& top, int includeHidden) {
    // Converted outside the loop, so the timings cover the walk alone.
    const std::u16string path = os::FromNative(top);
    long entries = 0;
    for (auto _ : state) {
        // Reset for each iteration; otherwise the counter would grow with the number of
        // iterations.
        entries = 0;
        xelt_Directory_Traverse(path.c_str(), &entries, CountEntry, CountEntry, 1, includeHidden);
    }
    state.counters["entries"] = static_cast<double>(entries);
}

void Nftw(benchmark::State& state, const std::string& top) {
    for (auto _ : state) {
        g_nftwCount = 0;
        // 64 is the most folder descriptors nftw may hold open at once.
        nftw(top.c_str(), CountNftw, 64, FTW_PHYS | FTW_DEPTH);
    }
    state.counters["entries"] = static_cast<double>(g_nftwCount - 1);  // without the top
}

}  // namespace

int main(int argc, char** argv) {
    char dir[] = "/tmp/xelt-bench-walk-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    g_root = dir;
    // 1,000 folders of 100 files give 101,000 entries; the small tree below gives 1 + 100 = 101.
    const std::string big = MakeTree("big", 1000, 100);
    const std::string small = MakeTree("small", 1, 100);
    // Big runs are reported in milliseconds and small ones in nanoseconds; each ratio stays within
    // one tree, so the units cancel out.
    benchmark::RegisterBenchmark("Big/Traverse", Walk, big, 1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Big/TraverseNoHidden", Walk, big, 0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Big/nftw", Nftw, big)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Small/Traverse", Walk, small, 1);
    benchmark::RegisterBenchmark("Small/TraverseNoHidden", Walk, small, 0);
    benchmark::RegisterBenchmark("Small/nftw", Nftw, small);
    // File-system timings are noisy: interleave repetitions of both sides and compare medians.
    std::vector<char*> args(argv, argv + argc);
    char reps[] = "--benchmark_repetitions=5";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {reps, interleave, aggregates});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    std::error_code ec;
    // The error_code overload reports a failed removal in ec, which decides the exit code after
    // the ratios are printed.
    std::filesystem::remove_all(g_root, ec);
    auto& ns = collector.ns;
    for (const char* tree : {"Big", "Small"}) {
        const std::string t = tree;
        // A filter on the command line can leave out nftw, and then there is nothing to divide by.
        if (!ns.count(t + "/nftw")) continue;
        for (const char* side : {"/Traverse", "/TraverseNoHidden"})
            if (ns.count(t + side))
                std::printf("%s%s: %.2fx nftw (goal <= 1.5x)\n", tree, side,
                            ns[t + side] / ns[t + "/nftw"]);
    }
    return ec ? 1 : 0;
}
