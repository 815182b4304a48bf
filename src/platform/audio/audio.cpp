/*
 * Keeps each source's playback clock and works out how loud it is in each ear. Play restarts the
 * clock and tells the mixer, Update moves it on each frame, and Stop or the clip's end resets it.
 * Separately, FindAudioListener picks a camera's pose, and HeardGains combines it with a source's
 * volume, pan and distance into two gains.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/mixer.h"
#include "platform/camera/camera.h"
#include "platform/engine/engine.h"

namespace zv {

AudioSource::~AudioSource() {
  if (rt_.mixer) rt_.mixer->Unregister(this);
}

void AudioSource::OnEnable() {
  if (Mixer* m = Mixer::Current()) m->Register(this);
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
  Stop();
  if (rt_.mixer) rt_.mixer->Unregister(this);
}

void AudioSource::Play() {
  // Counted and rewound before the checks, so a refused Play still adds to plays and ends whatever
  // was sounding.
  ++rt_.plays;
  rt_.position = 0;
  rt_.playing = false;
  if (!clip || clip->length() <= 0 || !isActiveAndEnabled()) return;
  rt_.playing = true;
  if (Mixer* m = rt_.mixer ? rt_.mixer : Mixer::Current()) m->OnPlay(*this);
}

void AudioSource::Stop() {
  rt_.playing = false;
  rt_.position = 0;
}

void AudioSource::Update() {
  if (!rt_.playing || !clip) return;
  // A negative pitch counts as 0: the position stands still and the source stays playing.
  rt_.position += Time::unscaledDeltaTime() * std::max(0.0f, pitch);
  const float len = clip->length();
  if (rt_.position >= len) {
    // Looping keeps the overshoot: 2.3 s into a 1 s clip becomes 0.3, so the beat doesn't drift.
    if (loop && len > 0) {
      while (rt_.position >= len) rt_.position -= len;
    } else {
      rt_.playing = false;
      rt_.position = 0;
    }
  }
}

// ---------------------------------------------------------------- hearing

ListenerPose FindAudioListener() {
  ListenerPose out;
  if (!Engine::HasCurrent()) return out;
  const Camera* best = nullptr;
  bool bestListens = false;
  for (const Camera* c : Engine::Current().FindObjectsOfType<Camera>()) {
    if (!c->isActiveAndEnabled()) continue;
    const bool listens = c->audioListener;
    // Listening outranks priority, which only decides between cameras alike in that; on a tie the
    // first found stays.
    if (!best || (listens && !bestListens) || (listens == bestListens && c->priority > best->priority)) {
      best = c;
      bestListens = listens;
    }
  }
  if (!best) return out;
  out.present = true;
  out.position = best->owner()->position();
  out.right = best->owner()->right();
  return out;
}

StereoGain PanGains(float pan) {
  const float p = std::clamp(std::isfinite(pan) ? pan : 0.0f, -1.0f, 1.0f);
  const float angle = (p + 1.0f) * 0.785398163f;  // 0 .. pi/2
  return {std::cos(angle), std::sin(angle)};
}

float DistanceGain(float distance, float minDistance, float maxDistance) {
  const float lo = std::max(minDistance, 1e-3f);
  const float hi = std::max(maxDistance, lo);
  // Written as a negation so that NaN also becomes 0.
  if (!(distance >= 0.0f)) distance = 0.0f;
  if (distance >= hi) return 0.0f;
  float g = distance <= lo ? 1.0f : lo / distance;
  // With 6 and 150 the fade starts at 121.2; at 135.6 the gain is 6 / 135.6 times 0.5, about
  // 0.022.
  const float fadeFrom = hi - 0.2f * (hi - lo);
  if (distance > fadeFrom && hi > fadeFrom) g *= (hi - distance) / (hi - fadeFrom);
  return g;
}

StereoGain HeardGains(const AudioSource& s, const ListenerPose& listener) {
  const float v = s.mute ? 0.0f : s.volume;
  if (!s.spatial) return {v, v};
  // The centre pan gives about 0.707 of the volume per ear, with no distance loss.
  if (!listener.present) {
    const StereoGain c = PanGains(0.0f);
    return {v * c.left, v * c.right};
  }
  const Vec3 to = s.owner()->position() - listener.position;
  const float d = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
  const float side = to.x * listener.right.x + to.y * listener.right.y + to.z * listener.right.z;
  // Within a metre the pan eases to the centre, so a source passing through the listener never jumps.
  const StereoGain pan = PanGains(side / std::max(d, 1.0f));
  const float g = v * DistanceGain(d, s.minDistance, s.maxDistance);
  return {g * pan.left, g * pan.right};
}

}  // namespace zv
