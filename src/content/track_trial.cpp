/*
 * Runs one simulated race and reports how the cars did. BuildTrialScene makes the level objects,
 * two car templates, a FinishProbe on the finish line and a TrialDirector, whose Start switches
 * the raced level on, places the cars and schedules the handover of control. RunTrial steps the
 * engine frame by frame, tracking top speeds and the probe's crossings, and copies the rest from
 * the cars at the end. Crossings are matched to cars by name.
 */
#include "content/track_trial.h"

#include <algorithm>
#include <set>

#include "content/track_builder.h"
#include "core/object_names.h"
#include "core/tags.h"
#include "platform/engine/engine.h"
#include "platform/vehicle/vehicle.h"

namespace zv {

namespace {

constexpr int kLevelObjects = 20;

struct Tuning {
  float maxspeed, torque, rpm, brake;
};
// A spread like the game's garage: slower and gentler to faster and stronger.
constexpr Tuning kTunings[] = {
    {200, 520, 4200, 2800}, {215, 580, 4500, 3000}, {230, 650, 4800, 3200}, {245, 720, 5200, 3400}};

// Places the cars and hands them control, as the race's spawner and countdown would.
class TrialDirector : public Component {
  ZV_COMPONENT(TrialDirector)
 public:
  TrialOptions options;
  Ref<SceneObject> level;
  Ref<SceneObject> aiTemplate, playerTemplate;
  Ref<FinishProbe> probe;
  std::vector<Ref<SceneObject>> cars;
  double controlAt = 0;

