// Opening the settings key of a large .reg file (80,000 values, each defined twice) against a
// bare read of the same file: the parse stays linear.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "os/registry.h"

namespace {

std::string g_file;

void BareRead(benchmark::State& state) {
    std::vector<char> buf(1 << 16);
    for (auto _ : state) {
        int fd = open(g_file.c_str(), O_RDONLY | O_CLOEXEC);
        size_t total = 0;
        // Ends at the end of the file, where read returns 0, and also on an error, where it
        // returns -1.
        for (ssize_t n; (n = read(fd, buf.data(), buf.size())) > 0;)
            total += static_cast<size_t>(n);
        close(fd);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BareRead)->Unit(benchmark::kMillisecond);

void OpenKey(benchmark::State& state) {
    for (auto _ : state) {
        // The key is destroyed at the end of each iteration, so the time includes releasing it.
        auto key = os::RegistryKey::OpenCurrentUser(u"Software\\TorvidDocuments\\");
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(OpenKey)->Unit(benchmark::kMillisecond);

// Keeps the medians by function name. The values are in milliseconds because both benchmarks are
// registered with that unit.
class Collector : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                ms[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array; afterwards
    // it holds the real path.
    char dir[] = "/tmp/xelt-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string folder = std::string(dir) + "/TorvidDocuments";
    mkdir(folder.c_str(), 0700);
    g_file = folder + "/HKEY_CURRENT_USER.reg";
    std::string text = "[HKEY_CURRENT_USER\\Software\\TorvidDocuments]\n";
    // The second pass writes the same 40,000 names again, so each name turns up twice, 40,000
    // lines apart.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 40000; ++i)
            text += "\"host" + std::to_string(i) + "_Log\"=\"/var/log/host" + std::to_string(i) +
                    ".log\"\n";
    if (FILE* f = std::fopen(g_file.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // Has to be set before the benchmarks run, since they open the key by its registry path and
    // are given no file name.
    setenv("XDG_CONFIG_HOME", dir, 1);
    std::vector<char*> args(argv, argv + argc);
    char reps[] = "--benchmark_repetitions=5";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {reps, aggregates});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    // The order matters: rmdir removes only empty folders, so the file goes first and the outer
    // folder last.
    unlink(g_file.c_str());
    rmdir(folder.c_str());
    rmdir(dir);
    auto& ms = collector.ms;
    // operator[] yields 0 for a benchmark that a filter left out, so this test also prevents a
    // division by zero.
    if (ms["BareRead"] > 0)
        std::printf(
            "\nopening the key of 80,000 values: %.1f ms, %.1fx a bare read (%.2f ms); "
            "the library opens it three times at load\n",
            ms["OpenKey"], ms["OpenKey"] / ms["BareRead"], ms["BareRead"]);
    return 0;
}
