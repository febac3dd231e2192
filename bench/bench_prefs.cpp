// Latency of the SQLite preference store, per operation: median and 99th percentile of a durable
// write (committed and synced before it returns) and of a read (served from memory).
//
// The database goes to a fresh folder under $BUSGAME_BENCH_DIR (default: the system temp folder);
// point it at the disk you care about, since a write's latency is mostly that disk's sync time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sqlite/sqlite_prefs.hpp"
#include "state/pref_keys.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// A scratch folder holding one store, removed afterwards.
struct ScratchStore {
  ScratchStore() {
    const char* base = std::getenv("BUSGAME_BENCH_DIR");
    std::string tmpl = ((base && *base) ? fs::path(base) : fs::temp_directory_path()) / "busgame-bench-XXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed in " + tmpl);
    dir = tmpl;
    prefs = bg::SqlitePrefs::open((dir / bg::kPrefsFileName).string());
    // The game's own keys, so that reads look up a realistically filled table.
    const char* intKeys[] = {keys::ScoreAmount, keys::levelsUnlocked, keys::SelectedLevel, keys::Level,
                             keys::Cash,        keys::tm_bus,         keys::bm_bus,        keys::am_bus,
                             keys::pm_bus,      keys::bust2,          keys::levelZero,     keys::adConsent};
    for (const char* k : intKeys) prefs->setInt(k, 1);
    prefs->setFloat(keys::music, 0.6f);
    prefs->setFloat(keys::sound, 1.0f);
    prefs->setString(keys::ui, "Festive");
  }
  ~ScratchStore() {
    prefs.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
  std::unique_ptr<bg::SqlitePrefs> prefs;
};

/// Sets median_us, p99_us and max_us from per-operation samples in nanoseconds.
void report(benchmark::State& state, std::vector<double>& ns) {
  if (ns.empty()) return;
  std::sort(ns.begin(), ns.end());
  auto at = [&](double q) { return ns[std::min(ns.size() - 1, static_cast<std::size_t>(q * ns.size()))] / 1000.0; };
  state.counters["median_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = ns.back() / 1000.0;
}

template <class Op>
void timeEach(benchmark::State& state, Op op) {
  std::vector<double> ns;
  ns.reserve(1 << 20);
  int i = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    op(i++);
    auto t1 = Clock::now();
    ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
  }
  report(state, ns);
}

void BM_DurableWriteInt(benchmark::State& state) {
  ScratchStore s;
  timeEach(state, [&](int i) { s.prefs->setInt(keys::ScoreAmount, i); });
}

void BM_DurableWriteString(benchmark::State& state) {
  ScratchStore s;
  timeEach(state, [&](int i) { s.prefs->setString(keys::ui, i % 2 ? "Festive" : "Normal"); });
}

void BM_DurableWriteNewKey(benchmark::State& state) {
  ScratchStore s;
  timeEach(state, [&](int i) { s.prefs->setInt("key" + std::to_string(i), i); });
}

void BM_ReadInt(benchmark::State& state) {
  ScratchStore s;
  const std::string key = keys::ScoreAmount;
  timeEach(state, [&](int) { benchmark::DoNotOptimize(s.prefs->getInt(key)); });
}

void BM_ReadString(benchmark::State& state) {
  ScratchStore s;
  const std::string key = keys::ui;
  timeEach(state, [&](int) { benchmark::DoNotOptimize(s.prefs->getString(key)); });
}

void BM_ReadAbsent(benchmark::State& state) {
  ScratchStore s;
  const std::string key = keys::SelectedCar;
  timeEach(state, [&](int) { benchmark::DoNotOptimize(s.prefs->getInt(key)); });
}

// Clock overhead, to read the read figures against: two clock reads around nothing.
void BM_ClockOverhead(benchmark::State& state) {
  timeEach(state, [](int) {});
}

}  // namespace

BENCHMARK(BM_DurableWriteInt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DurableWriteString)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DurableWriteNewKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadInt);
BENCHMARK(BM_ReadString);
BENCHMARK(BM_ReadAbsent);
BENCHMARK(BM_ClockOverhead);

BENCHMARK_MAIN();
