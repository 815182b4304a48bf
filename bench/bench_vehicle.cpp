// Driving costs. Targets: a whole headless race of five cars runs at least 1000x real time on one
// core (counter sim_x_realtime); a stress scene of 100 AI cars on one track costs at most 2 ms per
// 60 fps frame (the time per iteration of BM_HundredCarsFrame); and a field of 1,000 AI cars costs at
// most 3 ms per 60 Hz frame with the cost per car flat: BM_ManyCarsFrame/1000's per_car_vs_20 (its cost
// per car over the 20-car field's) at most 1.3.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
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

// The road of the many-car runs: a closed loop of `length` metres, 12 m wide, a circle whose radius
// swings by 30 m eight times a lap (long bends to steer through), waypoints every 5 m.
zv::WaypointPath* BuildLoopRoad(zv::Scene& s, float length) {
  zv::SceneObject* o = s.CreateObject("Waypoints Container");
  auto* path = o->AddComponent<zv::WaypointPath>();
  path->closedLoop = true;
  path->width = 12.0f;
  const int points = static_cast<int>(length / 5.0f);
  const float r0 = length / 6.2831853f;
  for (int i = 0; i < points; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(points);
    const float r = r0 + 30.0f * std::sin(8.0f * a);
    o->CreateChild("Waypoint " + std::to_string(i))->SetPosition(zv::Vec3(r * std::cos(a), 0.0f, r * std::sin(a)));
  }
  return path;
}

// This thread's processor time, s: on a shared machine steadier than the wall clock.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// One 60 Hz frame of a field of N AI cars (the Arg) on a loop road: the physics world, the cars'
// bodies, controllers and drivers, nothing of the race rules. The road is the same for every N and the
// field is packed alike (rows of three every 12 m). A driver looks at the cars within 70 m: in the
// 20-car pack (84 m long) that is about 19 cars, inside a longer pack about 33, so the ratio of the
// 1,000-car field to the 20-car one counts that traffic as well as the size of the field.
// Measured over 10 s of racing after 3 s of getting going. Counters: cars; us_per_car (the frame's
// processor time per car); box2d_step_us_per_car (the part of it inside Box2D's own step, by the
// steady clock); per_car_vs_20 (us_per_car over the 20-car field's last run in this process);
// mean_kmh (the field is racing).
void BM_ManyCarsFrame(benchmark::State& state) {
  zv::log::SetEchoToStderr(false);
  const int n = static_cast<int>(state.range(0));
  const float rowGap = 12.0f;
  const float length = 6000.0f;  // room for 1,000 cars (a pack of 4 km) and more
  zv::Engine engine;
  engine.SeedRandom(7);
  zv::WaypointPath* path = nullptr;
  zv::SceneObject* car = nullptr;
  const int idx = engine.RegisterScene("Field", [&path, &car, length](zv::Scene& s) {
    s.CreateObject("Physics")->AddComponent<zv::PhysicsWorld>();
    path = BuildLoopRoad(s, length);
    car = s.CreateTemplate("AI Car");
    car->tag = "AICar";
    zv::AssembleCar(*car, true);
  });
  engine.LoadSceneNow(idx);
  for (int k = 0; k < n; ++k) {
    // The front row first, so that creation order runs from the head of the pack to its tail.
    const int row = k / 3;
    const float along = length - 10.0f - rowGap * static_cast<float>(row);
    zv::Vec2 dir;
    const zv::Vec3 on = path->PointAt(along, &dir);
    const float lane = (static_cast<float>(k % 3) - 1.0f) * 3.8f;
    zv::SceneObject* c = engine.Instantiate(*car, zv::Vec3(on.x + dir.y * lane, 0.0f, on.z - dir.x * lane),
                                            zv::EulerDeg(0, glm::degrees(std::atan2(dir.x, dir.y))));
    c->name = "Car " + std::to_string(k + 1);
    auto* vc = c->GetComponent<zv::VehicleController>();
    vc->maxspeed = 200.0f + 45.0f * zv::Random::Value();
    vc->canControl = true;
    auto* ai = c->GetComponent<zv::AiDriver>();
    ai->waypointPath = path;
    ai->skill = 0.82f + 0.18f * zv::Random::Value();
    ai->aggression = zv::Random::Value();
  }
  engine.RunSeconds(3.0f);  // on the move
  zv::PhysicsWorld* w = zv::PhysicsWorld::Of(engine.activeScene());
  w->timeSteps = true;
  double kmh = 0, seconds = 0;
  long samples = 0, frame = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    engine.Frame(1.0f / 60.0f);
    seconds += ThreadSeconds() - t0;
    if (++frame % 60 == 0) {
      state.PauseTiming();
      for (zv::CarBody* c : w->cars()) kmh += c->controller()->speed;
      samples += static_cast<long>(w->cars().size());
      state.ResumeTiming();
    }
  }
  const double usPerCar = 1e6 * seconds / static_cast<double>(frame) / static_cast<double>(n);
  static double usPerCarOf20 = 0;  // the 20-car field's, for the ratio
  if (n == 20) usPerCarOf20 = usPerCar;
  state.counters["cars"] = static_cast<double>(w->cars().size());
  state.counters["us_per_car"] = usPerCar;
  state.counters["box2d_step_us_per_car"] = 1e6 * w->stepSeconds / static_cast<double>(frame) / static_cast<double>(n);
  if (n != 20 && usPerCarOf20 > 0) state.counters["per_car_vs_20"] = usPerCar / usPerCarOf20;
  state.counters["mean_kmh"] = samples ? kmh / static_cast<double>(samples) : 0.0;
}
// Four runs of each field, which run_bench.py (with --benchmark_enable_random_interleaving) shuffles
// among each other: the machine's slow and fast minutes then fall on the 20-car and the 1,000-car fields
// alike, and the ratio of their medians compares like with like.
BENCHMARK(BM_ManyCarsFrame)
    ->Arg(20)
    ->Arg(200)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(10 * 60)
    ->Repetitions(4);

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
