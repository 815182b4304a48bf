// `zorvanta race`: one headless race with the player's car on autopilot.
#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/commands.h"
#include "app/game_app.h"
#include "content/race_session.h"
#include "core/prefs_keys.h"

namespace zv {

namespace {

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

void PrintJson(const RaceRequest& r, const RaceSessionResult& res, std::ostream& out) {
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
  j["sim"] = {{"frames", res.frames},
              {"game_seconds", std::round(res.gameSeconds * 100.0) / 100.0},
              {"wall_seconds", std::round(res.wallSeconds * 1000.0) / 1000.0},
              {"first_frame_clock_s", res.firstFrameClockSeconds}};
  out << j.dump() << "\n";
}

}  // namespace

int RunRaceCommand(const RaceRequest& r, std::ostream& out, std::ostream& err) {
  GameApp app(GameApp::Options{r.dataDir, r.seed});
  // Progress that cannot be read is never raced over as if it were a new install.
  if (!app.store().OpenError().empty()) {
    err << "zorvanta: the saved progress cannot be read: " << app.store().OpenError() << "\n";
    return 1;
  }
  // A race started from the command line on a new data dir begins where a new install would.
  keys::SeedFirstRun();
  RaceSessionOptions o;
  o.type = static_cast<RaceType>(r.type);
  o.level = r.level;
  o.car = r.car;
  o.seed = r.seed;
  const RaceSessionResult res = RunRaceSession(app.engine(), o);
  if (!res.loaded) {
    err << "zorvanta: the race could not start: " << res.error << "\n";
    return 1;
  }
  if (r.json) {
    PrintJson(r, res, out);
  } else {
    PrintText(r, res, out);
  }
  int code = 0;
  if (!app.store().Flush()) {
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
