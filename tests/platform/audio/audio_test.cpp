#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/engine/engine.h"

using namespace zv;

namespace {

ClipRef MakeClip(std::string name, std::vector<float> samples, int rate = 44100) {
  auto c = std::make_shared<AudioClip>();
  c->name = std::move(name);
  c->sampleRate = rate;
  c->samples = std::move(samples);
  return c;
}
ClipRef Constant(std::string name, float value, float seconds) {
  return MakeClip(std::move(name), std::vector<float>(static_cast<std::size_t>(seconds * 44100), value));
}

struct AudioTest : ::testing::Test {
  Engine engine;
  Scene* scene = nullptr;
  void SetUp() override {
    engine.RegisterScene("A", [this](Scene& s) { scene = &s; });
    engine.RegisterScene("B", [](Scene&) {});
    engine.LoadSceneNow(0);
  }
  AudioSource* Source(const std::string& name, ClipRef clip) {
    auto* s = scene->CreateObject(name)->AddComponent<AudioSource>();
    s->clip = std::move(clip);
    return s;
  }
};

TEST_F(AudioTest, APlayEndsAfterTheClipLengthOnRealTimeEvenWhilePaused) {
  AudioSource* once = Source("Once", Constant("beep", 0.1f, 0.5f));
  AudioSource* looped = Source("Loop", Constant("music", 0.1f, 0.5f));
  looped->loop = true;
  engine.SetTimeScale(0);
  once->Play();
  looped->Play();
  engine.RunFrames(4, 0.1f);
  EXPECT_TRUE(once->isPlaying());
  EXPECT_NEAR(once->time(), 0.4f, 1e-4f);
  EXPECT_EQ(engine.time(), 0.0);  // the game itself stood still
  engine.RunFrames(2, 0.1f);
  EXPECT_FALSE(once->isPlaying());
  EXPECT_EQ(once->time(), 0.0f);
  EXPECT_TRUE(looped->isPlaying());
  EXPECT_NEAR(looped->time(), 0.1f, 1e-4f);
}

TEST_F(AudioTest, OnlyEnabledSourcesOnActiveObjectsPlay) {
  AudioSource* s = Source("S", Constant("x", 0.1f, 1));
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  s->SetEnabled(false);  // disabling stops
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->plays(), 2);  // calls are counted all the same
  s->SetEnabled(true);
  s->gameObject().SetActive(false);
  s->Play();
  EXPECT_FALSE(s->isPlaying());

  AudioSource* none = Source("None", nullptr);
  none->Play();
  EXPECT_FALSE(none->isPlaying());
  none->clip = MakeClip("empty", {});
  none->Play();
  EXPECT_FALSE(none->isPlaying());

  // playOnAwake plays whenever the source comes on.
  SceneObject* o = scene->CreateObject("Auto");
  o->SetActive(false);
  auto* a = o->AddComponent<AudioSource>();
  a->clip = Constant("auto", 0.1f, 1);
  a->playOnAwake = true;
  EXPECT_FALSE(a->isPlaying());
  o->SetActive(true);
  EXPECT_TRUE(a->isPlaying());
  EXPECT_EQ(a->plays(), 1);
}

