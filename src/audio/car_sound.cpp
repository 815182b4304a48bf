#include "audio/car_sound.h"

#include <algorithm>
#include <cmath>

#include "audio/sound_manager.h"
#include "core/tags.h"
#include "platform/audio/mixer.h"
#include "platform/engine/engine.h"
#include "platform/vehicle/vehicle.h"

namespace zv {

namespace {

// A level that closes on its target: quickly when rising, more slowly when falling.
float Follow(float level, float target, float dt, float riseSeconds, float fallSeconds) {
  const float tau = target > level ? riseSeconds : fallSeconds;
  const float k = 1.0f - std::exp(-std::max(0.0f, dt) / tau);
  return level + (target - level) * k;
}

// Starts a looping source once, or stops it when it has nothing to say.
void Keep(AudioSource* s, bool sounding) {
  if (!s) return;
  if (sounding && !s->isPlaying()) s->Play();
  if (!sounding && s->isPlaying()) s->Stop();
}

}  // namespace

float CarSound::EnginePitch(const VehicleController& vc) const {
  const float span = std::max(1.0f, vc.redlineRpm - vc.idleRpm);
  const float t = std::clamp((vc.engineRpm - vc.idleRpm) / span, 0.0f, 1.0f);
  return idlePitch + (redlinePitch - idlePitch) * t;
}

float CarSound::EngineVolume(const VehicleController& vc) const {
  const float span = std::max(1.0f, vc.redlineRpm - vc.idleRpm);
  const float rev = std::clamp((vc.engineRpm - vc.idleRpm) / span, 0.0f, 1.0f);
  const float throttle = vc.canControl ? std::clamp(vc.controls.throttle, 0.0f, 1.0f) : 0.0f;
  const float load = std::max(throttle, vc.boosting ? 1.0f : 0.0f);
  // Two thirds from the throttle (the engine working), one third from the revs.
  const float drive = std::clamp(0.66f * load + 0.34f * rev, 0.0f, 1.0f);
  return engineIdleVolume + (engineFullVolume - engineIdleVolume) * drive;
}

float CarSound::SquealAmount(const VehicleController& vc, float sidewaysSpeed) {
  const float kmh = std::fabs(vc.forwardSpeed) * 3.6f;
  float amount = 0.0f;
  if (vc.canControl) {
    const float steer = std::fabs(std::clamp(vc.controls.steer, -1.0f, 1.0f));
    // A hard turn: from half lock at 50 km/h up to full lock at 100 km/h and more.
    amount = std::clamp((steer - 0.5f) / 0.5f, 0.0f, 1.0f) * std::clamp((kmh - 50.0f) / 50.0f, 0.0f, 1.0f);
    if (vc.controls.handbrake) amount = std::max(amount, std::clamp((kmh - 8.0f) / 40.0f, 0.0f, 1.0f));
  }
  // A slide, whoever drives: from 2 m/s sideways to full at 6 m/s.
  amount = std::max(amount, std::clamp((std::fabs(sidewaysSpeed) - 2.0f) / 4.0f, 0.0f, 1.0f));
  return amount;
}

void CarSound::StopAll() {
  for (AudioSource* s : {engine.get(), tyres.get(), boost.get(), pickup.get()})
    if (s && s->isPlaying()) s->Stop();
}

void CarSound::OnDisable() { StopAll(); }

void CarSound::OnTriggerEnter(SceneObject& other) {
  if (other.tag != tags::kBoostPickup) return;
  ++st_.pickups;
  const Mixer* mixer = Mixer::Current();
  AudioSource* p = pickup.get();
  if (!p || !mixer || !mixer->heard()) return;
  if (!p->clip && clips) p->clip = clips(CarSoundClip::Pickup);
  p->spatial = true;
  p->loop = false;
  const SoundManager* sm = SoundManager::instance;
  p->mute = sm && sm->audio && sm->audio->mute;
  p->volume = (playerCar ? playerGain : 1.0f) * pickupVolume;
  p->Play();
}

void CarSound::LateUpdate() {
  const Mixer* mixer = Mixer::Current();
  // Unheard (no audio device), the car is not looked at at all.
  const bool heard = mixer && mixer->heard();
  const VehicleController* vc = heard ? gameObject().GetComponent<VehicleController>() : nullptr;
  if (!vc) {
    StopAll();
    return;
  }
  if (!st_.clipsSet) {
    st_.clipsSet = true;
    AudioSource* sources[] = {engine.get(), tyres.get(), boost.get(), pickup.get()};
    const CarSoundClip kinds[] = {CarSoundClip::Engine, CarSoundClip::Tyres, CarSoundClip::Boost, CarSoundClip::Pickup};
    for (int i = 0; i < 4; ++i) {
      if (!sources[i]) continue;
      if (clips && !sources[i]->clip) sources[i]->clip = clips(kinds[i]);
      sources[i]->spatial = true;
      sources[i]->loop = kinds[i] != CarSoundClip::Pickup;
    }
  }

  // Muted with the effects channel; silent (gliding out, not cut) while the game is paused.
  const SoundManager* sm = SoundManager::instance;
  const bool muted = sm && sm->audio && sm->audio->mute;
  const bool paused = Time::timeScale() <= 0.0f;
  const float dt = Time::unscaledDeltaTime();
  const float gain = playerCar ? playerGain : 1.0f;

  if (AudioSource* e = engine.get()) {
    e->pitch = EnginePitch(*vc);
    e->volume = paused ? 0.0f : gain * EngineVolume(*vc);
    e->mute = muted;
    Keep(e, true);
  }

  // The car's sideways speed, from how far it moved across its own heading since the last frame.
  const Vec3 at = gameObject().position();
  const float gameDt = Time::deltaTime();
  float sideways = 0.0f;
  if (st_.placed && gameDt > 0.0f) {
    const Vec3 moved = at - st_.lastPosition;
    const Vec3 right = gameObject().right();
    sideways = (moved.x * right.x + moved.z * right.z) / gameDt;
    if (std::fabs(sideways) > 40.0f) sideways = 0.0f;  // put back onto the road, not sliding
  }
  st_.placed = true;
  st_.lastPosition = at;
  const float squeal = paused ? 0.0f : SquealAmount(*vc, sideways);
  st_.tyres = Follow(st_.tyres, squeal, dt, 0.05f, 0.15f);
  if (AudioSource* t = tyres.get()) {
    t->volume = gain * tyresVolume * st_.tyres;
    t->pitch = 0.9f + 0.2f * std::min(1.0f, st_.tyres);  // a harder slide sings a little higher
    t->mute = muted;
    Keep(t, st_.tyres > 0.003f);
  }

  st_.boost = Follow(st_.boost, !paused && vc->boosting ? 1.0f : 0.0f, dt, 0.08f, 0.25f);
  if (AudioSource* b = boost.get()) {
    b->volume = gain * boostVolume * st_.boost;
    b->mute = muted;
    Keep(b, st_.boost > 0.003f);
  }
}

}  // namespace zv
