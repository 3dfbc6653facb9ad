#pragma once
// qorm-bench cases. Each file registers its cases with QORM_BENCH_CASE; a case runs its
// workload several times and returns the timings (and any extra numbers) it measured.
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qorm::bench {

struct Result {
  std::vector<double> samplesMs;        // one per run
  std::map<std::string, double> extra;  // printed beside the timings (e.g. raw_median_ms, ratio, draw_calls)
  std::map<std::string, std::string> notes;
};

using CaseFn = std::function<Result()>;

struct Registry {
  static std::vector<std::pair<std::string, CaseFn>>& Cases();
  Registry(const char* name, CaseFn fn) { Cases().emplace_back(name, std::move(fn)); }
};

double Median(std::vector<double> v);

// Milliseconds spent in fn().
template <typename F>
double TimeMs(F&& fn) {
  auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Times `runs` starts of the headless executable up to the end of its first frame (process
// start and exit included), with its settings in `profile`.
Result TimeStartups(int runs, const std::string& profile);

// Runs `setup` then times `work` `runs` times.
Result Repeat(int runs, const std::function<void()>& setup, const std::function<void()>& work);

}  // namespace qorm::bench

#define QORM_BENCH_CONCAT2(a, b) a##b
#define QORM_BENCH_CONCAT(a, b) QORM_BENCH_CONCAT2(a, b)
#define QORM_BENCH_CASE(name, fn) \
  static ::qorm::bench::Registry QORM_BENCH_CONCAT(qorm_bench_case_, __LINE__)(name, fn)
