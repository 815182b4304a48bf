// `zorvanta race`: one headless race with the player's car on autopilot; recorded to a replay file, or
// raced again from one.
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>

#include <box2d/box2d.h>
#include <nlohmann/json.hpp>

#include "app/commands.h"
#include "app/game_app.h"
#include "content/race_session.h"
#include "core/prefs_keys.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/vehicle/physics.h"
#include "platform/vehicle/player_input.h"
#include "platform/vehicle/vehicle.h"
#include "race/race_view.h"
#include "race/standings.h"

namespace zv {

const char* GameVersion();

namespace {

// Notes what the player's driver left in the car's controls each physics step. It joins the car right
// after the autopilot, so it runs just after the autopilot's step and sees its controls, and any reset
// onto the track it made.
class ReplayRecorder : public Component {
  ZV_COMPONENT(ReplayRecorder)
 public:
  std::vector<ReplayStep>* steps = nullptr;
  int resetsSeen = 0;

  void FixedUpdate() override {
    VehicleController* vc = gameObject().GetComponent<VehicleController>();
    if (!steps || !vc) return;
    const CarControls& c = vc->controls;
    ReplayStep s{c.throttle, c.brake, c.steer, c.handbrake, c.boost};
    if (const AiDriver* ai = gameObject().GetComponent<AiDriver>(); ai && ai->resets != resetsSeen) {
      resetsSeen = ai->resets;
      const CarBody* body = gameObject().GetComponent<CarBody>();
      const Vec3 p = gameObject().position();
      s.reset = true;
      s.x = p.x;
      s.y = p.y;
      s.z = p.z;
      s.angle = body && body->body() ? body->body()->GetAngle() : 0.0f;
    }
    steps->push_back(s);
  }
};

// Drives the player's car from a recording: the controls of each physics step, and the resets onto the
// track where the recorded driver made them. It joins the car at the moment the recorded driver did, so
// it takes that driver's turn in every step.
class ReplayDriver : public Component {
  ZV_COMPONENT(ReplayDriver)
 public:
  const std::vector<ReplayStep>* steps = nullptr;
  std::size_t next = 0;
  long overrun = 0;  // steps asked for after the recording ended

