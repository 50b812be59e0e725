// Benchmarks that report each result as a multiple of a baseline measured in the same run
// (a memcpy of the same bytes). The baseline is the benchmark named by kBaseline.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"

namespace qfbench {

// A w x h bitmap of noise that no compressor or cache shortcut helps with.
inline gdi::Bitmap Noise(int32_t w, int32_t h, uint32_t seed) {
  gdi::Bitmap b(w, h);
  uint32_t s = seed;
  for (size_t i = 0; i < size_t(w) * size_t(h); ++i) b.Bits()[i] = (s = s * 1664525u + 1013904223u);
  return b;
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::string baseline) : baseline_(std::move(baseline)) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        results_.push_back({r.benchmark_name(), r.GetAdjustedRealTime() * Scale(r.time_unit)});
    ConsoleReporter::ReportRuns(runs);
  }
  // Prints "name  time  ratio" for every benchmark, the ratio to the baseline's time.
  void PrintRatios(std::FILE* out = stdout) const {
    double base = 0;
    for (const auto& r : results_)
      if (r.name == baseline_) base = r.seconds;
    std::fprintf(out, "\n%-56s %12s %10s\n", "benchmark", "ms/frame", "x memcpy");
    for (const auto& r : results_)
      std::fprintf(out, "%-56s %12.3f %10.2f\n", r.name.c_str(), r.seconds * 1e3,
                   base > 0 ? r.seconds / base : 0.0);
  }

 private:
  static double Scale(benchmark::TimeUnit u) {
    switch (u) {
      case benchmark::kNanosecond: return 1e-9;
      case benchmark::kMicrosecond: return 1e-6;
      case benchmark::kMillisecond: return 1e-3;
      default: return 1.0;
    }
  }
  struct Result {
    std::string name;
    double seconds;
  };
  std::string baseline_;
  std::vector<Result> results_;
};

// Keeps each benchmark's time per iteration, in the unit it was registered with, by name.
class TimesReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

inline int RunWithRatios(int argc, char** argv, const char* baseline) {
  benchmark::Initialize(&argc, argv);
  RatioReporter rep(baseline);
  benchmark::RunSpecifiedBenchmarks(&rep);
  rep.PrintRatios();
  benchmark::Shutdown();
  return 0;
}

}  // namespace qfbench
