// The vehicle package: car controller, AI driver and its waypoint path, driving camera and the global
// choice of on-screen driving controls. Units: metres, seconds, km/h for reported speeds, N·m for torques.
//
// This header is the contract the game relies on; the physics behind it lives in this folder.
#pragma once

#include <vector>

#include "platform/engine/scene.h"

namespace zv {

class SceneObject;

// What a driver asks of a car this step, whoever the driver is (player input, AI, autopilot, nobody).
struct CarControls {
  float throttle = 0;  // 0..1
  float brake = 0;     // 0..1 (also reverse when the car is slow)
  float steer = 0;     // -1 (left) .. 1 (right)
  bool handbrake = false;
  bool boost = false;
};

// The on-screen boost control that the controller presses and releases while a boost runs.
class NosButton : public Component {
  ZV_COMPONENT(NosButton)
 public:
  bool pressed = false;
};

class VehicleController : public Component {
  ZV_COMPONENT(VehicleController)
 public:
  // --- what the game sets and reads ---
  bool canControl = false;      // driving-control flag: handed over when the countdown ends
  float speed = 0;              // reported speed, km/h (settable: the race can zero it)
  float maxspeed = 220;         // top speed, km/h (without boost)
  float maxEngineTorque = 600;  // N·m
  float maxEngineTorqueAtRpm = 4500;
  float brakeTorque = 3000;     // N·m
  float nitroReserve = 0;       // boost reserve 0..100
  bool nosActivate = false;     // boost-activation flag (see FixedUpdate)
  Ref<NosButton> nosButton;     // pressed while a boost runs
  float linearDrag = 0.05f;     // the body's linear drag
  float cameraDistance = 6;     // the driving camera's follow distance for this car

  // Adds 25 to the boost reserve, or 100 when the reserve is above 75 before the pickup; the reserve
  // is then capped at 100.
  void NosPickup();
  // The driving camera's current distance becomes this car's.
  void TakeCameraDistance(float d) { cameraDistance = d; }

  // --- driver input ---
  CarControls controls;  // written by whoever drives this car, read each physics step

  // Internal state for tests, HUD and tools.
  float engineRpm = 0;
  bool boosting = false;

  void FixedUpdate() override;
};

// The AI drivers' line: the positions of its object's children, in order.
class WaypointPath : public Component {
  ZV_COMPONENT(WaypointPath)
 public:
  bool closedLoop = false;
  std::vector<Vec3> Points() const;  // world positions of the active children, in child order
};

// Drives its car along a waypoint path by writing the car's controls each physics step.
// On the player's car it is the autopilot (enabled only when the race asks for it).
class AiDriver : public Component {
  ZV_COMPONENT(AiDriver)
 public:
  Ref<WaypointPath> waypointPath;
  float skill = 1.0f;       // 0.8 .. 1.0: how close to the limit this driver takes corners
  float aggression = 0.5f;  // 0..1: how readily it boosts and overtakes
  void FixedUpdate() override;
};

// The driving camera: follows the player's car from behind.
class VehicleCamera : public Component {
  ZV_COMPONENT(VehicleCamera)
 public:
  static inline VehicleCamera* instance = nullptr;
  Ref<SceneObject> target;
  float distance = 6.0f;
  float height = 2.2f;
  void Awake() override;
  void OnDestroy() override;
  void LateUpdate() override;
};

// Global choice of the on-screen driving controls (persists for the run, not saved).
struct MobileControlScheme {
  enum Scheme { SteeringWheel = 0, TouchButtons = 1, Tilt = 2 };
  static Scheme& Current();
  // 0 wheel, 1 buttons, 2 tilt; any other value changes nothing.
  static void Set(int x);
};

}  // namespace zv
