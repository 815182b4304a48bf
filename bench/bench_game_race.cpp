// One whole race of the real game, headless: the race scene with its controller, five cars, standings,
// finish line and HUD, from the scene load to the last car across the line, the player on autopilot.
#include <benchmark/benchmark.h>

#include "app/game_app.h"
#include "content/race_session.h"
#include "core/prefs_keys.h"
#include "platform/log/log.h"

using namespace zv;

namespace {

void BM_GameRace(benchmark::State& state) {
  log::SetEchoToStderr(false);
  double simulated = 0, wall = 0;
  for (auto _ : state) {
    GameApp app(GameApp::Options{{}, 1});
    keys::SeedFirstRun();
    RaceSessionOptions o;
    o.type = RaceType::Race;
    o.level = static_cast<int>(state.range(0));
    o.seed = 1;
    const RaceSessionResult r = RunRaceSession(app.engine(), o);
    simulated += r.gameSeconds;
    wall += r.wallSeconds;
    benchmark::DoNotOptimize(r.place);
  }
  state.counters["game_s_per_race"] = simulated / static_cast<double>(state.iterations());
  state.counters["sim_x_realtime"] = wall > 0 ? simulated / wall : 0;
}
BENCHMARK(BM_GameRace)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