TEST_F(AudioTest, SourcesRegisterWhileEnabledWithWhicheverMixerIsInstalled) {
  AudioSource* early = Source("Early", Constant("a", 0.1f, 1));  // before any mixer
  EXPECT_EQ(early->mixer(), nullptr);
  {
    HeadlessMixer first;
    Mixer::Install(&first);  // picks up what is already enabled
    EXPECT_EQ(early->mixer(), &first);
    AudioSource* late = Source("Late", Constant("b", 0.1f, 1));
    EXPECT_EQ(late->mixer(), &first);
    late->SetEnabled(false);
    EXPECT_EQ(first.sources(), (std::vector<AudioSource*>{early}));
    late->SetEnabled(true);
    EXPECT_EQ(first.sources().size(), 2u);

    // A copy of a registered source registers as a source of its own.
    SceneObject* copy = engine.Instantiate(late->gameObject());
    auto* cs = copy->GetComponent<AudioSource>();
    EXPECT_EQ(cs->mixer(), &first);
    EXPECT_EQ(first.sources().size(), 3u);
    late->Play();
    SceneObject* copy2 = engine.Instantiate(late->gameObject());
    EXPECT_FALSE(copy2->GetComponent<AudioSource>()->isPlaying());  // playback is not copied
    EXPECT_EQ(copy2->GetComponent<AudioSource>()->plays(), 0);
    EXPECT_EQ(copy2->GetComponent<AudioSource>()->clip, late->clip);  // settings are

    SoftwareMixer second;
    Mixer::Install(&second);  // takes over
    EXPECT_TRUE(first.sources().empty());
    EXPECT_EQ(second.sources().size(), 4u);
    EXPECT_EQ(early->mixer(), &second);

    engine.Destroy(copy);
    engine.Frame(0.01f);
    EXPECT_EQ(second.sources().size(), 3u);
    engine.LoadSceneNow(1);  // the scene's sources go with it
    EXPECT_TRUE(second.sources().empty());
    engine.LoadSceneNow(0);
    Source("Again", Constant("c", 0.1f, 1));
    EXPECT_EQ(second.sources().size(), 1u);
  }  // mixers go before their sources
  EXPECT_EQ(Mixer::Current(), nullptr);
  AudioSource* after = engine.activeScene()->FindRoot("Again")->GetComponent<AudioSource>();
  EXPECT_EQ(after->mixer(), nullptr);
  after->SetEnabled(false);  // must not reach the dead mixer
  after->SetEnabled(true);
}

TEST_F(AudioTest, TheHeadlessMixerCountsStartsAndReportsWhatIsHeard) {
  HeadlessMixer mixer;
  Mixer::Install(&mixer);
  AudioSource* fx = Source("Fx", Constant("click", 0.1f, 0.2f));
  AudioSource* music = Source("Music", Constant("menu", 0.1f, 5));
  fx->Play();
  fx->Play();
  music->Play();
  fx->SetEnabled(false);
  fx->Play();  // not started: not counted
  EXPECT_EQ(mixer.plays("click"), 2);
  EXPECT_EQ(mixer.plays("menu"), 1);
  EXPECT_EQ(mixer.plays("other"), 0);
  EXPECT_EQ(mixer.totalPlays(), 3);
  EXPECT_EQ(mixer.Sounding(), (std::vector<std::string>{"menu"}));
  music->mute = true;
  EXPECT_TRUE(mixer.Sounding().empty());
  float out[4] = {1, 1, 1, 1};
  mixer.Mix(out, 4, 48000);
  EXPECT_EQ(std::vector<float>(out, out + 4), std::vector<float>(4, 0.0f));
  Mixer::Install(nullptr);
}

struct SoftwareMixerTest : AudioTest {
  SoftwareMixer mixer;
  void SetUp() override {
    AudioTest::SetUp();
    Mixer::Install(&mixer);
  }
  void TearDown() override { Mixer::Install(nullptr); }
  std::vector<float> Mix(int frames, int rate) {
    std::vector<float> out(static_cast<std::size_t>(frames), -99.0f);
    mixer.Mix(out.data(), frames, rate);
    return out;
  }
};

TEST_F(SoftwareMixerTest, SumsPlayingSourcesTimesVolumeAndLeavesOutMutedOnes) {
  AudioSource* a = Source("A", Constant("a", 0.25f, 1));
  AudioSource* b = Source("B", Constant("b", 0.5f, 1));
  AudioSource* idle = Source("Idle", Constant("c", 0.75f, 1));  // never played
  (void)idle;
  b->volume = 0.5f;
  a->Play();
  b->Play();
  EXPECT_EQ(Mix(3, 44100), std::vector<float>(3, 0.0f));  // nothing until the game thread syncs
  mixer.Sync();
  EXPECT_EQ(Mix(3, 44100), std::vector<float>(3, 0.5f));
  b->mute = true;
  mixer.Sync();
  EXPECT_EQ(Mix(3, 44100), std::vector<float>(3, 0.25f));
  a->Stop();
  mixer.Sync();
  EXPECT_EQ(Mix(3, 44100), std::vector<float>(3, 0.0f));
  b->mute = false;
  b->volume = 2.0f;  // not clipped
  mixer.Sync();
  EXPECT_EQ(Mix(2, 44100), std::vector<float>(2, 1.0f));
}

