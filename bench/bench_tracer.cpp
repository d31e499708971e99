// Tracer costs: a refused message against a relaxed load, a log line against a bare append.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "median_collector.h"
#include "platform/tracer.h"

namespace {

// Times refused tracer calls against a relaxed atomic load, and a written log line against a bare
// open, write and close. The tracer benchmarks share one static block and one tracer, which
// MakeTracer sets up anew at the start of each run. The log path has to be set before the
// benchmarks start, because MakeTracer copies it into the block and BareAppend opens it.
// MedianCollector gathers the medians from which main prints the ratios.
STracerMemBlock g_block{};
std::string g_logPath;

CSharedMemoryTracer g_benchTracer;

// Widens the path unit by unit, at most 260 units; the terminator is not written but comes from
// the block's zero initialisation.
CSharedMemoryTracer& MakeTracer(uint32_t level, uint32_t mode) {
    g_block.m_level = level;
    g_block.m_outputMode = mode;
    for (size_t i = 0; i < g_logPath.size() && i < 260; ++i) g_block.m_logFile[i] = g_logPath[i];
    g_benchTracer.m_block = &g_block;
    return g_benchTracer;
}

// The loaded 3 is compared with 4, as in a level check that refuses; DoNotOptimize keeps the
// compiler from dropping the result.
void RelaxedLoad(benchmark::State& state) {
    std::atomic<uint32_t> level{3};
    for (auto _ : state) benchmark::DoNotOptimize(level.load(std::memory_order_relaxed) >= 4);
}
BENCHMARK(RelaxedLoad);

void RefusedTrace(benchmark::State& state) {
    CSharedMemoryTracer& t = MakeTracer(3, TracerOutputFile);
    for (auto _ : state) t.Trace(4, u"a message that is never written");
}
BENCHMARK(RefusedTrace);

// Carries a format and two arguments, so formatting done ahead of the level check would show as a
// gap to RefusedTrace.
void RefusedTraceF(benchmark::State& state) {
    CSharedMemoryTracer& t = MakeTracer(3, TracerOutputFile);
    for (auto _ : state) t.TraceF(4, u"%s failed: %ld", u"CXeltGlobals::Init", 42);
}
BENCHMARK(RefusedTraceF);

const char16_t kText[] = u"TorvidTempFileManager::GetTempDirectory failed.";

void WrittenLogLine(benchmark::State& state) {
    CSharedMemoryTracer& t = MakeTracer(4, TracerOutputFile);
    for (auto _ : state) t.Trace(4, kText);
    // Runs after the timed loop, so the removal is not measured and the next repetition starts
    // without a file.
    unlink(g_logPath.c_str());
}
BENCHMARK(WrittenLogLine);

void BareAppend(benchmark::State& state) {
    const std::string bytes =
        "\r\n[2026-03-07T09:05:02:041]: \tTorvidTempFileManager::GetTempDirectory failed.";
    for (auto _ : state) {
        // Opened and closed in each iteration, so the baseline pays for both; O_CREAT makes the
        // file in the first one.
        int fd = open(g_logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        benchmark::DoNotOptimize(write(fd, bytes.data(), bytes.size()));
        close(fd);
    }
    unlink(g_logPath.c_str());
}
BENCHMARK(BareAppend);

}  // namespace

int main(int argc, char** argv) {
    char dir[] = "/tmp/xelt-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    g_logPath = std::string(dir) + "/bench.log";
    // File writes are noisy: interleave repetitions of both sides and compare medians.
    std::vector<char*> args(argv, argv + argc);
    char reps[] = "--benchmark_repetitions=7";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    char minTime[] = "--benchmark_min_time=0.2";
    // Placed right after the program name, so the same flag given by the user comes later and
    // wins.
    args.insert(args.begin() + 1, {reps, interleave, aggregates, minTime});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    // Removes only an empty folder, which is why the benchmarks that write unlink the log
    // themselves.
    rmdir(dir);
    auto& ns = collector.ns;
    if (ns.count("RelaxedLoad") && ns.count("RefusedTrace") && ns.count("WrittenLogLine")) {
        std::printf("\nrefused Trace:   %.2f ns per call (goal <= 2 ns), %.2fx a relaxed load\n",
                    ns["RefusedTrace"], ns["RefusedTrace"] / ns["RelaxedLoad"]);
        std::printf("refused TraceF:  %.2f ns per call (goal <= 2 ns), %.2fx a relaxed load\n",
                    ns["RefusedTraceF"], ns["RefusedTraceF"] / ns["RelaxedLoad"]);
        std::printf("written log line: %.2fx a bare open/write/close (goal <= 1.2x)\n",
                    ns["WrittenLogLine"] / ns["BareAppend"]);
    }
    return 0;
}
