/*
 * Each physics step, the keys, the gamepad and the shared on-screen state are merged into one set
 * of controls, which replaces what the car's controller held before. The on-screen state is only
 * read here, so a pedal stays pressed until its writer clears it.
 */
#include "platform/vehicle/player_input.h"

#include <algorithm>

#include "platform/input/input.h"

namespace zv {

// One state per thread: the writer and the reader must run on the same thread to see each other's
// values.
TouchDriveControls& TouchDriveControls::State() {
  static thread_local TouchDriveControls state;
  return state;
}

CarControls PlayerInputDriver::Read() const {
  const TouchDriveControls& t = TouchDriveControls::State();
  CarControls c;
  float steer = Input::GetAxis("Horizontal");
  switch (MobileControlScheme::Current()) {
    case MobileControlScheme::SteeringWheel:
      // Half of full lock, 60 of 120 degrees, adds 0.5; a zero lock angle would divide by zero, so
      // it adds nothing.
      if (t.wheelMaxAngle > 0) steer += t.wheelAngle / t.wheelMaxAngle;
      break;
    case MobileControlScheme::TouchButtons:
      steer += (t.right ? 1.0f : 0.0f) - (t.left ? 1.0f : 0.0f);
      break;
    case MobileControlScheme::Tilt:
      steer += Input::Tilt() * tiltGain;
      break;
  }
  c.steer = std::clamp(steer, -1.0f, 1.0f);
  const float vertical = std::clamp(Input::GetAxis("Vertical"), -1.0f, 1.0f);
  c.throttle = std::max(vertical > 0 ? vertical : 0.0f, t.gas ? 1.0f : 0.0f);
  c.brake = std::max(vertical < 0 ? -vertical : 0.0f, t.brake ? 1.0f : 0.0f);
  c.handbrake = Input::GetKey("LeftShift") || Input::GetKey("GamepadHandbrake") || t.handbrake;
  c.boost = Input::GetKey("Space") || Input::GetKey("N") || Input::GetKey("GamepadBoost") || t.boost;
  return c;
}

void PlayerInputDriver::FixedUpdate() {
  Ref<AiDriver>& aiRef = cached_.ai;
  Ref<VehicleController>& vcRef = cached_.vc;
  if (!aiRef.get()) aiRef = gameObject().GetComponent<AiDriver>();
  // Tested on every step, so switching the autopilot off hands the car back at the next one.
  if (const AiDriver* ai = aiRef.get(); ai && ai->isActiveAndEnabled()) return;
  if (!vcRef.get()) vcRef = gameObject().GetComponent<VehicleController>();
  if (VehicleController* vc = vcRef.get()) vc->controls = Read();
}

}  // namespace zv