TEST_F(SoftwareMixerTest, PlaysFromTheClipSamplesLoopingOrStoppingAtTheEnd) {
  AudioSource* once = Source("Once", MakeClip("once", {1, 2, 3, 4}, 4));
  once->Play();
  mixer.Sync();
  EXPECT_EQ(Mix(3, 4), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(Mix(3, 4), (std::vector<float>{4, 0, 0}));  // the play head carries over between calls
  mixer.Sync();  // the source still thinks it is playing: the voice stays ended
  EXPECT_EQ(Mix(2, 4), (std::vector<float>{0, 0}));
  once->Play();  // a new play starts over
  mixer.Sync();
  EXPECT_EQ(Mix(5, 4), (std::vector<float>{1, 2, 3, 4, 0}));

  once->Stop();
  AudioSource* looped = Source("Loop", MakeClip("loop", {1, 2, 3, 4}, 4));
  looped->loop = true;
  looped->Play();
  mixer.Sync();
  EXPECT_EQ(Mix(6, 4), (std::vector<float>{1, 2, 3, 4, 1, 2}));
  EXPECT_EQ(Mix(4, 4), (std::vector<float>{3, 4, 1, 2}));
}

TEST_F(SoftwareMixerTest, ResamplesLinearlyToTheDeviceRate) {
  AudioSource* s = Source("S", MakeClip("s", {1, 2, 3, 4}, 4));
  s->Play();
  mixer.Sync();
  EXPECT_EQ(Mix(10, 8), (std::vector<float>{1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 2, 0, 0}));
  s->Play();
  mixer.Sync();
  EXPECT_EQ(Mix(3, 2), (std::vector<float>{1, 3, 0}));
}

TEST_F(SoftwareMixerTest, AVoiceStartsWhereItsSourceIs) {
  AudioSource* s = Source("S", MakeClip("s", std::vector<float>(44100, 0.5f), 44100));
  s->Play();
  engine.Frame(0.5f);  // the source keeps time on its own
  EXPECT_NEAR(s->time(), 0.5f, 1e-6f);
  mixer.Sync();        // first seen half-way through: the voice starts there, 22050 samples left
  std::vector<float> out(22060, -1.0f);
  mixer.Mix(out.data(), static_cast<int>(out.size()), 44100);
  EXPECT_EQ(out[22049], 0.5f);
  EXPECT_EQ(out[22050], 0.0f);
}

TEST_F(SoftwareMixerTest, MixingOnAnotherThreadNeverReadsTheSources) {
  // The audio device's thread mixes while the game thread plays, stops, destroys and re-creates
  // sources and syncs. Mix reads only its snapshot, so this is clean under the sanitizers.
  std::atomic<bool> stop{false};
  std::atomic<long> mixes{0};
  std::thread device([&] {
    std::vector<float> out(64);
    while (!stop.load()) {
      mixer.Mix(out.data(), static_cast<int>(out.size()), 48000);
      mixes.fetch_add(1);
    }
  });
  for (int i = 0; i < 300; ++i) {
    AudioSource* s = Source("S" + std::to_string(i), MakeClip("t", std::vector<float>(512, 0.2f)));
    s->loop = i % 2 == 0;
    s->Play();
    mixer.Sync();
    if (i % 3 == 0) s->Stop();
    engine.Destroy(&s->gameObject());
    engine.Frame(0.001f);  // destroyed here, after the snapshot that still holds its clip
    if (i % 50 == 0) mixer.Sync();
  }
  // Let the device run at least once more against the latest snapshot.
  const long seen = mixes.load();
  while (mixes.load() < seen + 2) std::this_thread::yield();
  stop = true;
  device.join();
  mixer.Sync();
  std::vector<float> out(4);
  mixer.Mix(out.data(), 4, 48000);
  EXPECT_EQ(out, std::vector<float>(4, 0.0f));
}

}  // namespace
