/*
 * Decides which mixer a source belongs to, and turns the registered sources into play counts or
 * into sound. A source's rt_ points back to the mixer whose sources_ holds it, and Register and
 * Unregister change both together. For sound, Sync copies the playing sources into snapshot_, and
 * Mix or Render feeds that copy through Accumulate, which keeps the play heads in voices_. A
 * change in a source is heard only after the next Sync.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"

namespace zv {

namespace {
thread_local Mixer* g_mixer = nullptr;
}

Mixer::~Mixer() {
  // The pointers are cleared directly, since Unregister would erase from the list being walked.
  for (AudioSource* s : sources_) s->rt_.mixer = nullptr;
  sources_.clear();
  if (g_mixer == this) g_mixer = nullptr;
}

Mixer* Mixer::Current() { return g_mixer; }

void Mixer::Install(Mixer* m) {
  Mixer* prev = g_mixer;
  g_mixer = m;
  if (!m) return;
  if (prev && prev != m) {
    // A copy, because Register makes the previous mixer erase each source from its own list.
    const auto moving = prev->sources_;
    for (AudioSource* s : moving) m->Register(s);
  }
  if (Engine::HasCurrent())
    for (AudioSource* s : Engine::Current().FindObjectsOfType<AudioSource>())
      if (s->isActiveAndEnabled() && s->owner()->live()) m->Register(s);
}

void Mixer::Register(AudioSource* s) {
  if (!s || s->rt_.mixer == this) return;
  if (s->rt_.mixer) s->rt_.mixer->Unregister(s);
  s->rt_.mixer = this;
  // A new id on each registration gives a returning source a fresh voice instead of its old play
  // head.
  s->rt_.mixId = nextId_++;
  sources_.push_back(s);
}

void Mixer::Unregister(AudioSource* s) {
  if (!s || s->rt_.mixer != this) return;
  std::erase(sources_, s);
  s->rt_.mixer = nullptr;
  s->rt_.mixId = 0;
}

// ---------------------------------------------------------------- headless

HeadlessMixer::~HeadlessMixer() = default;

void HeadlessMixer::Mix(float* out, int frames, int /*sampleRate*/) { std::fill(out, out + std::max(0, frames), 0.0f); }

void HeadlessMixer::OnPlay(const AudioSource& s) {
  ++total_;
  const std::string& name = s.clip->name;
  if (auto it = plays_.find(name); it != plays_.end())
    ++it->second;
  else
    plays_.emplace(name, 1);
}

long HeadlessMixer::plays(std::string_view clipName) const {
  auto it = plays_.find(clipName);
  return it == plays_.end() ? 0 : it->second;
}

std::vector<std::string> HeadlessMixer::Sounding() const {
  std::vector<std::string> out;
  for (const AudioSource* s : sources())
    if (s->isPlaying() && !s->mute && s->volume > 0 && s->clip) out.push_back(s->clip->name);
  return out;
}

// ---------------------------------------------------------------- software

SoftwareMixer::~SoftwareMixer() = default;

// Collects without the lock, so the audio thread waits only for the swap. The listener is looked
// up at most once, and only when a spatial source plays.
void SoftwareMixer::Sync() {
  std::vector<Snap> snap;
  snap.reserve(sources().size());
  ListenerPose listener;
  bool looked = false;
  for (const AudioSource* s : sources()) {
    if (!s->isPlaying() || !s->clip) continue;
    s->clip->Prepare();  // a clip made on first use is made before its first note is heard
    if (s->spatial && !looked) {
      listener = FindAudioListener();
      looked = true;
    }
    // A negative pitch becomes 0: the play head may stand still but not run back before the first
    // sample.
    snap.push_back(Snap{IdOf(*s), s->plays(), s->clip, s->time(), HeardGains(*s, listener),
                        std::max(0.0f, s->pitch), s->loop, s->spatial});
  }
  std::lock_guard<std::mutex> lock(mutex_);
  snapshot_.swap(snap);
  // `snap` (the old snapshot) is released after the lock: clips the game let go may be freed here.
}