  void Start() override {
    SceneObject* lv = level.get();
    lv->SetActive(true);
    SceneObject* grid = lv->FindChild(names::kSpawnPoints);
    auto* path = lv->FindChild(names::kWaypoints)->GetComponent<WaypointPath>();
    const int gridSlots = static_cast<int>(grid->childCount());
    int number = 1;
    auto tune = [&](SceneObject* car, bool ai) {
      // The random draws follow one another in a seeded sequence, so adding, dropping or moving
      // one changes what later cars get for the same seed.
      const Tuning& t = kTunings[Random::Range(0, 4)];
      auto* vc = car->GetComponent<VehicleController>();
      vc->maxspeed = t.maxspeed;
      vc->maxEngineTorque = t.torque;
      vc->maxEngineTorqueAtRpm = t.rpm;
      vc->brakeTorque = t.brake;
      vc->nitroReserve = 50;
      auto* ai_ = car->GetComponent<AiDriver>();
      ai_->waypointPath = path;
      ai_->skill = ai ? 0.82f + 0.18f * Random::Value() : 0.95f;
      ai_->aggression = Random::Value();
      ai_->SetEnabled(true);  // the player's car on autopilot
    };
    // Extra AI cars for stress runs: rows of three further up the road.
    for (int k = 0; k < options.cars - gridSlots; ++k) {
      // Row k / 3, lane k % 3: k = 4 goes 49 m along the path in the middle lane. With no more
      // cars than grid slots the loop does not run.
      const float s = 40.0f + 9.0f * static_cast<float>(k / 3);
      Vec2 dir;
      const Vec3 on = path->PointAt(s, &dir);
      const float lane = (static_cast<float>(k % 3) - 1.0f) * 3.8f;
      // Turning dir by a right angle gives the sideways step: heading along +z, dir is (0, 1) and
      // a lane of 3.8 moves the car 3.8 m in +x.
      const Vec3 p(on.x + dir.y * lane, on.y, on.z - dir.x * lane);
      SceneObject* car = Engine::Current().Instantiate(*aiTemplate, p, EulerDeg(0, glm::degrees(std::atan2(dir.x, dir.y))));
      // The running number keeps names distinct, which RunTrial needs to tell the cars' crossings
      // apart.
      car->name = "Player " + std::to_string(number++);
      tune(car, true);
      cars.emplace_back(car);
    }
    const int onGrid = std::min(options.cars, gridSlots);
    for (int i = 0; i < onGrid; ++i) {
      // With three cars and five slots, the AI cars take slots 0 and 1 and the player slot 4.
      const bool player = i == onGrid - 1;
      // The player's car takes the last slot, as in the race.
      SceneObject* slot = grid->GetChild(player ? static_cast<std::size_t>(gridSlots - 1) : static_cast<std::size_t>(i));
      SceneObject* car = Engine::Current().Instantiate(player ? *playerTemplate : *aiTemplate, slot->position(), slot->rotation());
      car->name = "Player " + std::to_string(number++);
      tune(car, !player);
      cars.emplace_back(car);
    }
    InvokeFn("GiveControl", options.startDelay, [this] {
      // Finish times are measured from here, not from the start of the simulation.
      controlAt = Engine::Current().time();
      for (auto& c : cars)
        if (SceneObject* o = c.get()) o->GetComponent<VehicleController>()->canControl = true;
    });
  }
};

}  // namespace

// A car is added again each time it enters, so readers must allow for repeats.
void FinishProbe::OnTriggerEnter(SceneObject& other) {
  if (other.tag == tags::kPlayer || other.tag == tags::kAiCar) crossings.push_back({other.name, Engine::Current().time()});
}

void BuildTrialScene(Scene& s, const TrialOptions& o) {
  SceneObject* levelRoot = s.CreateObject("Levels");
  std::vector<SceneObject*> levels(static_cast<std::size_t>(kLevelObjects), nullptr);
  for (int i = 0; i < kLevelObjects; ++i) {
    // Skipped levels stay null in the list, keeping each index equal to its level number, which
    // BuildTrackLevels relies on.
    if (!o.allLevels && i != o.level) continue;
    SceneObject* lv = levelRoot->CreateChild("Level " + std::to_string(i));
    lv->SetActive(false);
    levels[static_cast<std::size_t>(i)] = lv;
  }
  BuildTrackLevels(s, levels);
  SceneObject* level = levels[static_cast<std::size_t>(std::clamp(o.level, 0, kLevelObjects - 1))];
  FinishProbe* probe = level->FindChild(names::kFinishLine)->AddComponent<FinishProbe>();

  SceneObject* ai = s.CreateTemplate("AI Car");
  ai->tag = tags::kAiCar;
  AssembleCar(*ai, true);
  SceneObject* player = s.CreateTemplate("Player Car");
  player->tag = tags::kPlayer;
  AssembleCar(*player, false);

  auto* director = s.CreateObject("Trial")->AddComponent<TrialDirector>();
  director->options = o;
  director->level = level;
  director->aiTemplate = ai;
  director->playerTemplate = player;
  director->probe = probe;
}

TrialResult RunTrial(const TrialOptions& o) {
  Engine engine;
  engine.SeedRandom(o.seed);
  const int idx = engine.RegisterScene("Trial", [o](Scene& s) { BuildTrialScene(s, o); });
  engine.LoadSceneNow(idx);
  auto* director = engine.FindObjectOfType<TrialDirector>();
  FinishProbe* probe = director->probe.get();

  TrialResult r;
  std::vector<float> topSpeed;
  std::size_t counted = 0;
  std::vector<Ref<VehicleController>> controllers;
  // The limit leaves maxSeconds of racing after the delay: 300 s with a 1 s delay ends at about
  // 301 s of simulated time.
  while (engine.time() < o.maxSeconds + o.startDelay) {
    engine.Frame(o.frameSeconds);
    // The cars exist only once the director's Start has run. A change in their number rebuilds
    // both lists, so index i means the same car in each.
    if (controllers.size() != director->cars.size()) {
      controllers.clear();
      for (auto& c : director->cars) controllers.emplace_back(c->GetComponent<VehicleController>());
      topSpeed.assign(controllers.size(), 0.0f);
    }
    for (std::size_t i = 0; i < controllers.size(); ++i)
      if (VehicleController* vc = controllers[i].get()) topSpeed[i] = std::max(topSpeed[i], vc->speed);
    // Recounts only when a new crossing has come in. The set drops repeats, so one car crossing
    // twice cannot stand in for another still racing.
    if (o.stopWhenFinished && !director->cars.empty() && probe->crossings.size() != counted) {
      counted = probe->crossings.size();
      std::set<std::string> seen;
      for (auto& c : probe->crossings) seen.insert(c.name);
      if (seen.size() >= director->cars.size()) break;
    }
  }
  SceneObject* level = director->level.get();
  if (auto* shape = level->FindChild(names::kRoad)->GetComponent<TrackShape>()) {
    r.track = shape->trackName;
    r.raceLength = shape->raceLength;
  }
  for (std::size_t i = 0; i < director->cars.size(); ++i) {
    SceneObject* c = director->cars[i].get();
    if (!c) continue;
    TrialCar tc;
    tc.name = c->name;
    tc.tag = c->tag;
    // The first crossing counts: entering at 91 s with control given at 1 s makes 90 s.
    for (auto& x : probe->crossings)
      if (x.name == c->name) {
        tc.finished = true;
        tc.finishTime = static_cast<float>(x.time - director->controlAt);
        break;
      }
    auto* ai = c->GetComponent<AiDriver>();
    tc.recoveries = ai->recoveries;
    tc.resets = ai->resets;
    tc.progress = ai->progress;
    tc.position = c->position();
    tc.heading = HeadingDeg(c->rotation());
    tc.maxSpeed = i < topSpeed.size() ? topSpeed[i] : 0.0f;
    r.cars.push_back(tc);
  }
  // Includes the start delay, unlike finishTime.
  r.simSeconds = static_cast<float>(engine.time());
  r.frames = engine.frameCount();
  r.physicsSteps = engine.fixedStepCount();
  return r;
}

}  // namespace zv
