// From launch to the menu: the boot screen (first-run seeding, then loading the consent scene), the
// consent screen (asked once, then loading "Menu"), and a timed loading bar.
//
// Scenes: the boot scene is build index 0 and loads build index 1, the consent scene, which loads
// "Menu". Both loads are asynchronous and fill a progress bar: the engine's progress runs 0 .. 0.9
// while loading, so a bar shows progress / 0.9, clamped to 0 .. 1.
#pragma once

#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/ui/widgets.h"

namespace zv {

// The boot screen. On the very first run it seeds the saved progress and waits for the player to
// confirm the first-run panel; on every later run it starts loading the consent scene at once.
class Splash : public Component {
  ZV_COMPONENT(Splash)
 public:
  Ref<SceneObject> loadingimg;  // loading picture of a later run
  Ref<Slider> loadingslider;    // load progress, 0..1
  Ref<SceneObject> pp;          // the first-run panel; its confirm button calls ok()
  Ref<TextLabel> loadingtext;   // nothing writes it

  void Start() override;
  // The first-run panel's confirm button.
  void ok();
  // Loads a scene by build index with the progress bar (a button may call it).
  void LoadLevel(int levelName);
  Routine LoadSceneAsync(int levelName);

  // The build index being loaded and the engine's pending load.
  int levelName = -1;
  std::shared_ptr<AsyncOperation> operation;
};

// The consent screen: until the player has accepted once, it shows the consent panel and waits;
// afterwards it goes straight on to loading "Menu".
class PrivacyPolicy : public Component {
  ZV_COMPONENT(PrivacyPolicy)
 public:
  float time = 2.0f;              // nothing reads it
  Ref<SceneObject> privacyPanel;  // carries an Animator with "enablePanel" and "disablePanel"
  Ref<SceneObject> loadingAnim;   // shown while "Menu" loads
  Ref<Slider> slider;             // load progress, 0..1
  std::string levelName = "Menu";  // nothing reads it: the loading routine loads "Menu" by its own name
  std::shared_ptr<AsyncOperation> ao;

  void Awake() override;
  // Creates the consent flag with 0 when the store has none.
  void setPlayerpref();
  void EnablePrivacy();
  // The consent panel's accept button: records the consent and loads the menu.
  void Close();
  Routine LoadMenu();
};

// A loading bar that fills by 0.005 each physics step and, once full (the 200th step from empty),
// loads the scene at build index `scenenumber`.
class Loader : public Component {
  ZV_COMPONENT(Loader)
 public:
  Ref<Slider> sl;  // nothing reads it
  int scenenumber = 0;
  Ref<Image> loading;

  void FixedUpdate() override;
};

// Marks the loading screen's objects; no behaviour.
class ScreenLoading : public Component {
  ZV_COMPONENT(ScreenLoading)
};

// Load progress as a bar shows it: progress / 0.9, clamped to 0..1.
float LoadBarValue(float progress);

}  // namespace zv
