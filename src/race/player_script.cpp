/*
 * Copies a car's tuning onto its vehicle controller at start, then switches the speed effect from
 * the live speed and answers trigger and contact events. Start stores the controller that the
 * later steps use; without one, tuning and the effect are skipped.
 */
#include "race/player_script.h"

#include "audio/sound_manager.h"
#include "core/tags.h"
#include "platform/log/log.h"

namespace zv {

namespace {
constexpr float kSpeedEffectAbove = 190.0f;  // km/h
constexpr float kStartingBoostReserve = 50.0f;
}  // namespace

void PlayerScript::Start() {
  vekta = gameObject().GetComponent<VehicleController>();
  if (!vekta) {
    log::Error("PlayerScript on ", gameObject().name, ": no VehicleController on the car");
    return;
  }
  vekta->nitroReserve = kStartingBoostReserve;
  SetValues();
}

// Can be called again after the tuning fields change; the boost reserve is set only in Start, so a
// repeat does not refill it.
void PlayerScript::SetValues() {
  VehicleController* v = vekta.get();
  if (!v) return;
  v->maxspeed = speed;
  v->maxEngineTorqueAtRpm = maxEngineTorqueAtRpm;
  v->maxEngineTorque = maxEngineTorque;
  v->brakeTorque = brake;
}

void PlayerScript::Update() {
  if (AI) return;
  VehicleController* v = vekta.get();
  SceneObject* effect = speedParticle.get();
  if (!v || !effect) return;
  // The comparison is strict: at exactly 190 the effect is off.
  const bool fast = v->speed > kSpeedEffectAbove;
  if (effect->activeSelf() != fast) effect->SetActive(fast);
}

void PlayerScript::OnTriggerEnter(SceneObject& other) {
  if (other.tag == tags::kBoostPickup) {
    // The lookup covers a trigger that arrives before Start has stored the controller.
    if (VehicleController* v = vekta ? vekta.get() : gameObject().GetComponent<VehicleController>()) v->NosPickup();
  }
  if (other.tag == tags::kAiCar) OnCarContact(other);
}

void PlayerScript::OnCarContact(SceneObject& other) {
  // Both tags are tested here because solid contacts do not come through the trigger's check; two
  // AI cars touching stay silent.
  if (other.tag != tags::kAiCar || gameObject().tag != tags::kPlayer) return;
  log::Info("Collide with AI Car: ", other.name);
  PlayCue(Effects::CarCollide);
}

}  // namespace zv