void SoftwareMixer::Mix(float* out, int frames, int sampleRate) {
  if (frames <= 0) return;
  std::fill(out, out + frames, 0.0f);
  if (sampleRate <= 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  Accumulate(out, frames, sampleRate, false);
}

void SoftwareMixer::Render(float* out, int frames, int sampleRate) {
  if (frames <= 0) return;
  std::fill(out, out + 2L * frames, 0.0f);
  if (sampleRate <= 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  Accumulate(out, frames, sampleRate, true);
  // From rest, a sum of 1.2 becomes 0.72 and passes under the 0.8 knee; 2.0 becomes 1.2, which the
  // limiter lowers to about 0.8.
  for (long i = 0; i < 2L * frames; ++i) out[i] *= kHeadroom;
  limiter_.Process(out, frames, 2, sampleRate);
}

void SoftwareMixer::Accumulate(float* out, int frames, int sampleRate, bool stereo) {
  // Voices of sources that stopped or went away.
  for (auto it = voices_.begin(); it != voices_.end();) {
    // A restart changes the serial, so the old voice is dropped here and try_emplace below begins
    // again at the source's position.
    const bool kept = std::any_of(snapshot_.begin(), snapshot_.end(),
                                  [&](const Snap& s) { return s.id == it->first && s.serial == it->second.serial; });
    it = kept ? std::next(it) : voices_.erase(it);
  }
  const int glideFrames = std::max(1, sampleRate / 50);  // 20 ms
  for (const Snap& s : snapshot_) {
    const AudioClip& clip = *s.clip;
    const auto n = static_cast<double>(clip.samples.size());
    if (n <= 0 || clip.sampleRate <= 0) continue;
    auto [it, fresh] = voices_.try_emplace(s.id, Voice{s.serial, 0.0, false, s.gain, s.pitch});
    Voice& v = it->second;
    if (fresh) v.head = std::min(n, static_cast<double>(s.position) * clip.sampleRate);
    // A finished voice stays in the map while its source is still in the snapshot; erasing it
    // would start the clip again.
    if (v.done) continue;
    // Clip samples per output frame at pitch 1: a 22050 Hz clip on a 44100 Hz device moves by 0.5.
    const double base = static_cast<double>(clip.sampleRate) / sampleRate;
    const StereoGain from = s.spatial ? v.gain : s.gain;
    const float pitchFrom = v.pitch;
    int f = 0;
    for (; f < frames; ++f) {
      if (v.head >= n) {
        if (!s.loop) {
          v.done = true;
          break;
        }
        // Keeps the fraction and copes with steps longer than the clip: 250.25 in 100 samples
        // becomes 50.25.
        v.head = std::fmod(v.head, n);
      }
      const auto i = static_cast<std::size_t>(v.head);
      const auto frac = static_cast<float>(v.head - static_cast<double>(i));
      const float a = clip.samples[i];
      const float b = i + 1 < clip.samples.size() ? clip.samples[i + 1] : (s.loop ? clip.samples[0] : 0.0f);
      const float x = a + (b - a) * frac;
      StereoGain g = s.gain;
      if (f < glideFrames && (from.left != s.gain.left || from.right != s.gain.right)) {
        const float t = static_cast<float>(f + 1) / static_cast<float>(glideFrames);
        g = {from.left + (s.gain.left - from.left) * t, from.right + (s.gain.right - from.right) * t};
      }
      if (stereo) {
        out[2 * f] += g.left * x;
        out[2 * f + 1] += g.right * x;
      } else {
        out[f] += (g.left + g.right) * 0.5f * x;
      }
      const float p = pitchFrom + (s.pitch - pitchFrom) * static_cast<float>(f + 1) / static_cast<float>(frames);
      v.head += base * p;
    }
    // A call shorter than the glide stores the gain it reached, so the next one goes on without a
    // jump. With 240 of 960 frames, t is 0.25.
    if (f >= glideFrames || frames >= glideFrames) {
      v.gain = s.gain;
    } else {
      const float t = static_cast<float>(frames) / static_cast<float>(glideFrames);
      v.gain = {from.left + (s.gain.left - from.left) * t, from.right + (s.gain.right - from.right) * t};
    }
    v.pitch = s.pitch;
  }
}

}  // namespace zv
