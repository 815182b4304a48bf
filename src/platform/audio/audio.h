// Audio model: clips, sources and the mixer that plays them (mixer.h). The headless mixer only keeps
// time; the software mixer turns the same sources into samples for the desktop's audio device.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/scene.h"

namespace zv {

class Mixer;

// A clip of mono samples at 44.1 kHz (synthesised by the game's content).
//
// A clip may be made on first use: with `make` set, `frames` gives its length and the samples are made
// by Prepare, once. The software mixer prepares the clips it is about to play (on the game thread, in
// Sync), so a clip that is never heard, or that only a headless mixer counts, is never made.
struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  mutable std::vector<float> samples;  // empty until prepared, for a clip made on first use
  std::size_t frames = 0;              // the length of a clip made on first use
  std::function<std::vector<float>()> make;

  float length() const {
    const std::size_t n = samples.empty() ? frames : samples.size();
    return n == 0 || sampleRate <= 0 ? 0.0f : static_cast<float>(n) / static_cast<float>(sampleRate);
  }
  // Makes the samples of a clip made on first use, if they are not made yet (game thread).
  void Prepare() const {
    if (!samples.empty() || !make) return;
    samples = make();
  }
  bool prepared() const { return !samples.empty() || !make; }
};
using ClipRef = std::shared_ptr<const AudioClip>;

// One channel of sound. Play starts its clip from the beginning; the play position runs on real
// (unscaled) time times `pitch`, so a paused game still plays its music and clicks. A source sounds only while it is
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
  // Playback rate: 2 plays the clip an octave up in half the time; 1 is the clip as it is.
  float pitch = 1.0f;
  // A spatial source is heard from its object's position: panned (equal power) by where it lies to the
  // listener's left or right, and fainter with distance (full volume up to minDistance, then falling
  // as minDistance / distance, and fading to silence at maxDistance). A source that is not spatial is
  // heard at `volume` in both ears, wherever it is.
  bool spatial = false;
  float minDistance = 6.0f;
  float maxDistance = 150.0f;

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

// --- hearing a source ---

struct StereoGain {
  float left = 0, right = 0;
};

// Where the game is heard from: the highest-priority enabled camera with `audioListener` on an active
// object, else the camera that renders (the highest-priority enabled one). Without a camera, `present`
// is false and spatial sources are heard as if they were at the listener.
struct ListenerPose {
  bool present = false;
  Vec3 position{0.0f};
  Vec3 right{1.0f, 0.0f, 0.0f};
};
ListenerPose FindAudioListener();

// Equal-power panning: pan -1 is hard left, 0 the centre (both ears at 1/sqrt 2), 1 hard right; the
// two gains' squares always add up to 1. Pans outside [-1, 1] are clamped.
StereoGain PanGains(float pan);
// The distance law of spatial sources (see AudioSource): 1 up to minDistance, minDistance / distance
// beyond, times a linear fade over the last fifth before maxDistance, 0 from maxDistance on.
float DistanceGain(float distance, float minDistance, float maxDistance);
// What the listener hears of a source that plays: its volume (0 when muted) in each ear, panned and
// attenuated when it is spatial.
StereoGain HeardGains(const AudioSource& s, const ListenerPose& listener);

}  // namespace zv
