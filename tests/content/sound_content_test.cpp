#include "content/sound_content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/limiter.h"
#include "platform/audio/mixer.h"
#include "platform/camera/camera.h"
#include "platform/engine/engine.h"
#include "platform/prefs/prefs_store.h"

using namespace zv;

TEST(SoundContent, EveryCueHasItsOwnAudibleClipBuiltOnce) {
  std::set<const AudioClip*> seen;
  for (int cue = 0; cue < 17; ++cue) {
    ClipRef c = SynthClip(static_cast<Effects>(cue));
    ASSERT_NE(c, nullptr) << cue;
    EXPECT_EQ(c, SynthClip(static_cast<Effects>(cue))) << "cached, not rebuilt";
    EXPECT_TRUE(seen.insert(c.get()).second) << "cue " << cue << " shares a clip";
    EXPECT_EQ(c->sampleRate, 44100);
    float peak = 0;
    bool finite = true;
    for (float v : c->samples) {
      peak = std::max(peak, std::fabs(v));
      finite = finite && std::isfinite(v);
    }
    EXPECT_TRUE(finite) << cue;
    EXPECT_GT(peak, 0.3f) << "cue " << cue << " is audible";
    EXPECT_LE(peak, 1.0f) << "cue " << cue << " does not clip";
    if (cue <= 3) {
      EXPECT_GE(c->length(), 2.0f) << "music cue " << cue << " is a loop of a few seconds";
      EXPECT_LE(c->length(), 8.0f) << cue;
    } else {
      EXPECT_LE(c->length(), 1.0f) << "effect cue " << cue << " is short";
    }
  }
  EXPECT_EQ(SynthClip(static_cast<Effects>(17)), nullptr);
}

TEST(SoundContent, BuiltManagerHasBothChannelsAndEveryClip) {
  auto store = PrefsStore::InMemory();
  Prefs::Use(store.get());
  {
    Engine engine;
    SoundManager* sm = nullptr;
    engine.LoadSceneNow(engine.RegisterScene("S", [&](Scene& s) { sm = BuildSoundManager(s); }));
    ASSERT_EQ(SoundManager::instance, sm);
    ASSERT_TRUE(sm->audio && sm->bg_audio);
    EXPECT_NE(sm->audio.get(), sm->bg_audio.get());
    EXPECT_TRUE(sm->bg_audio->loop) << "the music channel loops";
    EXPECT_FALSE(sm->audio->loop);
    EXPECT_EQ(engine.FindPath("SoundManager/Music"), sm->bg_audio->owner());
    EXPECT_EQ(engine.FindPath("SoundManager/Effects"), sm->audio->owner());
    const ClipRef* fields[] = {&sm->mainMenu,  &sm->gamePlay,  &sm->levelComplete, &sm->levelFail, &sm->click,
                               &sm->purchased, &sm->boost,     &sm->selectMode,    &sm->nextCar,   &sm->ok,
                               &sm->startRace, &sm->nextLevel, &sm->_3,            &sm->_2,        &sm->_1,
                               &sm->_G0,       &sm->_collideCar};
    for (int cue = 0; cue < 17; ++cue) EXPECT_EQ(*fields[cue], SynthClip(static_cast<Effects>(cue))) << cue;
  }
  Prefs::Use(nullptr);
}

