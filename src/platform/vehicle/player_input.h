// The player's driving input: keyboard/gamepad axes, keys, device tilt and the on-screen driving
// controls, mapped onto the car's controls whatever the on-screen scheme. The keys and the gamepad
// always work; the on-screen scheme adds its steering to theirs, and either pedal source presses.
#pragma once

#include "platform/engine/scene.h"
#include "platform/vehicle/vehicle.h"

namespace zv {

// The on-screen driving controls' state: the race screen's TouchControls (touch_controls.h) write it
// every frame from the pointers on them.
struct TouchDriveControls {
  float wheelAngle = 0;        // degrees the on-screen wheel is turned, + to the right
  float wheelMaxAngle = 120;   // degrees for full lock
  bool left = false, right = false;  // steering buttons
  bool gas = false, brake = false;   // pedals
  bool handbrake = false;
  bool boost = false;
  static TouchDriveControls& State();
  static void Reset() { State() = TouchDriveControls{}; }
};

// Writes its car's controls from the player's input each physics step:
//   steer    = axis "Horizontal" + the scheme's own steering (wheel angle / full lock, the right
//              button minus the left one, or Input::Tilt() x tiltGain: the motion sensor, else the
//              mouse's horizontal place), limited to -1..1;
//   throttle = the positive part of axis "Vertical", or the gas pedal;
//   brake    = the negative part of axis "Vertical", or the brake pedal (reverse at a standstill);
//   handbrake = key "LeftShift"/"GamepadHandbrake" or the on-screen handbrake; boost = key
//   "Space"/"N"/"GamepadBoost" or on-screen boost.
// An enabled AiDriver on the same car (the autopilot) takes precedence: this driver then writes nothing.
class PlayerInputDriver : public Component {
  ZV_COMPONENT(PlayerInputDriver)
 public:
  float tiltGain = 1.5f;
  void FixedUpdate() override;
  // The mapping itself, from the current input and on-screen state.
  CarControls Read() const;

 private:
  // The car's autopilot and controller, looked up once (again if one goes). A copy of the component
  // (a car made from a template) looks them up on its own object.
  struct Cached {
    Ref<AiDriver> ai;
    Ref<VehicleController> vc;
    Cached() = default;
    Cached(const Cached&) {}
    Cached& operator=(const Cached&) { return *this; }
  };
  Cached cached_;
};

}  // namespace zv
