// One headless race: loads "GamePlay" for a race type, level and car, lets the autopilot drive the
// player's car once the countdown has released the cars, and steps the engine frame by frame until every
// car has crossed the finish line or the time limit passes. What the command line's `race` and the
// headless tests use.
//
//   Engine engine;
//   RegisterGameScenes(engine);
//   RaceSessionResult r = RunRaceSession(engine, {.type = RaceType::Time, .level = 2, .car = 1, .seed = 7});
//
// The session checks the car data first (a bad car file is refused with the file and field named), sets
// GameConstants (race type, level, car, 4 AI cars, and the mode as the menu sets it: a championship race
// keeps the mode last chosen), seeds the engine's shared generator, and leaves the engine on the finished race scene (its panels, the saved progress the race
// wrote) for the caller to inspect.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/race_type.h"

namespace zv {

class Engine;
class SceneObject;

struct RaceSessionOptions {
  RaceType type = RaceType::Race;
  int level = 0;  // GameConstants::currentLevel
  int car = 0;    // GameConstants::currentCar
  std::uint32_t seed = 1;
  int aiCars = 4;
  enum class Driver {
    Autopilot,  // the player's car's AiDriver drives from the moment the race starts
    None,       // nobody drives the player's car
    Reverse,    // the player only holds the brake (reverse at a standstill) from GO
  } driver = Driver::Autopilot;
  float skill = 1.0f;  // the autopilot drives as a player of this skill would (AiDriver::DriveLikeAPlayer)
  // Off for a race nobody watches: once the first frame has prepared the race, what only feeds the
  // screen is switched off (the wheels' roll and steer, the driving camera, the touch controls, the
  // standings highlight and the HUD's read-outs). The race itself runs the same.
  bool presentation = true;
  double timeLimitSeconds = 600;  // game time from the scene's start
  long maxFrames = 0;             // when above 0, the race stops after this many frames
  float frameSeconds = 1.0f / 60;
  // Called once the scene has loaded, before its first frame, and after every frame (tests, tracing).
  std::function<void(Engine&)> afterLoad{};
  std::function<void(Engine&)> afterFrame{};
  // Called once, in the frame the countdown releases the cars, just after the autopilot (if any) has
  // taken the player's car: where a recorder or a replay joins the player's car.
  std::function<void(Engine&, SceneObject& playerCar)> onRaceStart{};
};

// A car's first crossing of the finish line.
struct FinishCrossing {
  int place = 0;             // order of first crossings, 1 = first
  std::string name;          // race name, "Player 3"
  bool player = false;       // the player's car
  double raceSeconds = 0;    // game time since the race started (the countdown's Go)
  float raceClock = 0;       // the race controller's elapsed time _t at that moment (the results' time)
  int finishLineCount = 0;   // the finish line's count (playerRank) just after this crossing
  bool afterLoss = false;    // the race was already lost (the finish line no longer places anyone)
};

// The standings panel after a frame in which it changed.
struct StandingsChange {
  double gameSeconds = 0;  // game time from the scene's start
  std::vector<std::string> lines;
};

// A row of the results table as the finish line filled it.
struct ResultRow {
  int row = 0;
  std::string driver, car, time;
};

struct RaceSessionResult {
  bool loaded = false;  // the race scene loaded and prepared a race
  std::string error;    // why not, when it did not
  int levelObject = -1;  // index of the level object raced (temp_Level)
  bool started = false;  // the countdown released the cars
  double startedAtSeconds = 0;  // game time from the scene's start to the release
  // "won" (the level was completed), "lost" (the clock ran out first) or "unfinished".
  std::string outcome = "unfinished";
  int place = 0;   // the player's place as the finish line counted it; 0 if it did not finish or had lost
  int score = 0;   // the win's score
  int cashBefore = 0, cashAfter = 0;
  std::vector<FinishCrossing> finishOrder;
  std::vector<StandingsChange> standingsChanges;
  std::vector<std::string> finalStandings;
  std::vector<ResultRow> results;
  long frames = 0;
  // How often a driver (the autopilot included) backed out of a jam, or was put back onto the path.
  int aiRecoveries = 0, aiResets = 0;
  double gameSeconds = 0;  // game time from the scene's start
  double wallSeconds = 0;
  // The steady clock (CLOCK_MONOTONIC on Linux, in seconds) once the first frame had run: a caller that
  // noted the same clock when it started the process has the process's start-up time.
  double firstFrameClockSeconds = 0;
  // The process's CPU time (user and system, all threads) once the first frame had run.
  double firstFrameCpuSeconds = 0;
};

RaceSessionResult RunRaceSession(Engine& engine, const RaceSessionOptions& options);

}  // namespace zv
