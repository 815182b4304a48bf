#include "content/sound_content.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "audio/car_sound.h"
#include "platform/engine/scene.h"

namespace zv {

namespace {

constexpr int kRate = 44100;
constexpr float kTwoPi = 6.28318530718f;

float Midi(int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

enum class Wave { Sine, Triangle, Square, Saw };

float Osc(Wave w, float phase) {  // phase in cycles
  const float p = phase - std::floor(phase);
  switch (w) {
    case Wave::Sine: return std::sin(kTwoPi * p);
    case Wave::Triangle: return 4.0f * std::fabs(p - 0.5f) - 1.0f;
    case Wave::Square: return p < 0.5f ? 0.6f : -0.6f;  // softened: squares are loud
    case Wave::Saw: return 2.0f * p - 1.0f;
  }
  return 0.0f;
}

// A mono buffer that notes are mixed into.
class Mix {
 public:
  explicit Mix(float seconds) : s_(static_cast<std::size_t>(seconds * kRate), 0.0f) {}

  // A note with a short attack and an exponential fade; the frequency glides from f0 to f1. The last
  // `release` seconds fade to nothing so the note never clicks off.
  void Note(float start, float dur, float f0, float f1, float amp, Wave w, float attack = 0.005f,
            float decayPerSecond = 3.0f, float release = 0.01f) {
    const int first = static_cast<int>(start * kRate);
    const int n = static_cast<int>(dur * kRate);
    float phase = 0.0f;
    for (int i = 0; i < n; ++i) {
      const std::size_t at = static_cast<std::size_t>(first + i);
      if (at >= s_.size()) break;
      const float t = static_cast<float>(i) / kRate;
      const float f = f0 + (f1 - f0) * (t / dur);
      phase += f / kRate;
      float env = std::exp(-decayPerSecond * t);
      if (t < attack) env *= t / attack;
      const float tail = dur - t;
      if (tail < release) env *= tail / release;
      s_[at] += amp * env * Osc(w, phase);
    }
  }

  // Low-passed noise (a one-pole filter; `smooth` near 1 is darker), swelling in over `attack` seconds.
  void Noise(float start, float dur, float amp, float smooth, float decayPerSecond, float attack = 0.0f) {
    const int first = static_cast<int>(start * kRate);
    const int n = static_cast<int>(dur * kRate);
    float lp = 0.0f;
    for (int i = 0; i < n; ++i) {
      const std::size_t at = static_cast<std::size_t>(first + i);
      if (at >= s_.size()) break;
      const float white = NextWhite();
      lp = smooth * lp + (1.0f - smooth) * white;
      const float t = static_cast<float>(i) / kRate;
      float env = std::exp(-decayPerSecond * t);
      if (t < attack) env *= t / attack;
      const float tail = dur - t;
      if (tail < 0.01f) env *= tail / 0.01f;
      s_[at] += amp * env * lp;
    }
  }

  void Chord(float start, float dur, std::initializer_list<int> notes, float amp, Wave w, float decay) {
    for (int note : notes) Note(start, dur, Midi(note), Midi(note), amp, w, 0.02f, decay);
  }

  // A steady partial for loops: `cycles` whole periods over the buffer, so the loop point is seamless.
  void Partial(int cycles, float amp, float phase0) {
    const double n = static_cast<double>(s_.size());
    for (std::size_t i = 0; i < s_.size(); ++i)
      s_[i] += amp * static_cast<float>(std::sin(6.283185307179586 * (cycles * static_cast<double>(i) / n) + phase0));
  }

  // Low-passed noise that loops without a seam: the filter runs round the buffer once to settle, so
  // the end flows into the start. `smooth` near 1 is darker.
  void LoopNoise(float amp, float smooth) {
    std::vector<float> white(s_.size());
    for (float& w : white) w = NextWhite();
    float lp = 0.0f, lp2 = 0.0f;
    for (int pass = 0; pass < 2; ++pass)
      for (std::size_t i = 0; i < s_.size(); ++i) {
        lp = smooth * lp + (1.0f - smooth) * white[i];
        lp2 = smooth * lp2 + (1.0f - smooth) * lp;
        if (pass == 1) s_[i] += amp * lp2;
      }
  }

  float NextWhite() {
    seed_ = seed_ * 1664525u + 1013904223u;  // fixed seed: every run sounds the same
    return static_cast<float>(seed_ >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
  }

  std::size_t size() const { return s_.size(); }
  void Add(std::size_t i, float v) { s_[i] += v; }

  ClipRef Finish(const char* name) {
    float peak = 0.0f;
    for (float v : s_) peak = std::max(peak, std::fabs(v));
    if (peak > 0.0f)
      for (float& v : s_) v *= 0.8f / peak;
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->sampleRate = kRate;
    clip->samples = std::move(s_);
    return clip;
  }

 private:
  std::vector<float> s_;
  std::uint32_t seed_ = 0x2545F491u;
};

// --- music: loops of four bars at one bar per second ---

ClipRef MenuMusic() {
  Mix m(4.0f);
  const int roots[4] = {60, 67, 69, 65};  // C G Am F
  const bool minor[4] = {false, false, true, false};
  for (int bar = 0; bar < 4; ++bar) {
    const float t = static_cast<float>(bar);
    const int r = roots[bar];
    const int third = r + (minor[bar] ? 3 : 4);
    m.Chord(t, 1.0f, {r, third, r + 7}, 0.18f, Wave::Triangle, 1.2f);
    m.Note(t, 1.0f, Midi(r - 24), Midi(r - 24), 0.35f, Wave::Sine, 0.01f, 1.5f);
    const int arp[4] = {r + 12, third + 12, r + 19, third + 12};
    for (int k = 0; k < 4; ++k)
      m.Note(t + 0.25f * static_cast<float>(k), 0.22f, Midi(arp[k]), Midi(arp[k]), 0.07f, Wave::Square, 0.004f, 9.0f);
  }
  return m.Finish("music_main_menu");
}

ClipRef RaceMusic() {
  Mix m(4.0f);
  const int roots[4] = {57, 53, 60, 55};  // Am F C G
  const bool minor[4] = {true, false, false, false};
  for (int bar = 0; bar < 4; ++bar) {
    const float t = static_cast<float>(bar);
    const int r = roots[bar];
    const int third = r + (minor[bar] ? 3 : 4);
    for (int e = 0; e < 8; ++e) {  // driving eighth-note bass
      const float at = t + 0.125f * static_cast<float>(e);
      m.Note(at, 0.12f, Midi(r - 12), Midi(r - 12), 0.22f, Wave::Saw, 0.003f, 12.0f);
      if (e % 2 == 0) m.Note(at, 0.15f, 120.0f, 45.0f, 0.6f, Wave::Sine, 0.001f, 18.0f);  // kick
      else m.Noise(at, 0.05f, 0.18f, 0.2f, 60.0f);                                          // hat
    }
    const int lead[8] = {r + 12, third + 12, r + 19, third + 12, r + 24, r + 19, third + 12, r + 19};
    for (int k = 0; k < 8; ++k)
      m.Note(t + 0.125f * static_cast<float>(k), 0.11f, Midi(lead[k]), Midi(lead[k]), 0.08f, Wave::Square, 0.003f,
             10.0f);
    m.Chord(t, 1.0f, {r, third, r + 7}, 0.07f, Wave::Triangle, 0.8f);
  }
  return m.Finish("music_gameplay");
}

ClipRef WinTune() {
  Mix m(3.0f);
  const int run[4] = {72, 76, 79, 84};  // C E G C, rising
  for (int k = 0; k < 4; ++k)
    m.Note(0.15f * static_cast<float>(k), 0.3f, Midi(run[k]), Midi(run[k]), 0.3f, Wave::Square, 0.004f, 5.0f);
  m.Chord(0.6f, 2.4f, {60, 64, 67, 72}, 0.2f, Wave::Triangle, 1.0f);
  m.Note(0.6f, 2.4f, Midi(48), Midi(48), 0.35f, Wave::Sine, 0.01f, 1.0f);
  return m.Finish("music_level_complete");
}

ClipRef LoseTune() {
  Mix m(3.0f);
  const int fall[4] = {67, 66, 65, 64};  // G F# F E, sliding down
  for (int k = 0; k < 4; ++k)
    m.Note(0.3f * static_cast<float>(k), 0.35f, Midi(fall[k]), Midi(fall[k]) * 0.98f, 0.3f, Wave::Triangle, 0.01f,
           3.0f);
  m.Chord(1.2f, 1.8f, {57, 60, 64}, 0.2f, Wave::Triangle, 1.5f);
  m.Note(1.2f, 1.8f, Midi(45), Midi(45), 0.35f, Wave::Sine, 0.01f, 1.5f);
  return m.Finish("music_level_fail");
}

// --- effects ---

ClipRef Click() {
  Mix m(0.05f);
  m.Note(0, 0.05f, 1800, 1500, 0.6f, Wave::Sine, 0.001f, 80.0f);
  m.Noise(0, 0.01f, 0.2f, 0.1f, 300.0f);
  return m.Finish("click");
}

ClipRef Purchased() {
  Mix m(0.5f);
  m.Note(0.0f, 0.2f, Midi(88), Midi(88), 0.4f, Wave::Sine, 0.002f, 10.0f);
  m.Note(0.1f, 0.4f, Midi(95), Midi(95), 0.4f, Wave::Sine, 0.002f, 6.0f);
  m.Noise(0.0f, 0.05f, 0.15f, 0.3f, 60.0f);
  return m.Finish("purchased");
}

ClipRef Boost() {
  Mix m(0.7f);
  m.Noise(0.0f, 0.7f, 0.5f, 0.6f, 2.0f);
  m.Note(0.0f, 0.7f, 180, 720, 0.3f, Wave::Saw, 0.02f, 2.5f);
  return m.Finish("boost");
}

ClipRef SelectMode() {
  Mix m(0.14f);
  m.Note(0, 0.14f, 660, 990, 0.4f, Wave::Square, 0.002f, 12.0f);
  return m.Finish("select_mode");
}

ClipRef NextCar() {
  Mix m(0.25f);
  m.Noise(0, 0.25f, 0.4f, 0.85f, 8.0f);
  m.Note(0, 0.25f, 420, 260, 0.3f, Wave::Triangle, 0.01f, 8.0f);
  return m.Finish("next_car");
}

ClipRef Ok() {
  Mix m(0.3f);
  m.Note(0, 0.3f, Midi(84), Midi(84), 0.5f, Wave::Sine, 0.002f, 9.0f);
  return m.Finish("ok");
}

ClipRef StartRace() {
  Mix m(0.6f);
  const int run[3] = {72, 76, 79};
  for (int k = 0; k < 3; ++k)
    m.Note(0.1f * static_cast<float>(k), 0.35f, Midi(run[k]), Midi(run[k]), 0.35f, Wave::Square, 0.003f, 6.0f);
  return m.Finish("start_race");
}

ClipRef NextLevel() {
  Mix m(0.6f);
  const int run[4] = {79, 83, 86, 91};  // G B D G
  for (int k = 0; k < 4; ++k)
    m.Note(0.08f * static_cast<float>(k), 0.3f, Midi(run[k]), Midi(run[k]), 0.3f, Wave::Triangle, 0.003f, 6.0f);
  return m.Finish("next_level");
}

// A countdown beep: a round tone (the fundamental with soft odd harmonics, no hard square edges) that
// swells in over 6 ms and fades out over its last 30 ms, so it starts and ends at silence.
ClipRef Beep(const char* name, float freq, float seconds) {
  Mix m(seconds);
  m.Note(0, seconds, freq, freq, 0.5f, Wave::Sine, 0.006f, 2.0f, 0.03f);
  m.Note(0, seconds, freq * 2.0f, freq * 2.0f, 0.12f, Wave::Sine, 0.006f, 4.0f, 0.03f);
  m.Note(0, seconds, freq * 3.0f, freq * 3.0f, 0.08f, Wave::Sine, 0.006f, 5.0f, 0.03f);
  return m.Finish(name);
}

ClipRef Collide() {
  Mix m(0.4f);
  m.Note(0, 0.4f, 95, 38, 0.8f, Wave::Sine, 0.001f, 9.0f);
  m.Noise(0, 0.15f, 0.5f, 0.7f, 25.0f);
  return m.Finish("collide_car");
}

// Every cue's clip: its name and length, and how to make it.
struct CueRecipe {
  const char* name;
  float seconds;  // the length its builder makes
  ClipRef (*build)();
};

constexpr CueRecipe kCues[17] = {
    {"music_main_menu", 4.0f, &MenuMusic},
    {"music_gameplay", 4.0f, &RaceMusic},
    {"music_level_complete", 3.0f, &WinTune},
    {"music_level_fail", 3.0f, &LoseTune},
    {"click", 0.05f, &Click},
    {"purchased", 0.5f, &Purchased},
    {"boost", 0.7f, &Boost},
    {"select_mode", 0.14f, &SelectMode},
    {"next_car", 0.25f, &NextCar},
    {"ok", 0.3f, &Ok},
    {"start_race", 0.6f, &StartRace},
    {"next_level", 0.6f, &NextLevel},
    {"countdown_3", 0.25f, [] { return Beep("countdown_3", 440.0f, 0.25f); }},
    {"countdown_2", 0.25f, [] { return Beep("countdown_2", 440.0f, 0.25f); }},
    {"countdown_1", 0.25f, [] { return Beep("countdown_1", 440.0f, 0.25f); }},
    {"countdown_go", 0.6f, [] { return Beep("countdown_go", 880.0f, 0.6f); }},
    {"collide_car", 0.4f, &Collide},
};

// The clips as the game holds them: named and timed at once, their samples made on first use.
const std::array<ClipRef, 17>& AllClips() {
  static const std::array<ClipRef, 17> clips = [] {
    std::array<ClipRef, 17> out;
    for (std::size_t i = 0; i < out.size(); ++i) {
      auto c = std::make_shared<AudioClip>();
      c->name = kCues[i].name;
      c->sampleRate = kRate;
      c->frames = static_cast<std::size_t>(kCues[i].seconds * kRate);
      c->make = [build = kCues[i].build] { return build()->samples; };
      out[i] = std::move(c);
    }
    return out;
  }();
  return clips;
}

// --- the cars' loops: half a second each, every partial a whole number of periods so they loop clean ---

constexpr float kCarLoopSeconds = 0.5f;  // 22050 samples: 2 Hz between partials

// The engine at pitch 1: firing at 100 Hz with its harmonics, a half-order rumble and a buzz on top.
ClipRef EngineLoop() {
  Mix m(kCarLoopSeconds);
  const float k = kCarLoopSeconds;
  m.Partial(static_cast<int>(50 * k), 0.35f, 0.3f);  // half order: the uneven beat of the cylinders
  const float harmonic[8] = {1.0f, 0.75f, 0.45f, 0.55f, 0.25f, 0.3f, 0.15f, 0.12f};
  for (int h = 1; h <= 8; ++h)
    m.Partial(static_cast<int>(100 * h * k), harmonic[h - 1], 0.7f * static_cast<float>(h * h));
  for (int h = 9; h <= 24; ++h)  // intake and exhaust buzz
    m.Partial(static_cast<int>(100 * h * k) + (h % 3) - 1, 0.5f / static_cast<float>(h), 1.3f * static_cast<float>(h));
  return m.Finish("car_engine");
}

// Tyres: a squeal near 1 kHz with a 6 Hz wobble and a hiss under it.
ClipRef TyresLoop() {
  Mix m(kCarLoopSeconds);
  m.LoopNoise(0.35f, 0.55f);
  double phase = 0.0;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // 1000 Hz +- 60 Hz at 6 Hz: three wobbles and 500 whole cycles per loop.
    phase += (1000.0 + 60.0 * std::sin(6.283185307179586 * 6.0 * t)) / kRate;
    m.Add(i, static_cast<float>(0.6 * std::sin(6.283185307179586 * phase) +
                                0.2 * std::sin(6.283185307179586 * 1.5 * phase)));
  }
  return m.Finish("car_tyres");
}

// Boost: a rush of air with a low roar.
ClipRef BoostLoop() {
  Mix m(kCarLoopSeconds);
  m.LoopNoise(1.0f, 0.7f);
  m.Partial(static_cast<int>(70 * kCarLoopSeconds), 0.25f, 0.0f);
  m.Partial(static_cast<int>(140 * kCarLoopSeconds), 0.15f, 1.0f);
  return m.Finish("car_boost");
}

// A pickup: a quick rising chime with a breath of air.
ClipRef PickupChime() {
  Mix m(0.45f);
  const int run[3] = {79, 86, 91};  // G D G
  for (int k = 0; k < 3; ++k)
    m.Note(0.06f * static_cast<float>(k), 0.45f - 0.06f * static_cast<float>(k), Midi(run[k]), Midi(run[k]), 0.35f,
           Wave::Sine, 0.003f, 7.0f, 0.03f);
  m.Noise(0.0f, 0.12f, 0.12f, 0.5f, 30.0f, 0.004f);
  return m.Finish("car_pickup");
}

}  // namespace

ClipRef CarClip(CarSoundClip kind) {
  // Each clip is made the first time a car needs it (only when there is something to hear it).
  switch (kind) {
    case CarSoundClip::Engine: {
      static const ClipRef c = EngineLoop();
      return c;
    }
    case CarSoundClip::Tyres: {
      static const ClipRef c = TyresLoop();
      return c;
    }
    case CarSoundClip::Boost: {
      static const ClipRef c = BoostLoop();
      return c;
    }
    case CarSoundClip::Pickup: {
      static const ClipRef c = PickupChime();
      return c;
    }
  }
  return nullptr;
}

CarSound* AddCarSound(SceneObject& car, bool playerCar) {
  auto* sound = car.AddComponent<CarSound>();
  sound->clips = &CarClip;
  sound->playerCar = playerCar;
  sound->engine = car.AddComponent<AudioSource>();
  sound->tyres = car.AddComponent<AudioSource>();
  sound->boost = car.AddComponent<AudioSource>();
  sound->pickup = car.AddComponent<AudioSource>();
  for (AudioSource* s : {sound->engine.get(), sound->tyres.get(), sound->boost.get(), sound->pickup.get()}) {
    s->spatial = true;
    s->minDistance = 8.0f;
    s->maxDistance = 160.0f;
  }
  sound->engine->loop = sound->tyres->loop = sound->boost->loop = true;
  return sound;
}

ClipRef CueClip(Effects cue) {
  const int i = static_cast<int>(cue);
  if (i < 0 || i >= 17) return nullptr;
  return AllClips()[static_cast<std::size_t>(i)];
}

ClipRef SynthClip(Effects cue) {
  ClipRef c = CueClip(cue);
  if (c) c->Prepare();
  return c;
}

SoundManager* BuildSoundManager(Scene& scene) {
  SceneObject* root = scene.CreateObject("SoundManager");
  auto* effects = root->CreateChild("Effects")->AddComponent<AudioSource>();
  auto* music = root->CreateChild("Music")->AddComponent<AudioSource>();
  music->loop = true;
  // The music sits under the cars: the player's engine, tyres and boost are heard over it.
  music->volume = 0.45f;
  auto* sm = root->AddComponent<SoundManager>();
  sm->audio = effects;
  sm->bg_audio = music;
  ClipRef* fields[] = {&sm->mainMenu,  &sm->gamePlay,   &sm->levelComplete, &sm->levelFail, &sm->click,
                       &sm->purchased, &sm->boost,      &sm->selectMode,    &sm->nextCar,   &sm->ok,
                       &sm->startRace, &sm->nextLevel,  &sm->_3,            &sm->_2,        &sm->_1,
                       &sm->_G0,       &sm->_collideCar};
  // The clips are made the first time a mixer that is heard plays them.
  for (std::size_t i = 0; i < 17; ++i) *fields[i] = AllClips()[i];
  return sm;
}

}  // namespace zv
