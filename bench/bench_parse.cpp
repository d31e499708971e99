// The two number parsers against std::from_chars on the same texts, and a table of the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "xelt/dates.h"

namespace {

struct TextSet {
    const char* name;
    std::vector<const char*> texts;
};

// Every text is accepted by both sides (from_chars takes no '+').
const std::vector<TextSet> kIntegers = {
    {"short", {"0", "7", "42", "-1", "99", "-12", "305", "8"}},
    {"medium", {"123456", "-98765", "2024", "65535", "-32768", "100000", "31415", "-2718"}},
    {"int32 edge", {"2147483647", "-2147483648", "1000000000", "-999999999"}},
    {"saturating", {"99999999999", "-99999999999", "12345678901234567890"}},
    {"long", {"000000000000000000000000000000000000000000000000000000000000000042"}},
};

// In the last set from_chars matches the whole text but reports result_out_of_range and leaves v
// at 0, so that row times its range handling rather than a normal result.
const std::vector<TextSet> kDoubles = {
    {"short", {"1.5", "0.25", "-2", "3.75", "10", "-0.5", ".5", "1."}},
    {"typical", {"3.14159", "-273.15", "6.02214076e23", "1.602e-19", "299792.458", "0.001"}},
    {"17 digits", {"3.1415926535897931", "-2.7182818284590451", "0.10000000000000001"}},
    {"exponents", {"1e308", "4.9e-324", "2.2250738585072014e-308", "1E+05", "-1e-5"}},
    {"long mantissa",
     {"1.00000000000000000000000000000000000000000000000000000000000000000001",
      "123456789012345678901234567890123456789012345678901234567890"}},
    {"out of range", {"1e999", "-1e999", "1e-999"}},
};

std::u16string Wide(const char* s) {
    // Widens each char to one UTF-16 unit without decoding, which is right for ASCII only; digits,
    // signs, points and exponents need no more.
    return std::u16string(s, s + std::char_traits<char>::length(s));
}

template <typename T>
void Keep(const T& value) {
    benchmark::DoNotOptimize(value);
}

// Registers one set twice, as "Integer/short/xelt" and "Integer/short/from_chars" for example. One
// iteration parses the entire set, so the library's own report gives the time per set, while the
// table printed by main gives it per text.
void RegisterSet(const std::string& kind, const TextSet& set, bool isDouble) {
    // Both forms of the texts are built here, outside the timed loops. The lambdas run after this
    // function has returned, so they share ownership of the vectors by copying the pointers.
    auto narrow = std::make_shared<std::vector<std::string>>();
    auto wide = std::make_shared<std::vector<std::u16string>>();
    for (const char* t : set.texts) {
        narrow->push_back(t);
        wide->push_back(Wide(t));
    }
    const std::string base = kind + "/" + set.name;
    if (isDouble) {
        benchmark::RegisterBenchmark((base + "/xelt").c_str(), [wide](benchmark::State& state) {
            for (auto _ : state)
                for (const auto& t : *wide) {
                    // Reset for each text on both sides, so neither can profit from a value left
                    // by the text before.
                    double v = 0;
                    Keep(xelt_Double_TryParse(t.c_str(), &v));
                    Keep(v);
                }
        });
        benchmark::RegisterBenchmark(
            (base + "/from_chars").c_str(), [narrow](benchmark::State& state) {
                for (auto _ : state)
                    for (const auto& t : *narrow) {
                        double v = 0;
                        // from_chars gets the end of the text from the stored size, whereas the
                        // other parser receives only a pointer to zero-terminated text.
                        Keep(std::from_chars(t.data(), t.data() + t.size(), v).ec);
                        Keep(v);
                    }
            });
    } else {
        benchmark::RegisterBenchmark((base + "/xelt").c_str(), [wide](benchmark::State& state) {
            for (auto _ : state)
                for (const auto& t : *wide) {
                    int v = 0;
                    Keep(xelt_Integer_TryParse(t.c_str(), &v));
                    Keep(v);
                }
        });
        benchmark::RegisterBenchmark(
            (base + "/from_chars").c_str(), [narrow](benchmark::State& state) {
                for (auto _ : state)
                    for (const auto& t : *narrow) {
                        int v = 0;
                        Keep(std::from_chars(t.data(), t.data() + t.size(), v).ec);
                        Keep(v);
                    }
            });
    }
}

// The ratio table: both sides timed in alternating short batches, each side's
// fastest batch kept, so that a busy spell of the shared machine that hits one
// batch does not decide the ratio.
template <typename Fn>
double FastestBatchNs(Fn&& body, std::size_t texts) {
    using Clock = std::chrono::steady_clock;
    // Many calls per batch spread the cost of the two clock reads. With 8 texts a batch makes 64 *
    // 8 = 512 parses, so 1024 ns comes out as 2 ns per text. An empty set would divide by zero.
    constexpr int kCalls = 64;
    const auto t0 = Clock::now();
    for (int i = 0; i < kCalls; ++i) body();
    const auto t1 = Clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / (kCalls * texts);
}

// Returns our time over the peer's and hands both times, in nanoseconds per text, back through the
// references.
double PairedRatio(const TextSet& set, bool isDouble, double& xeltNs, double& peerNs) {
    std::vector<std::string> narrow;
    std::vector<std::u16string> wide;
    for (const char* t : set.texts) {
        narrow.push_back(t);
        wide.push_back(Wide(t));
    }
    auto xelt = [&] {
        for (const auto& t : wide) {
            // The kind is tested for each text inside the timed code, but in the same way in both
            // lambdas, so the small cost falls on both.
            if (isDouble) {
                double v = 0;
                Keep(xelt_Double_TryParse(t.c_str(), &v));
                Keep(v);
            } else {
                int v = 0;
                Keep(xelt_Integer_TryParse(t.c_str(), &v));
                Keep(v);
            }
        }
    };
    auto peer = [&] {
        for (const auto& t : narrow) {
            if (isDouble) {
                double v = 0;
                Keep(std::from_chars(t.data(), t.data() + t.size(), v).ec);
                Keep(v);
            } else {
                int v = 0;
                Keep(std::from_chars(t.data(), t.data() + t.size(), v).ec);
                Keep(v);
            }
        }
    };
    // Larger than any real batch time, so the first round replaces it.
    xeltNs = peerNs = 1e300;
    for (int round = 0; round < 2000; ++round) {
        xeltNs = std::min(xeltNs, FastestBatchNs(xelt, wide.size()));
        peerNs = std::min(peerNs, FastestBatchNs(peer, narrow.size()));
    }
    // Each minimum may come from a different round: 12 ns from one and 10 ns from another give
    // 1.20.
    return xeltNs / peerNs;
}

}  // namespace

