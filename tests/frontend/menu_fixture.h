// The game's real scenes on an in-memory store, for the front end's tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "audio/sound_manager.h"
#include "content/scenes.h"
#include "core/game_constants.h"
#include "core/scene_names.h"
#include "platform/analytics/analytics.h"
#include "platform/assets/assets.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/event_system.h"
#include "platform/vehicle/vehicle.h"
#include "services/ads_manager.h"
#include "../support/game_scenes_fixture.h"

namespace zv::test {

struct MenuFixture : GameScenesFixture {
  static constexpr float kFrame = 1.0f / 60;

  void SetUp() override {
    GameScenesFixture::SetUp();
    Application::ResetQuit();
    Assets::SetRoot(std::filesystem::path(ZV_DATA_DIR) / "assets");  // the shipped "Ad ids", read at the boot scene
  }

  // A returning player's store: past the first run and the consent.
  void Returning(int cash = 300) {
    store->SetInt("FirstPlay", 1);
    store->SetInt("privace_once", 1);
    store->SetInt("0Level0", 1);
    store->SetInt("Car0", 1);
    store->SetInt("Cash", cash);
  }
  // Loads "Menu" directly (a sound manager comes with it) and runs its first frame.
  void LoadMenu() {
    engine->LoadSceneNow(engine->BuildIndexOf(scenes::kMenu));
    engine->Frame(kFrame);
  }
  std::string SceneName() const { return engine->activeScene() ? engine->activeScene()->name() : ""; }
  SceneObject* Find(const std::string& path) {
    SceneObject* o = engine->FindPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  bool Shown(const std::string& path) {
    SceneObject* o = Find(path);
    return o && o->activeInHierarchy();
  }
  bool Interactable(const std::string& path) {
    SceneObject* o = Find(path);
    Button* b = o ? o->GetComponent<Button>() : nullptr;
    return b && b->interactable;
  }
  std::string Text(const std::string& path) {
    SceneObject* o = Find(path);
    TextLabel* l = o ? o->GetComponent<TextLabel>() : nullptr;
    return l ? l->text : "<no label>";
  }
  // Presses a button as a tap would (it must be active and interactable), then runs a frame.
  void Tap(const std::string& path) {
    auto r = UiEventSystem::ClickPath(*engine, path);
    ASSERT_TRUE(r) << r.reason;
    engine->Frame(kFrame);
  }
  // The clip the effects channel played last, or nullptr.
  const void* LastEffect() const {
    SoundManager* sm = SoundManager::instance;
    return sm && sm->audio ? sm->audio->clip.get() : nullptr;
  }
};

}  // namespace zv::test