// The manager holds its clips from the start, their samples made when a mixer that is heard first
// plays them (the mechanism itself is tested with the mixers); until then a clip plays and keeps time
// on its announced length, which is the length of the clip made.
TEST(SoundContent, TheManagersClipsPlayBeforeTheyAreMadeAndKeepTheirLength) {
  auto store = PrefsStore::InMemory();
  Prefs::Use(store.get());
  {
    Engine engine;
    SoundManager* sm = nullptr;
    engine.LoadSceneNow(engine.RegisterScene("S", [&](Scene& s) { sm = BuildSoundManager(s); }));
    engine.Frame(0.02f);
    const ClipRef levelFail = sm->levelFail;  // no other test plays or asks for this one
    ASSERT_TRUE(levelFail);
    const float announced = levelFail->length();
    EXPECT_EQ(levelFail->name, "music_level_fail");
    {
      HeadlessMixer headless;
      Mixer::Install(&headless);
      sm->PlayAudioClip(Effects::LevelFail);
      EXPECT_TRUE(sm->bg_audio->isPlaying()) << "a clip not made yet plays (and keeps time) all the same";
      EXPECT_EQ(headless.plays("music_level_fail"), 1);
      engine.Frame(0.5f);
      EXPECT_NEAR(sm->bg_audio->time(), 0.5f, 1e-4f);
      Mixer::Install(nullptr);
    }
    SoftwareMixer heard;
    Mixer::Install(&heard);
    heard.Sync();
    EXPECT_TRUE(levelFail->prepared()) << "made before its first note is heard";
    EXPECT_NEAR(levelFail->length(), announced, 1e-6f);
    std::vector<float> out(64);
    heard.Mix(out.data(), 32, 44100);
    EXPECT_GT(*std::max_element(out.begin(), out.begin() + 32), 0.0f);
    Mixer::Install(nullptr);
  }
  Prefs::Use(nullptr);
  // Every cue: the length known before the clip is made is the length of the clip made.
  for (int cue = 0; cue < 17; ++cue) {
    const ClipRef c = SynthClip(static_cast<Effects>(cue));
    EXPECT_EQ(c->samples.size(), c->frames) << "cue " << cue;
  }
}

namespace {

float LargestStep(const std::vector<float>& v) {
  float step = 0.0f;
  for (std::size_t i = 1; i < v.size(); ++i) step = std::max(step, std::fabs(v[i] - v[i - 1]));
  return step;
}

struct BeepCase {
  const char* name;
  Effects cue;
  float hz;
};

class CountdownBeep : public ::testing::TestWithParam<BeepCase> {};

// A beep that starts or ends away from zero, or has a hard edge inside, clicks.
TEST_P(CountdownBeep, StartsAndEndsInSilenceWithNoHardEdge) {
  const ClipRef c = SynthClip(GetParam().cue);
  ASSERT_TRUE(c && c->samples.size() > 100);
  const std::vector<float>& s = c->samples;
  EXPECT_LT(std::fabs(s.front()), 0.005f) << "first sample";
  EXPECT_LT(std::fabs(s.back()), 0.005f) << "last sample";
  // The first and last 2 ms stay quiet: a fade, not a cut.
  const std::size_t edge = 88;
  for (std::size_t i = 0; i < edge; ++i) {
    EXPECT_LT(std::fabs(s[i]), 0.45f) << "attack at " << i;
    EXPECT_LT(std::fabs(s[s.size() - 1 - i]), 0.1f) << "release " << i << " samples before the end";
  }
  // The largest step between two samples is what a round tone of this pitch takes, nowhere near the
  // step of a square wave's edge (over 1 at this level).
  const float tone = 6.2832f * GetParam().hz / 44100.0f;  // a full-scale sine's largest step
  EXPECT_LT(LargestStep(s), 1.6f * tone) << "largest step";
}

INSTANTIATE_TEST_SUITE_P(Beeps, CountdownBeep,
                         ::testing::Values(BeepCase{"Three", Effects::Three, 440.0f},
                                           BeepCase{"Two", Effects::Two, 440.0f},
                                           BeepCase{"One", Effects::One, 440.0f},
                                           BeepCase{"Go", Effects::Go, 880.0f}),
                         [](const ::testing::TestParamInfo<BeepCase>& i) { return std::string(i.param.name); });

struct CarClipCase {
  const char* name;
  CarSoundClip kind;
  bool loops;
};

class CarClips : public ::testing::TestWithParam<CarClipCase> {};

TEST_P(CarClips, AreAudibleAndLoopWithoutASeam) {
  const ClipRef c = CarClip(GetParam().kind);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c, CarClip(GetParam().kind)) << "made once";
  const std::vector<float>& s = c->samples;
  ASSERT_GT(s.size(), 1000u);
  float peak = 0;
  for (float v : s) {
    ASSERT_TRUE(std::isfinite(v));
    peak = std::max(peak, std::fabs(v));
  }
  EXPECT_GT(peak, 0.3f);
  EXPECT_LE(peak, 1.0f);
  if (GetParam().loops) {
    // Played round and round, the end flows into the start like any two neighbouring samples.
    EXPECT_LE(std::fabs(s.front() - s.back()), LargestStep(s)) << "a seam at the loop point";
  } else {
    EXPECT_LT(std::fabs(s.front()), 0.01f);
    EXPECT_LT(std::fabs(s.back()), 0.01f);
  }
}

