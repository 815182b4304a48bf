// The command line: the input is the arguments, one a line. Only the headless commands that touch
// nothing but their data dir are run ("race", "prefs", "--version", "--help" as the first argument; the
// window and autoplay are refused), and every path an option takes is forced into the scratch
// directory, so nothing is written outside it.
//
// A race that the arguments ask for is started as the race command starts it (its data dir opened, a
// new one seeded, the race scene loaded for the type, level and car) and cut short after a second of
// game time: a whole race costs seconds, and races to the end are what the soak runs.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli.h"
#include "app/commands.h"
#include "app/game_app.h"
#include "content/race_session.h"
#include "core/prefs_keys.h"
#include "fuzz_support.h"

// Stands in for the race command of the app library (the linker takes this one).
int zv::RunRaceCommand(const RaceRequest& r, std::ostream& out, std::ostream& err) {
  if (r.type < 0 || r.type > 3 || r.level < 0 || r.level > 5 || r.car < 0) __builtin_trap();  // parsed wrong
  GameApp app(GameApp::Options{r.dataDir, r.seed});
  if (!app.store().OpenError().empty()) {
    err << "the saved progress cannot be read\n";
    return 1;
  }
  keys::SeedFirstRun();
  RaceSessionOptions o;
  o.type = static_cast<RaceType>(r.type);
  o.level = r.level;
  o.car = r.car;
  o.seed = r.seed;
  o.timeLimitSeconds = 1.0;
  const RaceSessionResult res = RunRaceSession(app.engine(), o);
  if (!res.loaded) {
    err << "the race could not start: " << res.error << "\n";
    return 1;
  }
  out << res.outcome << "\n";
  return app.store().Flush() ? 0 : 1;
}

namespace {

// Options whose value is a file or a directory.
constexpr std::string_view kPathOptions[] = {"--data-dir", "--script", "--screenshot", "--content",
                                             "--record",   "--replay", "--log"};

bool IsPathOption(std::string_view a) {
  for (std::string_view p : kPathOptions)
    if (a == p) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& scratch = zv::fuzz::Scratch();
  std::vector<std::string> words{"zorvanta"};
  std::string_view text = zv::fuzz::Bytes(data, size);
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    words.emplace_back(text.substr(0, nl));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  if (words.size() < 2) return -1;
  const std::string& first = words[1];
  if (first != "race" && first != "prefs" && first != "--version" && first != "--help") return -1;
  if (words.size() > 64) return -1;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string place = (scratch / ("path" + std::to_string(i))).string();
    if (IsPathOption(words[i]) && i + 1 < words.size()) {
      words[++i] = place;
    } else if (const auto eq = words[i].find('='); eq != std::string::npos && IsPathOption(std::string_view(words[i]).substr(0, eq))) {
      words[i] = words[i].substr(0, eq + 1) + place;
    } else if (words[i].find('/') != std::string::npos || words[i].find('~') != std::string::npos) {
      // Whatever else looks like a path (an option this list does not know yet) stays inside too; a
      // plain relative name lands in the working directory, which ./dev gives each harness of its own.
      words[i] = place;
    }
  }
  // Every run starts from no saves at all.
  zv::fuzz::ClearDir(scratch / "xdg");
  for (std::size_t i = 1; i < words.size(); ++i) {
    std::error_code ec;
    std::filesystem::remove_all(scratch / ("path" + std::to_string(i)), ec);
  }
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  std::ostringstream out, err;
  const int code = zv::RunCli(static_cast<int>(words.size()), argv.data(), out, err);
  if (code < 0 || code > 2) __builtin_trap();  // 0 done, 1 failed, 2 wrong usage: nothing else
  if (code == 2 && err.str().empty()) __builtin_trap();  // a wrong argument is always named
  // A rejected command creates nothing: no data dir, no log.
  if (code == 2 && std::filesystem::exists(scratch / "xdg" / "zorvanta")) __builtin_trap();
  return 0;
}
