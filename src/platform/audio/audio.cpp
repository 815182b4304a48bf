#include "platform/audio/audio.h"

#include "platform/audio/mixer.h"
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
  rt_.position += Time::unscaledDeltaTime();
  const float len = clip->length();
  if (rt_.position >= len) {
    if (loop && len > 0) {
      while (rt_.position >= len) rt_.position -= len;
    } else {
      rt_.playing = false;
      rt_.position = 0;
    }
  }
}

}  // namespace zv
