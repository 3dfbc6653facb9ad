// Stored settings: a frame that writes 10,000 values and commits them at its end.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/Bench.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"

namespace {
using namespace qorm;
namespace fs = std::filesystem;

bench::Result PrefsWrite10000() {
  // The process id keeps benchmarks running at the same time out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("qorm-bench-prefs-" + std::to_string(getpid()));
  std::vector<std::string> keys;
  for (int i = 0; i < 10000; ++i) keys.push_back("Stat_value" + std::to_string(i));
  std::unique_ptr<PrefsStore> store;
  std::unique_ptr<Scene> scene;
  std::unique_ptr<PrefsSystem> sys;
  int run = 0;
  // Reverse order of creation: the system was installed on both the scene and the store, so it
  // goes first.
  auto teardown = [&] {
    sys.reset();
    scene.reset();
    store.reset();
  };
  // Every run overwrites the values the previous run stored (the common case: counters).
  auto setup = [&] {
    teardown();
    fs::remove_all(dir);
    store = PrefsStore::Open(PrefsStore::DefaultPath(dir.string()));
    Prefs::SetCurrent(store.get());
    scene = std::make_unique<Scene>();
    sys = PrefsSystem::Install(*scene, *store);
    // Seeds every key and runs a frame to commit, so the timed work replaces stored values
    // although the directory was just wiped.
    for (const std::string& k : keys) Prefs::SetInt(k, -1);
    scene->Frame(1.0 / 60);
    ++run;
  };
  auto work = [&] {
    // Two thirds of the keys also change type, from the seeded int to a float or string. In run 2,
    // key 3 becomes 200003 and key 4 becomes 4.0.
    for (size_t i = 0; i < keys.size(); ++i) {
      // A third each of ints, floats and strings.
      switch (i % 3) {
        case 0: Prefs::SetInt(keys[i], run * 100000 + static_cast<int>(i)); break;
        case 1: Prefs::SetFloat(keys[i], run + i * 0.5f); break;
        default: Prefs::SetString(keys[i], "value " + std::to_string(run + i)); break;
      }
    }
    scene->Frame(1.0 / 60);
  };
  bench::Result r = bench::Repeat(15, setup, work);
  r.extra["writes_per_frame"] = static_cast<double>(keys.size());
  // Must be read before the loop below, whose teardown destroys this store.
  r.extra["pending_after_frame"] = static_cast<double>(store->pendingWrites());

  // First-time inserts into an empty file, for comparison.
  std::vector<double> inserts;
  for (int i = 0; i < 5; ++i) {
    teardown();
    fs::remove_all(dir);
    store = PrefsStore::Open(PrefsStore::DefaultPath(dir.string()));
    Prefs::SetCurrent(store.get());
    scene = std::make_unique<Scene>();
    sys = PrefsSystem::Install(*scene, *store);
    // Wiping and opening stay outside the timer; the frame is inside because it does the commit.
    // All values are ints here, unlike the mixed writes above.
    inserts.push_back(bench::TimeMs([&] {
      for (const std::string& k : keys) Prefs::SetInt(k, 1);
      scene->Frame(1.0 / 60);
    }));
  }
  r.extra["insert_median_ms"] = bench::Median(inserts);
  teardown();
  fs::remove_all(dir);
  return r;
}

QORM_BENCH_CASE("prefs_write_10000", PrefsWrite10000);
}  // namespace
