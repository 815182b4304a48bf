#include "platform/audio/audio.h"

#include "platform/engine/engine.h"

namespace zv {

void AudioSource::Awake() {
  if (playOnAwake) Play();
}

void AudioSource::Play() {
  ++plays_;
  position_ = 0;
  playing_ = clip != nullptr && clip->length() > 0;
}

void AudioSource::Stop() {
  playing_ = false;
  position_ = 0;
}

bool AudioSource::isPlaying() const { return playing_; }

void AudioSource::Update() {
  if (!playing_ || !clip) return;
  // Audio runs on real time: a paused game still plays its menu clicks and music.
  position_ += Time::unscaledDeltaTime();
  const float len = clip->length();
  if (position_ >= len) {
    if (loop && len > 0) {
      while (position_ >= len) position_ -= len;
    } else {
      playing_ = false;
      position_ = 0;
    }
  }
}

}  // namespace zv
