// Game controllers through SDL's game controller API, folded into the input model each frame: the
// left stick or the d-pad steers, the right trigger is the throttle and the left the brake, A boosts,
// B is the handbrake, Start pauses (the race's "Escape"). Controllers come and go while the game runs;
// the first one connected drives. A controller's accelerometer, or the device's own, tilts
// (InputState::tilt, tiltSensor) for the tilt scheme.
#pragma once

#ifdef ZV_HAVE_DESKTOP
#include <SDL.h>

namespace zv::desktop {

class Gamepads {
 public:
  Gamepads() = default;
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // Starts SDL's controller and sensor subsystems and opens what is plugged in; false (logged) when
  // SDL has no controller support here, and the game goes on without.
  bool Open();
  // Controller and sensor events (hot-plug, tilt); false when the event is not one.
  bool Handle(const SDL_Event& e);
  // Once a frame, after polling: the controller's state into the input model.
  void Apply();
  // Focus lost: nothing stays held.
  void ReleaseEverything();

 private:
  void OpenController(int deviceIndex);
  void CloseController();
  SDL_GameController* pad_ = nullptr;
  SDL_JoystickID padId_ = -1;
  SDL_Sensor* deviceAccel_ = nullptr;
  bool padAccel_ = false;
  bool subsystems_ = false;
  bool released_ = false;
};

}  // namespace zv::desktop
#endif  // ZV_HAVE_DESKTOP
