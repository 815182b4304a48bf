#include "app/game_app.h"

#include <chrono>

#include "content/scenes.h"
#include "core/game_constants.h"
#include "platform/analytics/analytics.h"
#include "platform/assets/assets.h"
#include "platform/log/log.h"
#include "platform/paths.h"
#include "platform/render/graphics_settings.h"
#include "platform/vehicle/vehicle_settings.h"

namespace zv {

GameApp::GameApp(Options o) {
  if (o.dataDir.empty()) {
    store_ = PrefsStore::InMemory();
    vehicleStore_ = PrefsStore::InMemory();
    Analytics::UseMemorySink();
  } else {
    PrefsStore::Options store;
    store.foldWalOnClose = o.foldWalOnClose;
    store_ = PrefsStore::Open(o.dataDir / "prefs.db", store);
    vehicleStore_ = PrefsStore::Open(o.dataDir / VehicleSettings::kFileName, store);
    if (o.windowSettings) windowStore_ = PrefsStore::Open(o.dataDir / GraphicsSettings::kFileName, store);
    if (o.analyticsToFile) {
#ifdef __EMSCRIPTEN__
      // The page has no threads for the file writer: the events wait in memory, and the page's saving
      // appends them to the file (desktop/web_main.cpp).
      Analytics::UseMemorySink();
#else
      Analytics::Open(o.dataDir);
#endif
    } else {
      Analytics::UseMemorySink();
    }
  }
  Prefs::Use(store_.get());
  VehicleSettings::Use(vehicleStore_.get());
  GraphicsSettings::Use(windowStore_.get());
  Assets::SetRoot(ContentRoot() / "assets");
  GameConstants::Reset();
  engine_ = std::make_unique<Engine>();
  if (o.seed) engine_->SeedRandom(*o.seed);
  // The store writes behind (at most about a second late) on the wall clock, and at every scene load.
  // Not on the frames' time: a headless run steps simulated frames many times faster than real time,
  // and would write its progress every few milliseconds; on the clock, a whole headless race writes
  // once, at its end.
  PrefsStore* store = store_.get();
  PrefsStore* settings = vehicleStore_.get();
  PrefsStore* window = windowStore_.get();
  engine_->frameBegin.push_back([store, settings, window, start = std::chrono::steady_clock::now()](float) {
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    store->Tick(now);
    settings->Tick(now);
    if (window) window->Tick(now);
  });
  engine_->beforeSceneLoad.push_back([store, settings, window] {
    store->Flush();
    settings->Flush();
    if (window) window->Flush();
  });
  RegisterGameScenes(*engine_);
}

GameApp::~GameApp() {
  Flush();
  engine_.reset();  // scenes go first: their components may still save
  store_->Flush();
  vehicleStore_->Flush();
  if (windowStore_) windowStore_->Flush();
  GraphicsSettings::Use(nullptr);
  VehicleSettings::Use(nullptr);
  Prefs::Use(nullptr);
  Analytics::Close();
}

void GameApp::Flush() {
  store_->Flush();
  vehicleStore_->Flush();
  if (windowStore_) windowStore_->Flush();
  Analytics::Flush();
}

}  // namespace zv
