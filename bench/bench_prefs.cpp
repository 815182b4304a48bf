// Saved-progress store costs. The game writes keys from per-frame code (the mode page rewrites its
// unlock keys every frame), so an unchanged SetInt must stay a map lookup that never reaches SQLite.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/log/log.h"
#include "platform/prefs/prefs_store.h"

namespace {

namespace fs = std::filesystem;

void BM_SetIntUnchanged(benchmark::State& state) {
  auto store = zv::PrefsStore::InMemory();
  store->SetInt("1Level0", 1);
  store->Flush();
  const auto before = store->WriteTransactions();
  double now = 0;
  for (auto _ : state) {
    store->SetInt("1Level0", 1);
    store->Tick(now += 0.016);
  }
  store->Flush();
  const auto delta = store->WriteTransactions() - before;
  state.counters["write_transactions"] = static_cast<double>(delta);
  if (delta != 0) state.SkipWithError("an unchanged SetInt wrote to the database");
}
BENCHMARK(BM_SetIntUnchanged);

// One changed key and its transaction. Arg 0: in-memory database (SQLite's own cost); arg 1: a file on
// disk in WAL mode with synchronous=FULL (adds the fsync the game pays at most once a second).
void BM_SetIntChangedFlush(benchmark::State& state) {
  zv::log::SetEchoToStderr(false);
  fs::path dir;
  std::unique_ptr<zv::PrefsStore> store;
  if (state.range(0) == 0) {
    store = zv::PrefsStore::InMemory();
  } else {
    std::string tmpl = (fs::temp_directory_path() / "zv-bench-prefs-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    store = zv::PrefsStore::Open(dir / "prefs.db");
  }
  int value = 0;
  for (auto _ : state) {
    store->SetInt("Cash", ++value);
    store->Flush();
  }
  state.counters["write_transactions"] = static_cast<double>(store->WriteTransactions());
  state.SetLabel(state.range(0) == 0 ? "memory" : "file");
  store.reset();
  if (!dir.empty()) fs::remove_all(dir);
  zv::log::SetEchoToStderr(true);
}
BENCHMARK(BM_SetIntChangedFlush)->Arg(0)->Arg(1);

}  // namespace
