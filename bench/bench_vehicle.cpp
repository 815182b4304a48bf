// Driving costs. Targets: a whole headless race of five cars runs at least 1000x real time on one
// core (counter sim_x_realtime), and a stress scene of 100 AI cars on one track costs at most 2 ms per
// 60 fps frame (the time per iteration of BM_HundredCarsFrame).
#include <benchmark/benchmark.h>

#include <string>

#include "content/track_builder.h"
#include "content/track_trial.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/vehicle/vehicle.h"

namespace {

// One whole race: the race scene's 20 level objects built (one active), five cars from the grid to
// the finish line, all driven by their AI. Arg: the level object.
void BM_HeadlessRace(benchmark::State& state) {
  zv::log::SetEchoToStderr(false);
  zv::TrialOptions o;
  o.level = static_cast<int>(state.range(0));
  double sim = 0;
  long frames = 0;
  std::uint32_t seed = 1;
  std::string track;
  for (auto _ : state) {
    o.seed = seed++;
    const zv::TrialResult r = zv::RunTrial(o);
    sim += r.simSeconds;
    frames += r.frames;
    track = r.track;
    for (const auto& c : r.cars)
      if (!c.finished) state.SkipWithError(("a car did not finish on " + r.track).c_str());
  }
  state.SetLabel(track);
  // Simulated seconds per wall second.
  state.counters["sim_x_realtime"] = benchmark::Counter(sim, benchmark::Counter::kIsRate);
  state.counters["frames_per_race"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HeadlessRace)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Arg(19)->Unit(benchmark::kMillisecond);

// One 60 fps frame of a race with 100 AI cars on one track (the stress scene): 40 s of racing from
// a rolling start, measured frame by frame; mean_kmh is the cars' average speed over those frames.
void BM_HundredCarsFrame(benchmark::State& state) {
  zv::log::SetEchoToStderr(false);
  zv::Engine engine;
  engine.SeedRandom(5);
  zv::TrialOptions o;
  o.level = static_cast<int>(state.range(0));
  o.cars = 100;
  o.startDelay = 0.5f;
  const int idx = engine.RegisterScene("Stress", [o](zv::Scene& s) { zv::BuildTrialScene(s, o); });
  engine.LoadSceneNow(idx);
  engine.RunSeconds(3.0f);  // on the move
  zv::PhysicsWorld* w = zv::PhysicsWorld::Of(engine.activeScene());
  double kmh = 0;
  long samples = 0, frame = 0;
  for (auto _ : state) {
    engine.Frame(1.0f / 60.0f);
    if (++frame % 60 == 0) {
      state.PauseTiming();
      for (zv::CarBody* car : w->cars()) kmh += car->controller()->speed;
      samples += static_cast<long>(w->cars().size());
      state.ResumeTiming();
    }
  }
  state.counters["mean_kmh"] = samples ? kmh / static_cast<double>(samples) : 0.0;
  state.counters["cars"] = static_cast<double>(w->cars().size());
  state.counters["bodies"] = static_cast<double>(w->bodyCount());
}
BENCHMARK(BM_HundredCarsFrame)->Arg(0)->Arg(19)->Unit(benchmark::kMicrosecond)->Iterations(40 * 60);

// The track build alone: all 20 level objects of the race scene (tracks parsed once and cached).
void BM_BuildTrackLevels(benchmark::State& state) {
  zv::log::SetEchoToStderr(false);
  for (auto _ : state) {
    zv::Engine engine;
    const int idx = engine.RegisterScene("Levels", [](zv::Scene& s) {
      zv::SceneObject* root = s.CreateObject("Levels");
      std::vector<zv::SceneObject*> levels;
      for (int i = 0; i < 20; ++i) {
        levels.push_back(root->CreateChild("Level " + std::to_string(i)));
        levels.back()->SetActive(false);
      }
      zv::BuildTrackLevels(s, levels);
    });
    engine.LoadSceneNow(idx);
    benchmark::DoNotOptimize(engine.activeScene());
  }
}
BENCHMARK(BM_BuildTrackLevels)->Unit(benchmark::kMillisecond);

}  // namespace
