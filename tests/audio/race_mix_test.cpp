// The sound card's view of a race start: the race music, the countdown beeps and five idling, then
// revving, cars, rendered as the desktop's audio device pulls them. Nothing may clip or flatten, and the
// player's own car must stay audible over the music.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "audio/car_sound.h"
#include "audio/sound_manager.h"
#include "content/race_session.h"
#include "content/scenes.h"
#include "content/sound_content.h"
#include "core/game_constants.h"
#include "core/tags.h"
#include "platform/audio/mixer.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs_store.h"

using namespace zv;

namespace {

constexpr int kRate = 44100;
constexpr int kFrameSamples = kRate / 60;
const float kMinusOneDb = std::pow(10.0f, -1.0f / 20.0f);  // 0.891

float Rms(const AudioClip& clip) {
  clip.Prepare();
  double sum = 0;
  for (float v : clip.samples) sum += static_cast<double>(v) * v;
  return clip.samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(clip.samples.size())));
}

// Both ears' heard level of a clip played at `gains`.
float Heard(const AudioClip& clip, StereoGain gains) {
  return Rms(clip) * std::sqrt(gains.left * gains.left + gains.right * gains.right);
}

// The longest run, in one channel of interleaved stereo, of loud samples that hold the value before them:
// what a limiter that clamps leaves on the peaks.
int LongestFlatRun(const std::vector<float>& stereo, int channel) {
  int longest = 0, run = 0;
  for (std::size_t i = static_cast<std::size_t>(channel) + 2; i < stereo.size(); i += 2) {
    const bool flat = std::fabs(stereo[i]) > 0.05f && std::fabs(stereo[i] - stereo[i - 2]) < 1e-6f;
    run = flat ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

struct RaceMixTest : ::testing::Test {
  std::unique_ptr<PrefsStore> store = PrefsStore::InMemory();
  SoftwareMixer mixer;
  void SetUp() override {
    Prefs::Use(store.get());
    log::SetEchoToStderr(false);
    SoundManager::instance = nullptr;
    Mixer::Install(&mixer);
  }
  void TearDown() override {
    Mixer::Install(nullptr);
    Prefs::Use(nullptr);
    log::SetEchoToStderr(true);
    GameConstants::Reset();
  }
};

TEST_F(RaceMixTest, TheCountdownWithMusicStaysBelowMinusOneDbWithNoFlatTopsAndTheCarsOverTheMusic) {
  Engine engine;
  RegisterGameScenes(engine);
  std::vector<float> out;
  std::vector<float> block(2 * kFrameSamples);
  bool musicPlayed = false;
  int checks = 0;
  RaceSessionOptions o{.type = RaceType::Race, .level = 0, .car = 0, .seed = 3};
  o.timeLimitSeconds = 9;  // the intro, the countdown and three seconds of racing
  o.afterFrame = [&](Engine& e) {
    mixer.Sync();
    mixer.Render(block.data(), kFrameSamples, kRate);
    out.insert(out.end(), block.begin(), block.end());
    SoundManager* sm = SoundManager::instance;
    ASSERT_NE(sm, nullptr);
    const AudioSource& music = *sm->bg_audio;
    if (!music.isPlaying() || music.mute || music.clip != sm->gamePlay) return;
    musicPlayed = true;
    if (e.time() < 7.0 || e.frameCount() % 20 != 0) return;
    // Once racing: the player's engine at full throttle, and its tyres and boost as loud as they get,
    // each heard at least as loud as the music.
    for (const CarSound* cs : e.FindObjectsOfType<CarSound>()) {
      if (cs->gameObject().tag != tags::kPlayer) continue;
      const AudioSource& eng = *cs->engine;
      ASSERT_TRUE(eng.isPlaying());
      const ListenerPose ears = FindAudioListener();
      const StereoGain g = HeardGains(eng, ears);
      ASSERT_GT(eng.volume, 0.0f);
      const float perVolume = std::sqrt(g.left * g.left + g.right * g.right) / eng.volume;
      const float musicLevel = Heard(*music.clip, HeardGains(music, ears));
      const float loud = perVolume * cs->playerGain;
      EXPECT_GE(Heard(*CarClip(CarSoundClip::Engine), g), musicLevel) << "engine at " << e.time() << " s";
      EXPECT_GE(Rms(*CarClip(CarSoundClip::Tyres)) * loud * cs->tyresVolume, musicLevel) << "skid";
      EXPECT_GE(Rms(*CarClip(CarSoundClip::Boost)) * loud * cs->boostVolume, musicLevel) << "boost";
      ++checks;
    }
  };
  const RaceSessionResult r = RunRaceSession(engine, o);
  ASSERT_TRUE(r.loaded) << r.error;
  ASSERT_TRUE(r.started);
  ASSERT_TRUE(musicPlayed) << "the race music plays";
  EXPECT_GE(checks, 3);

  float peak = 0;
  for (float v : out) {
    ASSERT_TRUE(std::isfinite(v));
    peak = std::max(peak, std::fabs(v));
  }
  EXPECT_LE(peak, kMinusOneDb) << "peak " << 20 * std::log10(peak) << " dBFS";
  EXPECT_GT(peak, 0.3f) << "a race start is not quiet";
  for (int ch = 0; ch < 2; ++ch) EXPECT_LE(LongestFlatRun(out, ch), 1) << "channel " << ch;
}

}  // namespace
