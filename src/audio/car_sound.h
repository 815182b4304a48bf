// The sounds of one car: its engine note, tyre squeal, boost and the boost-pickup chime, heard from the
// car's position (spatial sources panned and attenuated from the camera that listens).
//
//   engine  a looping note whose pitch follows the engine speed (idlePitch at idle rpm, redlinePitch at
//           the redline) and whose volume rises with the throttle and the rpm;
//   tyres   a looping squeal while the car turns hard at speed, slides sideways or brakes on the
//           handbrake while rolling;
//   boost   a looping rush while the car is boosting;
//   pickup  a short chime each time the car drives through a boost pickup (tag "NOS"), heard even when
//           the reserve is already full.
// The player's own car is a little louder than the others (playerGain). The sounds follow the effects
// switch (they are muted with the effects channel) and fall silent while the game is paused.
//
// The four sources are on the car's own object; their clips come from `clips`, asked the first time the
// car makes a sound. On a mixer that nobody hears (headless, no sound card) the component does nothing
// and its sources stay stopped.
#pragma once

#include "platform/audio/audio.h"
#include "platform/engine/scene.h"

namespace zv {

class VehicleController;

enum class CarSoundClip { Engine, Tyres, Boost, Pickup };
using CarSoundClips = ClipRef (*)(CarSoundClip);

class CarSound : public Component {
  ZV_COMPONENT(CarSound)
 public:
  CarSoundClips clips = nullptr;
  Ref<AudioSource> engine, tyres, boost, pickup;
  bool playerCar = false;

  float idlePitch = 0.6f, redlinePitch = 1.9f;
  float engineIdleVolume = 0.35f, engineFullVolume = 0.75f;
  float tyresVolume = 0.55f, boostVolume = 0.8f, pickupVolume = 0.8f;
  float playerGain = 1.25f;

  // The engine note's pitch for an rpm between the controller's idle and redline (clamped).
  float EnginePitch(const VehicleController& vc) const;
  // The engine note's volume (before playerGain) from the throttle and the rpm.
  float EngineVolume(const VehicleController& vc) const;
  // How hard the tyres squeal, 0..1: a hard turn at speed, a sideways slide, the handbrake while rolling.
  static float SquealAmount(const VehicleController& vc, float sidewaysSpeed);

  // Boost pickups driven through (tests, diagnostics).
  int pickupsHeard() const { return st_.pickups; }

  void LateUpdate() override;
  void OnDisable() override;
  void OnTriggerEnter(SceneObject& other) override;

 private:
  struct State {
    bool clipsSet = false;
    bool placed = false;
    Vec3 lastPosition{0.0f};
    float tyres = 0, boost = 0;  // smoothed levels 0..1
    int pickups = 0;
    State() = default;
    State(const State&) {}
    State& operator=(const State&) { return *this; }
  };
  void StopAll();
  State st_;
};

}  // namespace zv