INSTANTIATE_TEST_SUITE_P(Cars, CarClips,
                         ::testing::Values(CarClipCase{"Engine", CarSoundClip::Engine, true},
                                           CarClipCase{"Tyres", CarSoundClip::Tyres, true},
                                           CarClipCase{"Boost", CarSoundClip::Boost, true},
                                           CarClipCase{"Pickup", CarSoundClip::Pickup, false}),
                         [](const ::testing::TestParamInfo<CarClipCase>& i) { return std::string(i.param.name); });

// The loudest the game can get: every cue at once at full volume, and five cars at the listener at
// full throttle and redline, boosting and squealing.
struct WorstCaseMix : ::testing::Test {
  Engine engine;
  Scene* scene = nullptr;
  SoftwareMixer mixer;
  void SetUp() override {
    engine.RegisterScene("S", [this](Scene& s) { scene = &s; });
    engine.LoadSceneNow(0);
    Mixer::Install(&mixer);
    SceneObject* ears = scene->CreateObject("Ears");
    ears->AddComponent<Camera>()->audioListener = true;
    for (int cue = 0; cue < 17; ++cue) Add(SynthClip(static_cast<Effects>(cue)), false, 1.0f, 1.0f);
    for (int car = 0; car < 5; ++car) {
      Add(CarClip(CarSoundClip::Engine), true, 1.25f, 1.9f);
      Add(CarClip(CarSoundClip::Tyres), true, 1.25f, 1.1f);
      Add(CarClip(CarSoundClip::Boost), true, 1.25f, 1.0f);
    }
    mixer.Sync();
  }
  void TearDown() override { Mixer::Install(nullptr); }
  void Add(ClipRef clip, bool spatial, float volume, float pitch) {
    auto* s = scene->CreateObject(clip->name)->AddComponent<AudioSource>();
    s->clip = std::move(clip);
    s->loop = true;
    s->spatial = spatial;
    s->volume = volume;
    s->pitch = pitch;
    s->Play();
  }
};

TEST_F(WorstCaseMix, StaysInsideFullScaleAndTheLimiterAddsNoStep) {
  constexpr int kBlock = 1024, kBlocks = 130;  // three seconds
  std::vector<float> out;
  out.reserve(2 * kBlock * kBlocks);
  std::vector<float> block(2 * kBlock);
  for (int b = 0; b < kBlocks; ++b) {
    mixer.Render(block.data(), kBlock, 44100);
    out.insert(out.end(), block.begin(), block.end());
  }
  float peak = 0.0f;
  for (float v : out) {
    ASSERT_TRUE(std::isfinite(v));
    peak = std::max(peak, std::fabs(v));
  }
  EXPECT_LT(peak, 1.0f) << "no sample reaches full scale";
  EXPECT_GT(peak, 0.7f) << "limited, not silenced";

  // The same sum, raw (Mix), with the headroom, through a limiter of its own: no step of the result is
  // larger than the largest step of what went in.
  for (AudioSource* s : engine.FindObjectsOfType<AudioSource>()) s->Play();  // back to the start
  SoftwareMixer raw;
  Mixer::Install(&raw);
  raw.Sync();
  std::vector<float> mono(static_cast<std::size_t>(kBlock) * kBlocks);
  for (int b = 0; b < kBlocks; ++b) raw.Mix(mono.data() + static_cast<long>(b) * kBlock, kBlock, 44100);
  for (float& v : mono) v *= SoftwareMixer::kHeadroom;
  std::vector<float> limited = mono;
  Limiter lim;
  for (int b = 0; b < kBlocks; ++b) lim.Process(limited.data() + static_cast<long>(b) * kBlock, kBlock, 1, 44100);
  float rawPeak = 0.0f;
  for (float v : mono) rawPeak = std::max(rawPeak, std::fabs(v));
  EXPECT_GT(rawPeak, 3.0f) << "the raw sum is far beyond full scale";
  float limPeak = 0.0f;
  for (float v : limited) limPeak = std::max(limPeak, std::fabs(v));
  EXPECT_LT(limPeak, 1.0f);
  EXPECT_LE(LargestStep(limited), LargestStep(mono));
}

}  // namespace
