// From the boot scene to a menu that takes taps, as wall time: the frames run as fast as they can, so
// the figure is the game's own cost (building and activating three scenes) on top of the authored
// waits (the consent screen's 0.3 s, which here passes in simulated frames). Target: at most 100 ms.
#include <benchmark/benchmark.h>

#include "content/scenes.h"
#include "core/game_constants.h"
#include "frontend/menu.h"
#include "platform/analytics/analytics.h"
#include "platform/engine/engine.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/event_system.h"

using namespace zv;

namespace {

constexpr float kFrame = 1.0f / 60;

// Runs frames until the menu has had its first frame; returns the frames run (0: it never came).
int RunToMenu(Engine& engine) {
  for (int frame = 1; frame <= 600; ++frame) {
    engine.Frame(kFrame);
    if (Menu::instance && Menu::instance->started()) return frame;
  }
  return 0;
}

void BootToMenu(benchmark::State& state, bool firstRun) {
  Analytics::UseMemorySink();
  for (auto _ : state) {
    auto store = PrefsStore::InMemory();
    Prefs::Use(store.get());
    if (!firstRun) {
      store->SetInt("FirstPlay", 1);
      store->SetInt("privace_once", 1);
    }
    GameConstants::Reset();
    {
      Engine engine;
      RegisterGameScenes(engine);
      engine.LoadSceneNow(0);
      if (firstRun) {
        // The player's two taps, as early as the screens allow.
        engine.Frame(kFrame);
        UiEventSystem::ClickPath(engine, "Canvas/First Run Panel/Confirm Button");
        for (int i = 0; i < 60 && engine.activeScene()->name() != "Consent"; ++i) engine.Frame(kFrame);
        UiEventSystem::ClickPath(engine, "Canvas/Privacy Panel/Accept Button");
      }
      const int frames = RunToMenu(engine);
      if (frames == 0) state.SkipWithError("the menu never came");
      state.counters["frames"] = frames;
      state.PauseTiming();  // tearing the scenes down is not part of the start
    }
    Prefs::Use(nullptr);
    state.ResumeTiming();
  }
  Analytics::Close();
}

// The very first start of a process also synthesises the sound clips (kept for the rest of the run):
// registered first, with one iteration, it shows that cold cost.
void BM_BootToMenuColdProcess(benchmark::State& state) { BootToMenu(state, false); }
void BM_BootToMenuReturningPlayer(benchmark::State& state) { BootToMenu(state, false); }
void BM_BootToMenuFirstRun(benchmark::State& state) { BootToMenu(state, true); }
BENCHMARK(BM_BootToMenuColdProcess)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BootToMenuReturningPlayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BootToMenuFirstRun)->Unit(benchmark::kMillisecond);

}  // namespace
