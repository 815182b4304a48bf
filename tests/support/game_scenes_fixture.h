// The game's real scenes (boot, consent, menu, race) on a fresh in-memory store, with the run state and
// the singletons of earlier tests cleared: the base of the tests that load the game's own scenes.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "audio/sound_manager.h"
#include "content/scenes.h"
#include "core/game_constants.h"
#include "platform/analytics/analytics.h"
#include "platform/engine/engine.h"
#include "platform/prefs/prefs_store.h"
#include "platform/vehicle/vehicle.h"
#include "platform/vehicle/vehicle_settings.h"
#include "race/game_manager.h"
#include "services/ads_manager.h"

namespace zv::test {

// What a test of the game's rules starts from: the store in use, and no run state, singletons or
// analytics events left over from an earlier test.
inline void ResetGameGlobals(PrefsStore& store) {
  Prefs::Use(&store);
  GameConstants::Reset();
  GameManager::instance = nullptr;
  SoundManager::instance = nullptr;
  AdsManager::Instance = nullptr;
  VehicleSettings::Reset();  // the wheel, no store, no hint shown yet
  Analytics::UseMemorySink();
}

struct GameScenesFixture : ::testing::Test {
  std::unique_ptr<PrefsStore> store = PrefsStore::InMemory();
  std::unique_ptr<Engine> engine;

  // Each SetUp starts from an empty store (a loop of cases may call TearDown and SetUp again).
  void SetUp() override {
    store = PrefsStore::InMemory();
    ResetGameGlobals(*store);
    engine = std::make_unique<Engine>();
    RegisterGameScenes(*engine);
  }
  void TearDown() override {
    engine.reset();
    Analytics::Close();
    Prefs::Use(nullptr);
    GameConstants::Reset();
  }
};

}  // namespace zv::test
