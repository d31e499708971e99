// The benchmarks' reporter: prints as usual and keeps each benchmark's median time.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// ns[name] = the median real time of the repetitions of benchmark name, in
// its own time unit (nanoseconds unless the benchmark sets another).
class MedianCollector : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                ns[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};
