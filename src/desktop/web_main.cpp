// The browser's entry (the wasm build only): the same game as the desktop's window, driven by the
// page's animation frames instead of a loop of our own, with the saves kept in IndexedDB.
//
// Start: the save folder (IDBFS) is mounted and read back from IndexedDB, which is asynchronous; the
// animation frames do nothing until it is there, then open the game (DesktopGame) and step it once per
// frame. Nothing blocks: the browser owns the loop.
//
// Saving: the game writes its store, log and analytics into the save folder (memory); they reach
// IndexedDB when the folder is synced: after every scene load, when the window loses the focus, when the
// page is hidden or left (visibilitychange, pagehide: web/index.html calls zv_web_hidden), every few
// seconds in between, and at the end.
//
// The page talks to the game through a few exported functions (zv_web_*); zv_web_screen is a debug
// hook for the browser tests: the visible buttons with their texts and rectangles in CSS pixels.
#ifdef __EMSCRIPTEN__
#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <vector>

#include "core/tags.h"
#include "desktop/desktop.h"
#include "platform/analytics/analytics.h"
#include "platform/log/log.h"
#include "platform/paths.h"
#include "platform/ui/layout.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/touch_controls.h"
#include "platform/vehicle/vehicle.h"
#include "race/race_view.h"

namespace zv {
namespace {

constexpr const char* kSaveDir = "/zorvanta";  // the IDBFS mount: prefs.db, analytics.jsonl, the log
// The analytics file is kept to its newest part: a phone's browser storage is small and shared.
constexpr std::uintmax_t kMaxAnalyticsBytes = 256 * 1024;
// Between those moments the folder goes to IndexedDB every few seconds too, so that a browser that is
// killed outright (no pagehide) loses little more than the desktop's write-behind second.
constexpr double kSyncEveryMs = 3000.0;

struct WebRun {
  bool storageReady = false;
  bool ended = false;
  bool syncWanted = false;
  double lastSyncMs = 0.0;
  std::filesystem::path dataDir;
  std::unique_ptr<DesktopGame> game;
};

WebRun& Run() {
  static WebRun* const run = new WebRun;  // lives as long as the page
  return *run;
}

// Appends the events recorded since the last call to the analytics file, keeping it under its cap.
// The page has no threads, so the analytics record in memory and are written here at each sync.
void WriteAnalytics(const std::filesystem::path& dir) {
  const std::vector<AnalyticsEvent> events = Analytics::Events();
  if (events.empty()) return;
  Analytics::ClearEvents();
  const std::filesystem::path file = dir / "analytics.jsonl";
  std::string text;
  {
    std::ifstream in(file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (const AnalyticsEvent& e : events) text += Analytics::ToJsonLine(e) + "\n";
  if (text.size() > kMaxAnalyticsBytes) {
    // Drop the oldest whole lines.
    std::size_t cut = text.size() - kMaxAnalyticsBytes;
    cut = text.find('\n', cut);
    text.erase(0, cut == std::string::npos ? text.size() : cut + 1);
  }
  const std::filesystem::path tmp = dir / "analytics.jsonl.tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
      log::Warn("web: cannot write ", tmp.string(), "; analytics events dropped");
      return;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec) log::Warn("web: cannot replace ", file.string(), ": ", ec.message());
}

// Everything the game holds to the save folder, then the folder to IndexedDB (in the background).
void SaveNow() {
  WebRun& r = Run();
  if (!r.storageReady) return;
  r.lastSyncMs = emscripten_get_now();
  if (r.game) r.game->Flush();
  WriteAnalytics(r.dataDir);
  EM_ASM({
    if (Module.zvSyncing) { Module.zvSyncAgain = true; return; }
    Module.zvSyncing = true;
    var done = function(err) {
      Module.zvSyncing = false;
      if (err) console.warn('zorvanta: saving to IndexedDB failed', err);
      if (Module.zvSyncAgain) { Module.zvSyncAgain = false; Module.zvSyncing = true; FS.syncfs(false, done); }
      else if (Module.onSaved) Module.onSaved();
    };
    FS.syncfs(false, done);
  });
}

// Watches SDL's queue for the moments the desktop flushes at (focus lost, going to the background).
int WatchEvents(void*, SDL_Event* e) {
  if ((e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_FOCUS_LOST) ||
      e->type == SDL_APP_WILLENTERBACKGROUND || e->type == SDL_APP_TERMINATING)
    Run().syncWanted = true;
  return 1;
}


void OpenGame() {
  WebRun& r = Run();
  try {
    r.dataDir = ResolveDataDir(std::string(kSaveDir));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zorvanta: %s\n", e.what());
    r.ended = true;
    return;
  }
  log::Open(r.dataDir);
  // The window starts at the page's size; SDL follows the page's later resizes.
  const int w = EM_ASM_INT({ return window.innerWidth; });
  const int h = EM_ASM_INT({ return window.innerHeight; });
  const std::string size = std::to_string(std::max(w, 64)) + "x" + std::to_string(std::max(h, 64));
  setenv("ZV_WINDOW_SIZE", size.c_str(), 1);
  setenv("ZV_GLES", "1", 1);  // WebGL 2 is OpenGL ES 3.0
  if (EM_ASM_INT({ return new URLSearchParams(location.search).get('autopilot') === '1' ? 1 : 0; }))
    setenv("ZV_AUTOPILOT", "1", 1);
  int code = 0;
  r.game = DesktopGame::Open(r.dataDir, code);
  if (!r.game) {
    std::fprintf(stderr, "zorvanta: the game did not start (%d)\n", code);
    r.ended = true;
    EM_ASM({ if (Module.onGameFailed) Module.onGameFailed(); });
    return;
  }
  r.game->SetVsync(true);  // the animation frames pace the loop
  // Every scene load flushes the store first (GameApp); the folder goes to IndexedDB after it.
  r.game->engine().beforeSceneLoad.push_back([] { Run().syncWanted = true; });
  SDL_AddEventWatch(&WatchEvents, nullptr);
  SaveNow();
}

void Frame() {
  WebRun& r = Run();
  if (r.ended || !r.storageReady) return;
  if (!r.game) {
    OpenGame();
    if (!r.game) return;
    EM_ASM({ if (Module.onGameStarted) Module.onGameStarted(); });
  }
  if (!r.game->Step()) {
    r.game->Close();
    SaveNow();
    r.game.reset();
    r.ended = true;
    emscripten_cancel_main_loop();
    EM_ASM({ if (Module.onGameEnded) Module.onGameEnded(); });
    return;
  }
  if (r.syncWanted || emscripten_get_now() - r.lastSyncMs > kSyncEveryMs) {
    r.syncWanted = false;
    SaveNow();
  }
}

}  // namespace

extern "C" {

// IndexedDB has been read into the save folder: the next animation frame opens the game.
EMSCRIPTEN_KEEPALIVE void zv_web_storage_ready() { Run().storageReady = true; }

// The page is hidden or left: a race being driven pauses, and everything is saved.
EMSCRIPTEN_KEEPALIVE void zv_web_hidden() {
  if (Run().game) PauseRaceIfDriving();
  SaveNow();
}

// Whether the game is running (past its start, not ended).
EMSCRIPTEN_KEEPALIVE int zv_web_running() { return Run().game ? 1 : 0; }

// Debug hook for the browser tests: one JSON object {"scene", "time" (unscaled game seconds),
// "buttons": [{"path", "text", "interactable", "x", "y", "w", "h"}] (the touch pedals among them),
// "panels": [path], and in a race
// "player": {"x", "y", "z", "canControl"}}, rectangles in CSS pixels of the canvas.
EMSCRIPTEN_KEEPALIVE const char* zv_web_screen() {
  static std::string json;
  nlohmann::json j = {{"scene", ""}, {"buttons", nlohmann::json::array()}, {"panels", nlohmann::json::array()}};
  WebRun& r = Run();
  if (r.game) {
    Engine& engine = r.game->engine();
    if (Scene* s = engine.activeScene()) j["scene"] = s->name();
    const Vec2 scale = r.game->pointScale();
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &dw, &dh);
    const std::vector<PaintItem> items =
        UiLayout::Collect(engine, Vec2(static_cast<float>(std::max(dw, 1)), static_cast<float>(std::max(dh, 1))));
    for (const PaintItem& it : items) {
      auto* b = dynamic_cast<Button*>(it.widget);
      // The race's on-screen pedals are listed like buttons (by their object's first widget).
      const bool pad = !b && it.object->GetComponent<TouchPad>() && it.widget == UiLayout::FirstWidget(*it.object);
      if (!b && !pad) continue;
      std::string text;
      for (const PaintItem& l : items)
        if (auto* label = dynamic_cast<const TextLabel*>(l.widget)) {
          for (const SceneObject* o = l.object; o; o = o->parent())
            if (o == it.object) {
              text += (text.empty() ? "" : " ") + label->text;
              break;
            }
        }
      j["buttons"].push_back({{"path", it.object->Path()},
                              {"text", text},
                              {"interactable", b ? b->interactable : true},
                              {"x", it.rect.x / scale.x},
                              {"y", it.rect.y / scale.y},
                              {"w", it.rect.w / scale.x},
                              {"h", it.rect.h / scale.y}});
    }
    j["time"] = engine.unscaledTime();
    if (SceneObject* car = engine.FindWithTag(tags::kPlayer)) {
      const Vec3 p = car->position();
      const auto* vc = car->GetComponent<VehicleController>();
      j["player"] = {{"x", p.x}, {"y", p.y}, {"z", p.z}, {"canControl", vc && vc->canControl}};
    }
    std::vector<Scene*> scenes;
    if (Scene* a = engine.activeScene()) scenes.push_back(a);
    scenes.push_back(&engine.persistentScene());
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
      if (!o.activeInHierarchy() || o.destroyPending()) return;
      if (o.GetComponent<UiPanel>()) j["panels"].push_back(o.Path());
      for (std::size_t i = 0; i < o.childCount(); ++i) walk(*o.GetChild(i));
    };
    for (Scene* s : scenes)
      for (std::size_t i = 0; i < s->rootCount(); ++i) walk(*s->GetRoot(i));
  }
  json = j.dump();
  return json.c_str();
}

}  // extern "C"

}  // namespace zv

int main() {
  // The save folder lives in IndexedDB; reading it back is asynchronous, the game waits for it.
  EM_ASM(
      {
        var dir = UTF8ToString($0);
        FS.mkdir(dir);
        FS.mount(IDBFS, {}, dir);
        FS.syncfs(true, function(err) {
          if (err) console.warn('zorvanta: reading the saves from IndexedDB failed', err);
          Module.ccall('zv_web_storage_ready', null, [], []);
        });
      },
      zv::kSaveDir);
  emscripten_set_main_loop(&zv::Frame, 0, 0);
  return 0;
}
#endif  // __EMSCRIPTEN__
