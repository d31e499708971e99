// GetTempFile against mkstemp and close in the same run: a plain name, a prefixed name with an
// extension in a subfolder, and four threads at once; every side in a scratch folder of its own.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "median_collector.h"
#include "xelt/temp_file_manager.h"

namespace {

std::string g_root;  // a scratch folder made with mkdtemp, removed at the end
// Created in main once TMPDIR points to the scratch folder, and shared by all the threads of a
// benchmark.
std::unique_ptr<torvid::pal::TorvidTempFileManager> g_manager;

// Each side's folder is emptied between runs, so that no side works in a fuller folder.
void Empty(const std::string& folder) {
    std::error_code ec;
    // With an error code the iterator does not throw: a folder that can't be opened gives an empty
    // loop. Only regular files are removed, so the "pages" subfolder survives the emptying of its
    // parent.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec)) std::filesystem::remove(entry.path(), ec);
}

std::string Folder() {
    std::string folder;
    // Turns backslashes into slashes and narrows each unit to a char, which holds for ASCII paths
    // only.
    for (char16_t unit : g_manager->GetTempDirectory())
        folder += unit == u'\\' ? '/' : static_cast<char>(unit);
    return folder;
}

void GetTempFile(benchmark::State& state, const char16_t* prefix, const char16_t* extension,
                 const char16_t* subfolder, std::string folder) {
    // One thread does the emptying. The others wait where the timed loop starts until all threads
    // have arrived, so nobody creates files meanwhile and the removal isn't timed.
    if (state.thread_index() == 0) Empty(folder);
    for (auto _ : state) {
        std::u16string path = g_manager->GetTempFile(prefix, extension, subfolder);
        if (path.empty()) state.SkipWithError("no file made");
        benchmark::DoNotOptimize(path);
    }
}

void Mkstemp(benchmark::State& state, std::string pattern, int suffix) {
    // Everything before the last slash, so the pattern must contain a folder.
    const std::string folder = pattern.substr(0, pattern.rfind('/'));
    if (state.thread_index() == 0) Empty(folder);
    for (auto _ : state) {
        // mkstemps replaces the X's in place, so each call needs a fresh copy; a name already
        // filled in would be rejected.
        std::string name = pattern;
        const int fd = mkstemps(name.data(), suffix);
        if (fd < 0) state.SkipWithError("no file made");
        close(fd);
        benchmark::DoNotOptimize(name);
    }
}

}  // namespace

int main(int argc, char** argv) {
    char dir[] = "/tmp/xelt-bench-temp-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    g_root = dir;
    // Comes before the manager is made and before Folder() is called, so that the files land in
    // the scratch folder.
    setenv("TMPDIR", dir, 1);
    g_manager = std::make_unique<torvid::pal::TorvidTempFileManager>();
    torvid::pal::TorvidTempFileManager pages(u"pages");
    const std::string peer = g_root + "/peer";
    std::filesystem::create_directories(peer + "/pages");

    // A fixed count makes both sides create equally many files, so neither works in a fuller
    // folder because it ran for more iterations.
    constexpr int kIterations = 20000;
    benchmark::RegisterBenchmark("Plain/GetTempFile", GetTempFile, nullptr, nullptr, nullptr,
                                 Folder())
        ->Iterations(kIterations);
    benchmark::RegisterBenchmark("Plain/mkstemp", Mkstemp, peer + "/XXXXXX", 0)
        ->Iterations(kIterations);
    benchmark::RegisterBenchmark("Prefixed/GetTempFile", GetTempFile, u"scan_page", u"pdf",
                                 u"pages", Folder() + "/pages")
        ->Iterations(kIterations);
    // The 4 is the length of ".pdf", which mkstemps must skip to find the X's.
    benchmark::RegisterBenchmark("Prefixed/mkstemp", Mkstemp, peer + "/pages/scan_pageXXXXXX.pdf",
                                 4)
        ->Iterations(kIterations);
    // The count applies to each thread: 4 threads of 5,000 iterations make 20,000 files, as in the
    // single-threaded cases. Real time is used because the elapsed time of the threads working
    // together is what counts.
    benchmark::RegisterBenchmark("Threads/GetTempFile", GetTempFile, nullptr, nullptr, nullptr,
                                 Folder())
        ->Iterations(kIterations / 4)
        ->Threads(4)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Threads/mkstemp", Mkstemp, peer + "/XXXXXX", 0)
        ->Iterations(kIterations / 4)
        ->Threads(4)
        ->UseRealTime();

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
    // The manager is destroyed while its folder still exists; only then is the whole tree removed.
    g_manager.reset();
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
    for (const char* name : {"Plain", "Prefixed", "Threads"}) {
        const std::string n = name;
        if (collector.ns.count(n + "/GetTempFile") && collector.ns.count(n + "/mkstemp"))
            std::printf("%s: GetTempFile %.2fx mkstemp+close (goal <= 1.5x)\n", name,
                        collector.ns[n + "/GetTempFile"] / collector.ns[n + "/mkstemp"]);
    }
    // A scratch folder that could not be removed is the one thing after the run that makes the
    // program fail.
    return ec ? 1 : 0;
}
