#include "content/race_session.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <set>

#include "content/cars.h"
#include "content/levels.h"
#include "content/track_builder.h"
#include "content/track_def.h"
#include "core/game_constants.h"
#include "core/object_names.h"
#include "core/prefs_keys.h"
#include "core/scene_names.h"
#include "core/tags.h"
#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/vehicle/touch_controls.h"
#include "platform/vehicle/vehicle.h"
#include "presentation/car_wheels.h"
#include "presentation/screen_fade.h"
#include "race/car_spawner.h"
#include "race/finish_line.h"
#include "race/game_manager.h"
#include "race/level_manager.h"
#include "race/race_readouts.h"
#include "race/standings.h"

namespace zv {

namespace {

// Watches the finish line of the raced level and notes each car's first crossing. It sits after the
// FinishScript on the same object, so the finish line has counted the car when this sees it.
class FinishWatch : public Component {
  ZV_COMPONENT(FinishWatch)
 public:
  std::vector<FinishCrossing>* out = nullptr;
  const double* startedAt = nullptr;

  void OnTriggerEnter(SceneObject& other) override {
    if (!out || (other.tag != tags::kPlayer && other.tag != tags::kAiCar)) return;
    if (!seen_.insert(other.name).second) return;
    GameManager* gm = GameManager::instance;
    FinishCrossing c;
    c.place = static_cast<int>(out->size()) + 1;
    c.name = other.name;
    c.player = gm && gm->playerCar_inScene.get() == &other;
    c.raceSeconds = Engine::Current().time() - (startedAt ? *startedAt : 0.0);
    c.raceClock = gm ? gm->_t : 0.0f;
    c.finishLineCount = gm ? gm->playerRank : 0;
    c.afterLoss = gm && gm->levelFail;
    out->push_back(c);
  }