int main(int argc, char** argv) {
    for (const auto& set : kIntegers) RegisterSet("Integer", set, false);
    for (const auto& set : kDoubles) RegisterSet("Double", set, true);
    std::vector<char*> args(argv, argv + argc);
    char minTime[] = "--benchmark_min_time=0.05";
    // Placed before the caller's flags, so a minimum time given on the command line overrides it.
    args.insert(args.begin() + 1, minTime);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nPer text, fastest of alternating batches:\n%-26s %9s %14s %7s\n", "texts",
                "xelt ns", "from_chars ns", "ratio");
    double worst = 0;
    for (bool isDouble : {false, true}) {
        // Both choices are lvalues of the same type, so the loop runs over the constant itself and
        // no copy is made.
        for (const TextSet& set : isDouble ? kDoubles : kIntegers) {
            double xeltNs = 0, peerNs = 0;
            // A separate measurement from the benchmarks above: it covers every set even when a
            // filter has left some of them out.
            const double ratio = PairedRatio(set, isDouble, xeltNs, peerNs);
            worst = std::max(worst, ratio);
            std::printf("%-26s %9.2f %14.2f %6.2fx\n",
                        ((isDouble ? "Double/" : "Integer/") + std::string(set.name)).c_str(),
                        xeltNs, peerNs, ratio);
        }
    }
    // The goal is only printed; missing it does not change the exit code.
    std::printf("worst ratio %.2fx (goal <= 1.5x)\n", worst);
    return 0;
}
