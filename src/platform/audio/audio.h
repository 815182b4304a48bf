// Audio model: clips, sources and the mixer that plays them. The headless mixer only keeps time; the
// desktop layer's mixer turns the same sources into sound.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/scene.h"

namespace zv {

// A clip of mono samples at 44.1 kHz (synthesised by the game's content).
struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  std::vector<float> samples;
  float length() const { return samples.empty() ? 0.0f : static_cast<float>(samples.size()) / sampleRate; }
};
using ClipRef = std::shared_ptr<const AudioClip>;

class AudioSource : public Component {
  ZV_COMPONENT(AudioSource)
 public:
  ClipRef clip;
  bool mute = false;
  bool loop = false;
  float volume = 1.0f;
  bool playOnAwake = false;

  // Starts the clip from its beginning (a clip that is sounding stops first).
  void Play();
  void Stop();
  bool isPlaying() const;
  // Seconds into the clip.
  float time() const { return position_; }
  // How many times Play was called (tests and diagnostics).
  long plays() const { return plays_; }

  void Awake() override;
  void Update() override;  // advances the play position on unscaled time

 private:
  bool playing_ = false;
  float position_ = 0;
  long plays_ = 0;
};

}  // namespace zv
