// Keeps the game playable whatever the screen does: while the screen is held upright (taller than wide)
// it shows a "turn your device" notice over everything, and a race that is running pauses — quietly,
// without the pause's ad — when the screen turns upright or the game loses focus. The player resumes
// from the pause panel. Lives for the whole run (the boot scene makes it).
#pragma once

#include "platform/engine/scene.h"

namespace zv {

class ScreenGuard : public Component {
  ZV_COMPONENT(ScreenGuard)
 public:
  Ref<SceneObject> turnNotice;  // the notice panel

  void Awake() override;
  void Update() override;

  static bool Portrait();
  // Pauses the race now if one is running and not paused; true when it did.
  static bool PauseRunningRace();

 private:
  bool wasBlocked_ = false;
};

// Creates the persistent "Screen Guard" with its notice (a canvas above every screen but the ads').
ScreenGuard* BuildScreenGuard(Scene& scene);

}  // namespace zv
