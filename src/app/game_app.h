// The running game without its window: the engine with the game's scenes, the saved-progress store
// installed, the log and analytics opened in the data directory. The desktop layer, the headless
// commands and the end-to-end tests all start the game through this.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/engine/engine.h"
#include "platform/prefs/prefs_store.h"

namespace zv {

class GameApp {
 public:
  struct Options {
    std::filesystem::path dataDir;           // empty: an in-memory store, analytics in memory
    std::optional<std::uint32_t> seed;       // seeds the engine's shared random generator
    bool analyticsToFile = true;
    bool foldWalOnClose = true;  // PrefsStore::Options::foldWalOnClose
    // The window's own settings (the graphics quality) in the data directory too: only a run that opens
    // a window keeps them; without, the setting lasts the run.
    bool windowSettings = false;
  };
  explicit GameApp(Options o);
  ~GameApp();
  GameApp(const GameApp&) = delete;
  GameApp& operator=(const GameApp&) = delete;

  Engine& engine() { return *engine_; }
  PrefsStore& store() { return *store_; }
  // The vehicle package's own settings (the driving scheme, the hints shown), beside the saves.
  PrefsStore& vehicleSettings() { return *vehicleStore_; }
  // The window's settings (GraphicsSettings); nullptr unless Options::windowSettings asked for them.
  PrefsStore* windowSettings() { return windowStore_.get(); }
  // Flushes the saved progress and the settings (focus loss, exit).
  void Flush();

 private:
  std::unique_ptr<PrefsStore> store_;
  std::unique_ptr<PrefsStore> vehicleStore_;
  std::unique_ptr<PrefsStore> windowStore_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace zv
