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

// Bad car data is refused before anything starts, with the file and the field named; the race scene
// itself would only find an empty line-up. So is a track file that fails its checks: the race scene would
// race a plain oval in its place, and save that race's progress as the level's. Empty when all is well.
std::string RefuseBadContent(const RaceSessionOptions& o) {
  try {
    LoadCarCatalog(CarCatalogPath());
    Levels();
  } catch (const DataError& e) {
    return e.what();
  }
  if (o.level >= 0) {
    std::string track = TrackFileForLevel(LevelObjectFor(o.type, o.level));
    if (track.empty()) track = TrackFileForLevel(0);  // a placeholder level races level 0's road
    try {
      LoadTrack(TracksDir() / track);
    } catch (const std::exception& e) {  // DataError names the file and the field
      return e.what();
    }
  }
  return {};
}

// What the menu writes before it loads the race scene.
void SetRunState(Engine& engine, const RaceSessionOptions& o) {
  GameConstants::raceType = o.type;
  // As the menu does: a championship race is entered through its level button, which keeps the mode
  // last chosen (its analytics go under that mode, never under a mode 3).
  if (o.type != RaceType::ChampionLeague) GameConstants::currentMode = ModeNumber(o.type);
  GameConstants::currentLevel = o.level;
  GameConstants::currentCar = o.car;
  GameConstants::TotalAi_Cars = o.aiCars;
  engine.SeedRandom(o.seed);
  engine.SetTimeScale(1.0f);
}

// The race controller trusts its content; a request it cannot race is refused here, before it starts.
std::string RefuseUnracable(const GameManager& gm, const RaceSessionOptions& o) {
  const int cars = static_cast<int>(gm.playerCars.size());
  if (o.car < 0 || o.car >= cars)
    return "car " + std::to_string(o.car) + " is not in the line-up (cars 0.." + std::to_string(cars - 1) + ")";
  const int levelIndex = LevelObjectFor(o.type, o.level);
  const LevelManager* lm = gm.levelManager.get();
  const SceneObject* levelObject =
      lm && levelIndex >= 0 && levelIndex < static_cast<int>(lm->level.size()) ? lm->level[levelIndex].get() : nullptr;
  if (o.level < 0 || !levelObject || !levelObject->FindChild(names::kSpawnPoints))
    return "level " + std::to_string(o.level) + " has no track to race";
  return {};
}

// The finish line of the level the controller prepared, or null.
SceneObject* RacedFinishLine(const GameManager& gm) {
  if (LevelManager* levels = gm.levelManager.get())
    if (gm.temp_Level >= 0 && gm.temp_Level < static_cast<int>(levels->level.size()))
      if (SceneObject* level = levels->level[static_cast<std::size_t>(gm.temp_Level)].get())
        return FindFinishLine(*level);
  return nullptr;
}

// The frames of one race after the first, and what they record.
class SessionLoop {
 public:
  SessionLoop(Engine& engine, const RaceSessionOptions& o, RaceSessionResult& r, double sceneStart, int racers)
      : engine_(engine), o_(o), r_(r), sceneStart_(sceneStart), racers_(racers) {}

  void Run() {
    while (engine_.time() - sceneStart_ < o_.timeLimitSeconds) {
      engine_.Frame(o_.frameSeconds);
      ++r_.frames;
      GameManager* gm = GameManager::instance;
      if (!gm || engine_.activeScene() == nullptr || engine_.activeScene()->name() != scenes::kGamePlay) break;
      if (!r_.started && gm->isGameStarted) {
        r_.started = true;
        startedAt = engine_.time();
      }
      if (r_.started) OnceStarted(*gm);
      NoteStandings();
      if (o_.afterFrame) o_.afterFrame(engine_);
      if (r_.outcome == "unfinished") {
        if (gm->levelWon) r_.outcome = "won";
        else if (gm->levelFail) r_.outcome = "lost";
      }
      if (Finished(*gm)) break;
      if (o_.maxFrames > 0 && r_.frames >= o_.maxFrames) break;
    }
    if (reversing_) Input::ClearAxis("Vertical");
  }