  void FixedUpdate() override {
    VehicleController* vc = gameObject().GetComponent<VehicleController>();
    if (!steps || !vc) return;
    if (next >= steps->size()) {
      vc->controls = CarControls{};
      ++overrun;
      return;
    }
    const ReplayStep& s = (*steps)[next++];
    vc->controls = CarControls{s.throttle, s.brake, s.steer, s.handbrake, s.boost};
    if (!s.reset) return;
    // As the autopilot's reset does: the car at rest at that place, its object following its body.
    CarBody* body = gameObject().GetComponent<CarBody>();
    b2Body* b = body ? body->body() : nullptr;
    gameObject().SetPosition(Vec3(s.x, s.y, s.z));
    if (!b) return;
    b->SetTransform(b2Vec2(s.x, s.z), s.angle);
    b->SetLinearVelocity(b2Vec2(0, 0));
    b->SetAngularVelocity(0);
    b->SetAwake(true);
    if (PhysicsWorld* w = PhysicsWorld::Of(gameObject().scene())) {
      w->WriteBack(*body);
      // The neighbour queries and the drivers after this car in the step see it at its new place.
      w->CarMoved();
      AiDriver::CarMoved(*w);
    }
  }
};

// A hash of every car's state after a frame: place, rotation, velocity, speed and boost reserve, its
// progress along the track, and the race's clock, finishes and next gate.
class StateHash {
 public:
  void Add(const void* p, std::size_t n) { h_ = Fnv1a64(std::string_view(static_cast<const char*>(p), n), h_); }
  template <class T>
  void Add(const T& v) {
    Add(&v, sizeof v);
  }
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 0xcbf29ce484222325ull;
};

std::uint64_t RaceStateHash() {
  StateHash h;
  const RaceView* race = LiveRaceView();
  if (!race) return h.value();
  for (const SceneObject* car : race->cars) {
    h.Add(true);
    const Vec3 p = car->position();
    const Quat q = car->rotation();
    h.Add(p.x), h.Add(p.y), h.Add(p.z), h.Add(q.x), h.Add(q.y), h.Add(q.z), h.Add(q.w);
    if (const CarBody* body = car->GetComponent<CarBody>(); body && body->body()) {
      const b2Body* b = body->body();
      h.Add(b->GetLinearVelocity().x), h.Add(b->GetLinearVelocity().y), h.Add(b->GetAngularVelocity());
      h.Add(b->GetAngle());
    }
    if (const VehicleController* vc = car->GetComponent<VehicleController>())
      h.Add(vc->speed), h.Add(vc->nitroReserve), h.Add(vc->boosting), h.Add(vc->canControl);
    if (const TrackPoint* tp = car->GetComponent<TrackPoint>()) h.Add(tp->activeWaypointIndex), h.Add(tp->distanceToEndPoint);
  }
  h.Add(race->raceSeconds), h.Add(race->afterFinishSeconds), h.Add(race->timeRemaining), h.Add(race->finishLineCount),
      h.Add(race->won), h.Add(race->lost);
  h.Add(race->firstGateUp);
  return h.value();
}

std::string Hex(std::uint64_t v) {
  char b[17];
  std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
  return b;
}

// One hash for the whole race: of every frame's hash, in order.
std::uint64_t RaceHash(const std::vector<std::uint64_t>& frames) {
  StateHash h;
  for (const std::uint64_t f : frames) h.Add(f);
  return h.value();
}

// Writes the replay beside its place and moves it in, so a failed write leaves no half a file.
bool WriteReplayFile(const std::filesystem::path& file, const std::string& bytes, std::string& error) {
  const std::filesystem::path tmp = file.string() + ".tmp";
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    if (!o) {
      error = "cannot be created";
      return false;
    }
    o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    o.flush();
    if (!o) {
      error = "cannot be written";
      o.close();
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    error = ec.message();
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

const char* TypeName(int t) {
  switch (t) {
    case 0: return "race";
    case 1: return "time";
    case 2: return "checkpoint";
    default: return "championship";
  }
}

std::string Seconds(double s) {
  std::ostringstream o;
  o << std::fixed << std::setprecision(2) << s;
  return o.str();
}

void PrintText(const RaceRequest& r, const RaceSessionResult& res, std::ostream& out) {
  out << "race: " << TypeName(r.type) << ", level " << r.level << " (level object " << res.levelObject << "), car "
      << r.car << ", seed " << r.seed << "\n";
  out << "standings as they changed:\n";
  for (auto& c : res.standingsChanges) {
    out << "  " << std::setw(7) << Seconds(c.gameSeconds) << " s ";
    for (std::size_t i = 0; i < c.lines.size(); ++i) out << (i ? " | " : "") << c.lines[i];
    out << "\n";
  }
  out << "finishing order:\n";
  for (auto& f : res.finishOrder)
    out << "  " << f.place << ". " << f.name << (f.player ? " (you)" : "") << "  " << Seconds(f.raceSeconds)
        << " s" << (f.afterLoss ? "  (after the race was lost)" : "") << "\n";
  out << "outcome: " << res.outcome;
  if (res.outcome == "won") out << ", place " << res.place << ", score " << res.score;
  out << "\ncash: " << res.cashBefore << " -> " << res.cashAfter << "\n";
  if (!res.results.empty()) {
    out << "results table:\n";
    for (auto& row : res.results)
      out << "  " << row.row << "  " << std::left << std::setw(14) << row.driver << std::setw(16) << row.car
          << std::right << row.time << "\n";
  }
  out << "simulated " << Seconds(res.gameSeconds) << " s in " << res.frames << " frames, " << Seconds(res.wallSeconds)
      << " s of wall time\n";
}

// This process's own peak resident memory in MB (VmHWM), or a negative value where the system does not
// tell. Not getrusage's ru_maxrss: that counts the image of the process that started us, before it became
// this program (a Python harness's 15 MB, say).
double PeakResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;  // "… kB"
  return -1.0;
}

void PrintJson(const RaceRequest& r, const RaceSessionResult& res, const std::vector<std::uint64_t>* hashes,
               std::ostream& out) {
  nlohmann::json j;
  j["type"] = TypeName(r.type);
  j["level"] = r.level;
  j["car"] = r.car;
  j["seed"] = r.seed;
  j["level_object"] = res.levelObject;
  j["outcome"] = res.outcome;
  j["place"] = res.place;
  j["score"] = res.score;
  j["cash_before"] = res.cashBefore;
  j["cash_after"] = res.cashAfter;
  j["results"] = nlohmann::json::array();
  for (auto& row : res.results)
    j["results"].push_back({{"row", row.row}, {"driver", row.driver}, {"car", row.car}, {"time", row.time}});
  j["finish_order"] = nlohmann::json::array();
  for (auto& f : res.finishOrder)
    j["finish_order"].push_back({{"place", f.place},
                                 {"name", f.name},
                                 {"player", f.player},
                                 {"game_time_s", std::round(f.raceSeconds * 100.0) / 100.0},
                                 {"after_loss", f.afterLoss}});
  j["standings"] = res.finalStandings;
  if (hashes) j["state_hash"] = Hex(RaceHash(*hashes));
  j["sim"] = {{"frames", res.frames},
              {"game_seconds", std::round(res.gameSeconds * 100.0) / 100.0},
              {"wall_seconds", std::round(res.wallSeconds * 1000.0) / 1000.0},
              {"first_frame_wall_clock_s", res.firstFrameClockSeconds},
              {"first_frame_cpu_s", res.firstFrameCpuSeconds},
              {"ai_recoveries", res.aiRecoveries},
              {"ai_resets", res.aiResets}};
  out << j.dump() << "\n";
}

}  // namespace

int RunRaceCommand(const RaceRequest& request, std::ostream& out, std::ostream& err) {
  RaceRequest r = request;
  const Replay* replay = r.replay ? &*r.replay : nullptr;
  if (replay) {
    r.type = replay->type;
    r.level = replay->level;
    r.car = replay->car;
    r.seed = replay->seed;
    if (replay->gameVersion != GameVersion())
      err << "zorvanta: " << r.replayName << " was recorded by zorvanta " << replay->gameVersion << "; this is "
          << GameVersion() << ", and the race may run differently\n";
  }
  // A replay races on a store of its own, filled with the progress the recording started from.
  // A race on the command line saves once, at its end, and folds the store's WAL back into the file as
  // it exits: its progress never rests in a WAL alone, where damage to that one file would take it away
  // without a word.
  GameApp app(GameApp::Options{.dataDir = replay ? std::filesystem::path() : r.dataDir, .seed = r.seed});
  // Progress that cannot be read is never raced over as if it were a new install.
  if (!app.store().OpenError().empty()) {
    err << "zorvanta: the saved progress cannot be used: " << app.store().OpenError() << "\n";
    return 1;
  }
  Replay recording;
  if (replay) {
    for (const auto& [k, v] : replay->savedKeys) app.store().SetInt(k, v);
  } else {
    // A race started from the command line on a new data dir begins where a new install would.
    keys::SeedFirstRun();
    if (r.record) {
      recording.gameVersion = GameVersion();
      recording.type = r.type;
      recording.level = r.level;
      recording.car = r.car;
      recording.seed = r.seed;
      recording.savedKeys = app.store().All();
    }
  }
  RaceSessionOptions o;
  o.type = static_cast<RaceType>(r.type);
  o.level = r.level;
  o.car = r.car;
  o.seed = r.seed;
  o.presentation = false;  // nobody watches a race on the command line
  o.skill = r.skill;
  if (r.reverse) o.driver = RaceSessionOptions::Driver::Reverse;
  if (replay) {
    o.frameSeconds = replay->frameSeconds;
    // Once it has run a frame more than the recording holds it can no longer match: it stops there.
    o.maxFrames = static_cast<long>(replay->frameHashes.size()) + 1;
  }
  recording.frameSeconds = o.frameSeconds;
  const bool hashing = replay || r.record;
  std::vector<std::uint64_t> hashes;
  if (hashing) o.afterFrame = [&hashes](Engine&) { hashes.push_back(RaceStateHash()); };
  ReplayDriver* driver = nullptr;
  if (replay) {
    // The recording drives the player's car from the moment its autopilot did.
    o.driver = RaceSessionOptions::Driver::None;
    o.onRaceStart = [&](Engine&, SceneObject& car) {
      if (r.atRaceStart) r.atRaceStart(car);
      if (auto* input = car.GetComponent<PlayerInputDriver>()) input->SetEnabled(false);
      driver = car.AddComponent<ReplayDriver>();
      driver->steps = &replay->steps;
    };
  } else if (!r.record && r.atRaceStart) {
    o.onRaceStart = [&](Engine&, SceneObject& car) { r.atRaceStart(car); };
  } else if (r.record) {
    o.onRaceStart = [&](Engine&, SceneObject& car) {
      if (r.atRaceStart) r.atRaceStart(car);
      ReplayRecorder* rec = car.AddComponent<ReplayRecorder>();
      rec->steps = &recording.steps;
      if (const AiDriver* ai = car.GetComponent<AiDriver>()) rec->resetsSeen = ai->resets;
    };
  }
  const RaceSessionResult res = RunRaceSession(app.engine(), o);
  if (!res.loaded) {
    err << "zorvanta: the race could not start: " << res.error << "\n";
    app.store().DiscardPending();  // a race that was refused saves nothing, not even a first run's seed
    return 1;
  }
  // In the log, not in the result: the figure changes from run to run, and a race's output does not.
  if (const double peak = PeakResidentMb(); peak >= 0) log::Info("race: peak memory ", peak, " MB");
  if (r.json) {
    PrintJson(r, res, hashing ? &hashes : nullptr, out);
  } else {
    PrintText(r, res, out);
    if (hashing) out << "state hash: " << Hex(RaceHash(hashes)) << " over " << hashes.size() << " frames\n";
  }
  int code = 0;
  if (replay) {
    const std::vector<std::uint64_t>& want = replay->frameHashes;
    std::size_t first = 0;
    while (first < want.size() && first < hashes.size() && want[first] == hashes[first]) ++first;
    const std::size_t stepsUsed = driver ? driver->next : 0;
    if (first < want.size() || first < hashes.size() || (driver && driver->overrun > 0)) {
      err << "zorvanta: the replay differs from its recording from frame " << first + 1 << " on (recorded "
          << want.size() << " frames, replayed " << hashes.size() << ")\n";
      code = 1;
    } else if (stepsUsed != replay->steps.size()) {
      // Every frame matched, but the recording holds steps that its race never used: not the race it says.
      err << "zorvanta: the replay does not match its recording: it holds " << replay->steps.size()
          << " steps of the player's car, and its race used " << stepsUsed << "\n";
      code = 1;
    } else if (!r.json) {
      out << "replay: all " << hashes.size() << " frames match the recording\n";
    }
  } else if (r.record) {
    recording.frameHashes = hashes;
    std::string error;
    if (!WriteReplayFile(*r.record, SerializeReplay(recording), error)) {
      err << "zorvanta: the replay " << r.record->string() << " was not written: " << error << "\n";
      code = 1;
    }
  }
  if (!replay && !app.store().Flush()) {
    err << "zorvanta: the race's progress was not saved: " << app.store().LastError() << "\n";
    app.store().DiscardPending();  // reported as not saved: it must not land later, at exit
    code = 1;
  }
  out.flush();
  if (!out) {
    err << "zorvanta: cannot write the race report to standard output\n";
    code = 1;
  }
  return code;
}

}  // namespace zv
