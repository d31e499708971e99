// MD5 against OpenSSL's MD5() on short and long texts; UUIDs against libuuid's random UUIDs.
#define OPENSSL_SUPPRESS_DEPRECATED  // MD5() is the peer as hosts call it
#include <benchmark/benchmark.h>
#include <openssl/md5.h>
#include <uuid/uuid.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "xelt/digest.h"
#include "xelt/uuid.h"

namespace {

// Texts without a zero byte; the length is taken by strlen on both sides.
std::string Text(size_t size) {
    std::string s(size, 'x');
    // The index term is reduced modulo 255 and raised by 1, so values run from 1 to 255: i = 0
    // gives 1, i = 2 gives 262 % 255 + 1 = 8. A zero byte here would end the hashed text early,
    // while the throughput is still computed from the full size.
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(1 + (i * 131 + i / 7) % 255);
    return s;
}

const std::string g_short = Text(32);
const std::string g_long = Text(1 << 20);

void XeltMd5(benchmark::State& state, const std::string& text) {
    unsigned char digest[16];
    for (auto _ : state) {
        xelt_DoMD5(text.c_str(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void OpenSslMd5(benchmark::State& state, const std::string& text) {
    unsigned char digest[16];
    for (auto _ : state) {
        // The length is measured inside the timed loop because the other side is handed only a
        // pointer and has to find the end as well.
        MD5(reinterpret_cast<const unsigned char*>(text.c_str()), strlen(text.c_str()), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The second argument becomes part of the benchmark's name, as in "XeltMd5/32". The ratio lookups
// in main spell these names out, so a change here has to be made there too.
BENCHMARK_CAPTURE(XeltMd5, 32, g_short);
BENCHMARK_CAPTURE(OpenSslMd5, 32, g_short);
BENCHMARK_CAPTURE(XeltMd5, 1MiB, g_long);
BENCHMARK_CAPTURE(OpenSslMd5, 1MiB, g_long);

void XeltCreateUid(benchmark::State& state) {
    unsigned char uid[16];
    for (auto _ : state) {
        benchmark::DoNotOptimize(torvid::platform::CreateUID(uid));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(XeltCreateUid);

void LibuuidGenerateRandom(benchmark::State& state) {
    uuid_t uid;
    for (auto _ : state) {
        uuid_generate_random(uid);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(LibuuidGenerateRandom);

// Keeps the median time of each benchmark while still printing the usual console output. Medians
// exist only when repetitions are on, which main arranges through its flags.
class Collector : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                ns[run.run_name.function_name +
                   (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] =
                    run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    char reps[] = "--benchmark_repetitions=5";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    char minTime[] = "--benchmark_min_time=0.2";
    // The defaults go right after the program name, before the caller's own flags, so a flag given
    // on the command line is parsed later and wins.
    args.insert(args.begin() + 1, {reps, interleave, aggregates, minTime});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    auto& ns = collector.ns;
    auto ratio = [&](const char* ours, const char* peer) {
        // Yields 0.0 when a filter left out either side. Asking count first also keeps operator[]
        // from adding empty entries.
        return ns.count(ours) && ns.count(peer) ? ns[ours] / ns[peer] : 0.0;
    };
    // Throughput is the inverse of time for equal bytes, so the peer's time is on top here: 2.0 ms
    // for OpenSSL and 2.5 ms for ours print 0.80x. The two ratios below are plain time ratios with
    // ours on top.
    std::printf("\nMD5, 1 MiB: %.2fx OpenSSL's throughput (goal >= 0.9x)\n",
                ratio("OpenSslMd5/1MiB", "XeltMd5/1MiB"));
    std::printf("MD5, 32 bytes: %.2fx OpenSSL's time (goal <= 1.2x)\n",
                ratio("XeltMd5/32", "OpenSslMd5/32"));
    std::printf("CreateUID: %.2fx uuid_generate_random's time (goal <= 0.5x)\n",
                ratio("XeltCreateUid", "LibuuidGenerateRandom"));
    return 0;
}