 private:
  std::set<std::string> seen_;
};

SceneObject* FindFinishLine(SceneObject& level) {
  SceneObject* found = nullptr;
  level.Walk([&](SceneObject& o) {
    if (found) return false;
    if (o.name == names::kFinishLine) found = &o;
    return !found;
  });
  return found;
}

// Calls f(text) for each line the standings panel shows for `racers` cars, top first; stops early when f
// returns false.
template <class F>
void VisitStandings(int racers, F&& f) {
  RankManager* rm = RankManager::instance;
  if (!rm) return;
  for (int i = 0; i < racers && i < static_cast<int>(rm->txtRanks.size()); ++i)
    if (const TextLabel* l = rm->txtRanks[static_cast<std::size_t>(i)].get())
      if (!f(l->text)) return;
}

std::vector<std::string> StandingsLines(int racers) {
  std::vector<std::string> lines;
  VisitStandings(racers, [&lines](const std::string& text) {
    lines.push_back(text);
    return true;
  });
  return lines;
}

// Whether the panel shows `lines` now (compared in place: asked every frame, and the panel seldom changes).
bool SameStandings(int racers, const std::vector<std::string>& lines) {
  std::size_t n = 0;
  bool same = true;
  VisitStandings(racers, [&](const std::string& text) {
    same = n < lines.size() && lines[n] == text;
    ++n;
    return same;
  });
  return same && n == lines.size();
}

std::vector<ResultRow> ResultsTable(SceneObject* finishLine) {
  std::vector<ResultRow> rows;
  FinishScript* fs = finishLine ? finishLine->GetComponent<FinishScript>() : nullptr;
  if (!fs) return rows;
  const Ref<TextLabel>* cells[5][3] = {{&fs->p1name, &fs->car1name, &fs->time1},
                                       {&fs->p2name, &fs->car2name, &fs->time2},
                                       {&fs->p3name, &fs->car3name, &fs->time3},
                                       {&fs->p4name, &fs->car4name, &fs->time4},
                                       {&fs->p5name, &fs->car5name, &fs->time5}};
  auto text = [](const Ref<TextLabel>* l) { return l->get() ? l->get()->text : std::string(); };
  for (int r = 0; r < 5; ++r) {
    ResultRow row{r + 1, text(cells[r][0]), text(cells[r][1]), text(cells[r][2])};
    if (!row.driver.empty() || !row.time.empty()) rows.push_back(row);
  }
  return rows;
}

// Switches off every component of the types T... (what only feeds the screen, in a race nobody watches).
template <class... T>
void SwitchOff(Engine& engine) {
  (..., [&engine] {
    for (T* c : engine.FindObjectsOfType<T>()) c->SetEnabled(false);
  }());
}

}  // namespace

RaceSessionResult RunRaceSession(Engine& engine, const RaceSessionOptions& o) {
  RaceSessionResult r;
  const auto wallStart = std::chrono::steady_clock::now();
  const int sceneIndex = engine.BuildIndexOf(scenes::kGamePlay);
  if (sceneIndex < 0) {
    r.error = "no scene \"GamePlay\" is registered";
    return r;
  }

  // Bad car data is refused before anything starts, with the file and the field named; the race scene
  // itself would only find an empty line-up.
  try {
    LoadCarCatalog(CarCatalogPath());
    Levels();
  } catch (const DataError& e) {
    r.error = e.what();
    return r;
  }
  // So is a track file that fails its checks: the race scene would race a plain oval in its place, and
  // save that race's progress as the level's.
  if (o.level >= 0) {
    std::string track = TrackFileForLevel(LevelObjectFor(o.type, o.level));
    if (track.empty()) track = TrackFileForLevel(0);  // a placeholder level races level 0's road
    try {
      LoadTrack(TracksDir() / track);
    } catch (const std::exception& e) {  // DataError names the file and the field
      r.error = e.what();
      return r;
    }
  }

  GameConstants::raceType = o.type;
  // As the menu does: a championship race is entered through its level button, which keeps the mode
  // last chosen (its analytics go under that mode, never under a mode 3).
  if (o.type != RaceType::ChampionLeague) GameConstants::currentMode = ModeNumber(o.type);
  GameConstants::currentLevel = o.level;
  GameConstants::currentCar = o.car;
  GameConstants::TotalAi_Cars = o.aiCars;
  engine.SeedRandom(o.seed);
  engine.SetTimeScale(1.0f);
  r.cashBefore = keys::Read(keys::kCash);

  engine.LoadSceneNow(sceneIndex);
  const double sceneStart = engine.time();
  if (o.afterLoad) o.afterLoad(engine);
  GameManager* gm = GameManager::instance;
  if (!gm) {
    r.error = "the race scene has no race controller";
    return r;
  }

  // The race controller trusts its content; a request it cannot race is refused here, before it starts.
  const int cars = static_cast<int>(gm->playerCars.size());
  if (o.car < 0 || o.car >= cars) {
    r.error = "car " + std::to_string(o.car) + " is not in the line-up (cars 0.." + std::to_string(cars - 1) + ")";
    return r;
  }
  const int levelIndex = LevelObjectFor(o.type, o.level);
  const LevelManager* lm = gm->levelManager.get();
  const SceneObject* levelObject =
      lm && levelIndex >= 0 && levelIndex < static_cast<int>(lm->level.size()) ? lm->level[levelIndex].get() : nullptr;
  if (o.level < 0 || !levelObject || !levelObject->FindChild(names::kSpawnPoints)) {
    r.error = "level " + std::to_string(o.level) + " has no track to race";
    return r;
  }

  // The first frame prepares the race: level object, cars, displays.
  engine.Frame(o.frameSeconds);
  ++r.frames;
  r.firstFrameClockSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  r.firstFrameCpuSeconds = static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
  gm = GameManager::instance;
  if (!gm || !gm->playerCar_inScene) {
    r.error = "the race scene prepared no player car (see the log)";
    return r;
  }
  r.loaded = true;
  r.levelObject = gm->temp_Level;
  if (!o.presentation)
    SwitchOff<CarWheels, VehicleCamera, TouchControls, StandingsHighlight, SpeedReadout, GateReadout, ScreenFade>(engine);

  double startedAt = 0;
  SceneObject* finishLine = nullptr;
  if (LevelManager* levels = gm->levelManager.get())
    if (gm->temp_Level >= 0 && gm->temp_Level < static_cast<int>(levels->level.size()))
      if (SceneObject* level = levels->level[static_cast<std::size_t>(gm->temp_Level)].get())
        finishLine = FindFinishLine(*level);
  Ref<FinishWatch> watch;
  if (finishLine) {
    watch = finishLine->AddComponent<FinishWatch>();
    watch->out = &r.finishOrder;
    watch->startedAt = &startedAt;
  } else {
    log::Error("race session: the raced level has no \"Finish Line\"; finishes are not recorded");
  }

  const int racers = static_cast<int>(gm->allCarsInScene.size());
  std::vector<std::string> lastLines;
  bool autopilotOn = false;
  bool reversing = false;
  bool raceStartCalled = false;
  while (engine.time() - sceneStart < o.timeLimitSeconds) {
    engine.Frame(o.frameSeconds);
    ++r.frames;
    gm = GameManager::instance;
    if (!gm || engine.activeScene() == nullptr || engine.activeScene()->name() != scenes::kGamePlay) break;

    if (!r.started && gm->isGameStarted) {
      r.started = true;
      startedAt = engine.time();
    }
    if (r.started && !autopilotOn && o.driver == RaceSessionOptions::Driver::Autopilot) {
      autopilotOn = true;
      if (SceneObject* car = gm->playerCar_inScene.get())
        if (auto* ai = car->GetComponent<AiDriver>()) {
          if (!ai->waypointPath && gm->carSpawner) ai->waypointPath = gm->carSpawner->waypointsContainer;
          ai->DriveLikeAPlayer(o.skill);
          ai->SetEnabled(true);
        }
    }
    if (r.started && !reversing && o.driver == RaceSessionOptions::Driver::Reverse) {
      reversing = true;
      Input::SetAxis("Vertical", -1.0f);  // the brake held: reverse once the car stands
    }
    if (r.started && !raceStartCalled) {
      raceStartCalled = true;
      if (SceneObject* car = gm->playerCar_inScene.get(); car && o.onRaceStart) o.onRaceStart(engine, *car);
    }

    if (!SameStandings(racers, lastLines)) {
      lastLines = StandingsLines(racers);
      r.standingsChanges.push_back({engine.time() - sceneStart, lastLines});
    }

    if (o.afterFrame) o.afterFrame(engine);

    if (r.outcome == "unfinished") {
      if (gm->levelWon) r.outcome = "won";
      else if (gm->levelFail) r.outcome = "lost";
    }
    // Done when every car has crossed; after a loss the player's crossing no longer counts, so the AI
    // cars alone decide.
    const bool playerDone = std::any_of(r.finishOrder.begin(), r.finishOrder.end(),
                                        [](const FinishCrossing& c) { return c.player; });
    const int crossedAi = static_cast<int>(r.finishOrder.size()) - (playerDone ? 1 : 0);
    if (crossedAi >= racers - 1 && (playerDone || gm->levelFail)) break;
    if (o.maxFrames > 0 && r.frames >= o.maxFrames) break;
  }

  if (FinishWatch* w = watch.get()) w->out = nullptr;  // the scene outlives this call
  if (reversing) Input::ClearAxis("Vertical");
  r.startedAtSeconds = r.started ? startedAt - sceneStart : 0;
  gm = GameManager::instance;
  for (const FinishCrossing& c : r.finishOrder)
    if (c.player && !c.afterLoss) r.place = c.finishLineCount;
  if (gm) r.score = gm->levelWon ? gm->score : 0;
  r.finalStandings = StandingsLines(racers);
  if (gm)
    for (const Ref<SceneObject>& car : gm->allCarsInScene)
      if (const SceneObject* c = car.get())
        if (const auto* ai = c->GetComponent<AiDriver>()) {
          r.aiRecoveries += ai->recoveries;
          r.aiResets += ai->resets;
        }
  r.results = ResultsTable(finishLine);
  r.cashAfter = keys::Read(keys::kCash);
  r.gameSeconds = engine.time() - sceneStart;
  r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  return r;
}

}  // namespace zv
