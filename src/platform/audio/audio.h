// Audio model: clips, sources and the mixer that plays them (mixer.h). The headless mixer only keeps
// time; the software mixer turns the same sources into samples for the desktop's audio device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/scene.h"

namespace zv {

class Mixer;

// A clip of mono samples at 44.1 kHz (synthesised by the game's content).
struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  std::vector<float> samples;
  float length() const { return samples.empty() ? 0.0f : static_cast<float>(samples.size()) / sampleRate; }
};
using ClipRef = std::shared_ptr<const AudioClip>;

// One channel of sound. Play starts its clip from the beginning; the play position runs on real
// (unscaled) time, so a paused game still plays its music and clicks. A source sounds only while it is
// enabled on an active object: Play on a source that is not does nothing, and disabling it stops it.
// Enabled sources register with the installed mixer (Mixer::Install) and leave it when disabled.
class AudioSource : public Component {
  ZV_COMPONENT(AudioSource)
 public:
  ClipRef clip;
  bool mute = false;  // a muted source keeps playing (and keeping time) without being heard
  bool loop = false;
  float volume = 1.0f;
  bool playOnAwake = false;  // plays each time the source becomes enabled

  ~AudioSource() override;

  // Starts the clip from its beginning (a clip that is sounding stops first). Without a clip, or with
  // an empty one, nothing plays.
  void Play();
  void Stop();
  bool isPlaying() const { return rt_.playing; }
  // Seconds into the clip.
  float time() const { return rt_.position; }
  // How many times Play was called (tests and diagnostics).
  long plays() const { return rt_.plays; }
  // The mixer this source is registered with, if any.
  Mixer* mixer() const { return rt_.mixer; }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;  // advances the play position on unscaled time

 private:
  friend class Mixer;
  // Playback and registration: a copy of the component (a template instance) starts without them.
  struct Runtime {
    bool playing = false;
    float position = 0;
    long plays = 0;
    Mixer* mixer = nullptr;
    std::uint64_t mixId = 0;  // this registration's id, unique per mixer
    Runtime() = default;
    Runtime(const Runtime&) {}
    Runtime& operator=(const Runtime&) { return *this; }
  };
  Runtime rt_;
};

}  // namespace zv
