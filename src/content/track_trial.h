// A trial race on one track: the vehicle package and the track content alone, without the race rules.
// The cars are assembled the way the game's templates are (root with tag, CarBody, VehicleController,
// AiDriver), placed on the level's spawn points and all driven by their AiDriver (the "player" on
// autopilot). Used by the tests and benchmarks of the tracks and the driving, and for tuning tracks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/scene.h"

namespace zv {

struct TrialOptions {
  int level = 0;                // level object raced
  std::uint32_t seed = 1;       // Engine::SeedRandom
  int cars = 5;                 // 5: the grid's spawn points (the last one is the player's); more: extra
                                //    AI cars in rows further up the road (stress runs)
  bool allLevels = true;        // build every level object, as the race scene does (only one is active)
  float startDelay = 1.0f;      // seconds on the grid before the cars get control
  float maxSeconds = 300.0f;    // simulated seconds before giving up
  float frameSeconds = 1.0f / 60.0f;
  bool stopWhenFinished = true; // end as soon as every car has crossed the finish line
};

struct TrialCar {
  std::string name;
  std::string tag;
  bool finished = false;
  float finishTime = 0;   // simulated seconds from the start of control
  int recoveries = 0;
  int resets = 0;
  Vec3 position{0.0f};
  float heading = 0;
  float progress = 0;     // along the AI line, m
  float maxSpeed = 0;     // km/h seen
};

struct TrialResult {
  std::string track;
  float raceLength = 0;
  std::vector<TrialCar> cars;
  float simSeconds = 0;
  long frames = 0;
  long physicsSteps = 0;
};

// Records every car that enters the finish line (a test probe on the "Finish Line" object).
class FinishProbe : public Component {
  ZV_COMPONENT(FinishProbe)
 public:
  struct Crossing {
    std::string name;
    double time;
  };
  std::vector<Crossing> crossings;
  void OnTriggerEnter(SceneObject& other) override;
};

// Builds the trial scene into `s`: the levels (one active), five (or more) cars on the grid.
void BuildTrialScene(Scene& s, const TrialOptions& o);
// Runs one trial with an engine of its own.
TrialResult RunTrial(const TrialOptions& o);

}  // namespace zv
