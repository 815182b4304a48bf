// Mixers: where the enabled audio sources go to be heard.
//
// Sources register themselves with the installed mixer when they are enabled and leave it when they
// are disabled or destroyed. A mixer serves one game thread; only Mix may be called from elsewhere.
//
//   HeadlessMixer   keeps counts (clips started, by name) and reports what is sounding; Mix is silence.
//                   The sources keep their own time, so a headless game plays its audio "in time".
//   SoftwareMixer   sums the samples of the playing, unmuted sources times their volume, resampled to
//                   the device rate at each source's pitch; spatial sources are panned and attenuated
//                   from the listener (FindAudioListener). Mix gives the raw mono sum; Render the
//                   stereo output for a sound card, with headroom and a limiter so it never clips.
//                   The desktop's audio device calls Render from its own thread; the game thread calls
//                   Sync once a frame (after Engine::Frame) to hand over a snapshot of every source
//                   (clip, position, gains, pitch, loop). Mix and Render read only that snapshot, under
//                   a small lock, never the sources themselves.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/limiter.h"

namespace zv {

class Mixer {
 public:
  Mixer() = default;
  virtual ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // The mixer that sources of this thread register with (nullptr: none; sources then only keep time).
  // Installing one takes over the previous mixer's sources and registers the enabled sources of the
  // current engine, so it may be installed before or after scenes load. A mixer that is destroyed
  // uninstalls itself and lets its sources go.
  static void Install(Mixer* m);
  static Mixer* Current();

  // Game thread. Registering is idempotent; a source registered elsewhere moves here.
  void Register(AudioSource* s);
  void Unregister(AudioSource* s);
  const std::vector<AudioSource*>& sources() const { return sources_; }

  // Game thread, once a frame: hands the sources' state to Mix.
  virtual void Sync() {}
  // Any thread: writes `frames` mono samples at `sampleRate` into `out` (overwriting it).
  virtual void Mix(float* out, int frames, int sampleRate) = 0;
  // Game thread: a source has just started its clip.
  virtual void OnPlay(const AudioSource&) {}
  // Whether anyone hears this mixer's output. Sounds that only exist to be heard (engine notes, tyre
  // squeal) stay silent, and skip their work, on a mixer that is not heard.
  virtual bool heard() const { return false; }

 protected:
  // A source's registration id here: stable while it stays registered, never reused.
  static std::uint64_t IdOf(const AudioSource& s) { return s.rt_.mixId; }

 private:
  std::vector<AudioSource*> sources_;
  std::uint64_t nextId_ = 1;
};

class HeadlessMixer : public Mixer {
 public:
  ~HeadlessMixer() override;
  void Mix(float* out, int frames, int sampleRate) override;
  void OnPlay(const AudioSource& s) override;

  // How many times a clip of this name was started, on any source.
  long plays(std::string_view clipName) const;
  long totalPlays() const { return total_; }
  // Names of the clips a listener would hear now: playing, unmuted, volume above zero.
  std::vector<std::string> Sounding() const;

 private:
  std::map<std::string, long, std::less<>> plays_;
  long total_ = 0;
};

class SoftwareMixer : public Mixer {
 public:
  ~SoftwareMixer() override;
  void Sync() override;
  // Each source plays from its own play head, which starts at the source's position when it (re)starts
  // and then runs with the device's samples; a clip that is not looping falls silent at its end.
  // Resampling is linear. A pitch change glides over one call; the gains of a spatial source glide
  // over 20 ms, so a moving car or a changing engine note never clicks; a source that is not spatial
  // takes its volume at once. Mix is the raw mono sum (the average of the two ears), not clipped.
  void Mix(float* out, int frames, int sampleRate) override;
  // `frames` interleaved stereo frames (left, right) for the sound card: the sum of every source,
  // times kHeadroom, through the look-ahead limiter, so it comes out Limiter::LatencyFrames later. Every
  // sample stays within +-Limiter::kCeiling (-1.4 dBFS), with no peak flattened.
  void Render(float* out, int frames, int sampleRate);
  bool heard() const override { return true; }

  // Gain on the whole mix before the limiter: room for music, an effect and the cars' engines to sound
  // together without reaching the limiter's knee.
  static constexpr float kHeadroom = 0.6f;

 private:
  struct Snap {
    std::uint64_t id;
    long serial;  // the source's play count: a new value means the clip restarted
    ClipRef clip;
    float position;
    StereoGain gain;
    float pitch;
    bool loop, spatial;
  };
  struct Voice {
    long serial;
    double head;  // in clip samples
    bool done;
    StereoGain gain;  // the gains the last call ended on
    float pitch;
  };
  void Accumulate(float* out, int frames, int sampleRate, bool stereo);  // under mutex_
  std::mutex mutex_;
  std::vector<Snap> snapshot_;           // guarded by mutex_
  std::map<std::uint64_t, Voice> voices_;  // guarded by mutex_
  Limiter limiter_;                        // guarded by mutex_
};

}  // namespace zv
