// `zorvanta autoplay`: the whole game headless, driven by a script or by the default play.
#include <fstream>
#include <ostream>
#include <sstream>
#include <system_error>

#include "app/autoplay.h"
#include "app/autoplay_script.h"
#include "app/commands.h"
#include "app/game_app.h"
#include "platform/engine/engine.h"

namespace zv {

namespace {

// Reads the whole file; false with `error` set when it cannot.
bool ReadScript(const std::filesystem::path& file, std::string& text, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    error = "is a directory";
    return false;
  }
  // A FIFO or a device would be read for ever.
  if (std::filesystem::exists(file, ec) && !std::filesystem::is_regular_file(file, ec)) {
    error = "is not a regular file";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = std::filesystem::exists(file, ec) ? "cannot be opened" : "does not exist";
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) {
    error = "cannot be read";
    return false;
  }
  text = s.str();
  return true;
}

}  // namespace

int ReadAutoplayScript(AutoplayRequest& r, std::ostream& err) {
  if (!r.script) return 0;
  const std::string name = r.script->string();
  std::string text, error;
  if (!ReadScript(*r.script, text, error)) {
    err << "autoplay: the script " << name << " " << error << "\n";
    return 2;
  }
  AutoplayScript script = ParseAutoplayScript(text);
  for (const AutoplayScriptError& e : script.errors) err << "autoplay: " << name << ":" << e.line << ": " << e.message << "\n";
  if (!script.ok()) return 2;
  r.steps = std::move(script.steps);
  return 0;
}

int RunAutoplayCommand(const AutoplayRequest& request, std::ostream& out, std::ostream& err) {
  AutoplayRequest r = request;
  if (r.script && !r.steps)
    if (const int code = ReadAutoplayScript(r, err); code != 0) return code;
  const std::string name = r.script ? r.script->string() : std::string();
  std::vector<AutoplayStep> steps = r.steps ? std::move(*r.steps) : std::vector<AutoplayStep>{};

  GameApp app(GameApp::Options{r.dataDir, r.seed});
  // As `race` and `prefs set`: progress that cannot be saved is not played over as if it could.
  if (!app.store().OpenError().empty()) {
    err << "autoplay: the saved progress cannot be used: " << app.store().OpenError() << "\n";
    return 1;
  }
  Engine& engine = app.engine();
  if (engine.sceneCountInBuildSettings() == 0) {
    err << "autoplay: the game has no scenes to play\n";
    return 1;
  }
  engine.LoadSceneNow(0);
  AutoplayRunner runner(engine, app.store(), out);
  // The boot scene's first frame: what it shows is on screen before the first line runs.
  runner.Frame();
  const AutoplayResult result = r.script ? runner.Run(steps) : RunDefaultPlay(runner);
  app.Flush();
  const bool saved = app.store().Flush();  // true once nothing is left unsaved
  if (!saved) {
    err << "autoplay: the progress of this run was not saved: " << app.store().LastError() << "\n";
    app.store().DiscardPending();  // reported as not saved: it must not land later, at exit
  }
  if (!result) {
    if (r.script) err << "autoplay: " << name << ":" << result.line << ": " << result.error << "\n";
    else err << "autoplay: " << result.error << "\n";
    return result.exitCode;
  }
  return saved ? 0 : 1;
}

}  // namespace zv