  double startedAt = 0;  // game time of the start (read by the finish watch)

 private:
  // What the driver does once, when the race has started.
  void OnceStarted(GameManager& gm) {
    if (!autopilotOn_ && o_.driver == RaceSessionOptions::Driver::Autopilot) {
      autopilotOn_ = true;
      if (SceneObject* car = gm.playerCar_inScene.get())
        if (auto* ai = car->GetComponent<AiDriver>()) {
          if (!ai->waypointPath && gm.carSpawner) ai->waypointPath = gm.carSpawner->waypointsContainer;
          ai->DriveLikeAPlayer(o_.skill);
          ai->SetEnabled(true);
        }
    }
    if (!reversing_ && o_.driver == RaceSessionOptions::Driver::Reverse) {
      reversing_ = true;
      Input::SetAxis("Vertical", -1.0f);  // the brake held: reverse once the car stands
    }
    if (!raceStartCalled_) {
      raceStartCalled_ = true;
      if (SceneObject* car = gm.playerCar_inScene.get(); car && o_.onRaceStart) o_.onRaceStart(engine_, *car);
    }
  }

  void NoteStandings() {
    if (SameStandings(racers_, lastLines_)) return;
    lastLines_ = StandingsLines(racers_);
    r_.standingsChanges.push_back({engine_.time() - sceneStart_, lastLines_});
  }

  // Done when every car has crossed; after a loss the player's crossing no longer counts, so the AI
  // cars alone decide.
  bool Finished(const GameManager& gm) const {
    const bool playerDone = std::any_of(r_.finishOrder.begin(), r_.finishOrder.end(),
                                        [](const FinishCrossing& c) { return c.player; });
    const int crossedAi = static_cast<int>(r_.finishOrder.size()) - (playerDone ? 1 : 0);
    return crossedAi >= racers_ - 1 && (playerDone || gm.levelFail);
  }

  Engine& engine_;
  const RaceSessionOptions& o_;
  RaceSessionResult& r_;
  const double sceneStart_;
  const int racers_;
  std::vector<std::string> lastLines_;
  bool autopilotOn_ = false, reversing_ = false, raceStartCalled_ = false;
};

// What the race came to, read off the scene once the frames are done.
void Summarise(SceneObject* finishLine, int racers, RaceSessionResult& r) {
  GameManager* gm = GameManager::instance;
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
  if (r.error = RefuseBadContent(o); !r.error.empty()) return r;
  SetRunState(engine, o);
  r.cashBefore = keys::Read(keys::kCash);

  engine.LoadSceneNow(sceneIndex);
  const double sceneStart = engine.time();
  if (o.afterLoad) o.afterLoad(engine);
  GameManager* gm = GameManager::instance;
  if (!gm) {
    r.error = "the race scene has no race controller";
    return r;
  }
  if (r.error = RefuseUnracable(*gm, o); !r.error.empty()) return r;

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

  const int racers = static_cast<int>(gm->allCarsInScene.size());
  SessionLoop loop(engine, o, r, sceneStart, racers);
  SceneObject* finishLine = RacedFinishLine(*gm);
  Ref<FinishWatch> watch;
  if (finishLine) {
    watch = finishLine->AddComponent<FinishWatch>();
    watch->out = &r.finishOrder;
    watch->startedAt = &loop.startedAt;
  } else {
    log::Error("race session: the raced level has no \"Finish Line\"; finishes are not recorded");
  }
  loop.Run();

  if (FinishWatch* w = watch.get()) w->out = nullptr;  // the scene outlives this call
  r.startedAtSeconds = r.started ? loop.startedAt - sceneStart : 0;
  Summarise(finishLine, racers, r);
  r.gameSeconds = engine.time() - sceneStart;
  r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  return r;
}

}  // namespace zv
