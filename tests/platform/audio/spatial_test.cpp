// Hearing sources from a place: panning, distance, the listener, pitch, and the stereo output.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/mixer.h"
#include "platform/camera/camera.h"
#include "platform/engine/engine.h"

using namespace zv;

namespace {

// Used for the expected gains at half pan, where the pan angle is a multiple of pi / 8.
constexpr float kPi = 3.14159265f;

ClipRef MakeSpatialClip(std::string name, std::vector<float> samples, int rate = 44100) {
  auto c = std::make_shared<AudioClip>();
  c->name = std::move(name);
  c->sampleRate = rate;
  c->samples = std::move(samples);
  return c;
}
// A clip with the same value throughout turns the output into a direct reading of the gain: each
// rendered sample is the value times the gains in force at that frame, whatever the playback
// position. The sample count is cut to a whole number, so 0.5 s gives 22050 samples at the default
// rate.
ClipRef Constant(float value, float seconds) {
  return MakeSpatialClip("const", std::vector<float>(static_cast<std::size_t>(seconds * 44100), value));
}

// ---------------------------------------------------------------- pan and distance laws

struct PanCase {
  const char* name;
  float pan, left, right;
};

class PanLaw : public ::testing::TestWithParam<PanCase> {};

TEST_P(PanLaw, IsEqualPower) {
  const PanCase& c = GetParam();
  const StereoGain g = PanGains(c.pan);
  EXPECT_NEAR(g.left, c.left, 1e-5f);
  EXPECT_NEAR(g.right, c.right, 1e-5f);
  EXPECT_NEAR(g.left * g.left + g.right * g.right, 1.0f, 1e-5f) << "the power stays the same across the field";
}

// The expected values follow an angle of (pan + 1) * pi / 4, with the cosine for the left and the
// sine for the right. Pan 0.5 gives 3 * pi / 8, so left is about 0.383 and right about 0.924; pan
// -0.5 mirrors the two. Pans beyond the ends are held at the end, and a pan that is not a number
// falls back to the centre instead of spreading into the gains.
INSTANTIATE_TEST_SUITE_P(
    Pans, PanLaw,
    ::testing::Values(PanCase{"HardLeft", -1.0f, 1.0f, 0.0f}, PanCase{"Centre", 0.0f, 0.70710678f, 0.70710678f},
                      PanCase{"HardRight", 1.0f, 0.0f, 1.0f},
                      PanCase{"HalfRight", 0.5f, std::cos(3 * kPi / 8), std::sin(3 * kPi / 8)},
                      PanCase{"HalfLeft", -0.5f, std::sin(3 * kPi / 8), std::cos(3 * kPi / 8)},
                      PanCase{"BeyondRightIsRight", 3.0f, 0.0f, 1.0f},
                      PanCase{"NotANumberIsCentre", std::nanf(""), 0.70710678f, 0.70710678f}),
    [](const ::testing::TestParamInfo<PanCase>& i) { return std::string(i.param.name); });

struct DistanceCase {
  const char* name;
  float distance, gain;
};

class DistanceLaw : public ::testing::TestWithParam<DistanceCase> {};

// Full volume to 6 m, then 6 / d, fading over the last fifth (from 121.2 m) to silence at 150 m.
TEST_P(DistanceLaw, FallsWithDistance) {
  const DistanceCase& c = GetParam();
  EXPECT_NEAR(DistanceGain(c.distance, 6.0f, 150.0f), c.gain, 1e-5f);
}

// The fade covers the last fifth of the span from 6 to 150 m: 144 / 5 = 28.8 m, so it starts at
// 121.2 m. Its middle is at 135.6 m, where the 6 / d law is multiplied by 0.5 and gives about
// 0.022.
INSTANTIATE_TEST_SUITE_P(
    Distances, DistanceLaw,
    ::testing::Values(DistanceCase{"AtTheListener", 0.0f, 1.0f}, DistanceCase{"InsideMinDistance", 3.0f, 1.0f},
                      DistanceCase{"AtMinDistance", 6.0f, 1.0f}, DistanceCase{"TwiceAsFar", 12.0f, 0.5f},
                      DistanceCase{"TenTimesAsFar", 60.0f, 0.1f},
                      DistanceCase{"HalfWayThroughTheFade", 135.6f, 6.0f / 135.6f * 0.5f},
                      DistanceCase{"AtMaxDistance", 150.0f, 0.0f}, DistanceCase{"BeyondMaxDistance", 400.0f, 0.0f},
                      DistanceCase{"NegativeIsNear", -5.0f, 1.0f}),
    [](const ::testing::TestParamInfo<DistanceCase>& i) { return std::string(i.param.name); });

// Walks in 0.1 m steps from the listener to past the maximum distance, so both joins of the law
// are crossed: the end of full volume at 8 m and the start of the fade. The steepest stretch is
// just past 8 m, where one step takes the gain from 1 to 8 / 8.1, a drop of about 0.012, which the
// 0.02 limit leaves room for. The 1e-6 slack is for float rounding.
TEST(DistanceLawSweep, NeverRisesWithDistanceAndHasNoStep) {
  float prev = DistanceGain(0.0f, 8.0f, 160.0f);
  for (float d = 0.1f; d <= 170.0f; d += 0.1f) {
    const float g = DistanceGain(d, 8.0f, 160.0f);
    EXPECT_LE(g, prev + 1e-6f) << d;
    EXPECT_LT(prev - g, 0.02f) << "a step in the law at " << d << " m";
    prev = g;
  }
}

// ---------------------------------------------------------------- the listener

struct ListenerTest : ::testing::Test {
  Engine engine;
  Scene* scene = nullptr;
  void SetUp() override {
    // The builder only keeps the scene's pointer, so each test starts with an empty scene and adds
    // its own objects. The pointer is set while LoadSceneNow runs, so AddCamera and Spatial can be
    // used only after it.
    engine.RegisterScene("A", [this](Scene& s) { scene = &s; });
    engine.LoadSceneNow(0);
  }
  Camera* AddCamera(const std::string& name, Vec3 at, int priority, bool listens) {
    SceneObject* o = scene->CreateObject(name);
    o->localPosition = at;
    auto* c = o->AddComponent<Camera>();
    c->priority = priority;
    c->audioListener = listens;
    return c;
  }
  // With minDistance 5, the distance gain in these tests is simply 5 / d: 0.5 at 10 m and 0.25 at
  // 20 m. A source at exactly 5 m plays at full gain, which leaves only the pan to check.
  AudioSource* Spatial(Vec3 at, float volume = 1.0f) {
    SceneObject* o = scene->CreateObject("Source");
    o->localPosition = at;
    auto* s = o->AddComponent<AudioSource>();
    s->clip = Constant(0.25f, 1.0f);
    s->spatial = true;
    s->minDistance = 5.0f;
    s->volume = volume;
    return s;
  }
};

TEST_F(ListenerTest, TheListeningCameraIsHeardFromElseTheOneThatRenders) {
  EXPECT_FALSE(FindAudioListener().present);
  AddCamera("Render", {0, 0, 0}, 5, false);
  Camera* low = AddCamera("Render Low", {1, 0, 0}, 1, false);
  (void)low;
  EXPECT_EQ(FindAudioListener().position, Vec3(0, 0, 0)) << "without a listener, the rendering camera";
  Camera* ears = AddCamera("Ears", {0, 0, 30}, 0, true);
  EXPECT_EQ(FindAudioListener().position, Vec3(0, 0, 30)) << "a listening camera wins over priority";
  Camera* better = AddCamera("Better Ears", {0, 0, 40}, 3, true);
  EXPECT_EQ(FindAudioListener().position, Vec3(0, 0, 40)) << "the higher of two listeners";
  better->SetEnabled(false);
  EXPECT_EQ(FindAudioListener().position, Vec3(0, 0, 30)) << "a disabled camera does not listen";
  ears->owner()->SetActive(false);
  // With one listening camera disabled and the other on an inactive object, the choice falls back
  // to the rendering camera of priority 5 at the origin.
  EXPECT_EQ(FindAudioListener().position, Vec3(0, 0, 0));
}

TEST_F(ListenerTest, SpatialSourcesArePannedByTheirSideAndFadeWithDistance) {
  Camera* cam = AddCamera("Ears", {0, 0, 0}, 0, true);
  cam->owner()->localRotation = EulerDeg(0, 90, 0);  // facing +x: its right is -z
  const ListenerPose l = FindAudioListener();
  ASSERT_TRUE(l.present);

  const StereoGain ahead = HeardGains(*Spatial({5, 0, 0}), l);
  EXPECT_NEAR(ahead.left, 0.70710678f, 1e-4f);
  EXPECT_NEAR(ahead.right, 0.70710678f, 1e-4f);
  const StereoGain right = HeardGains(*Spatial({0, 0, -10}), l);
  EXPECT_NEAR(right.left, 0.0f, 1e-4f);
  EXPECT_NEAR(right.right, 0.5f, 1e-4f) << "hard right, twice minDistance away";
  const StereoGain left = HeardGains(*Spatial({0, 0, 20}, 0.8f), l);
  EXPECT_NEAR(left.left, 0.8f * 0.25f, 1e-4f);
  EXPECT_NEAR(left.right, 0.0f, 1e-4f);
  AudioSource* diag = Spatial({10, 0, -10});
  const StereoGain d = HeardGains(*diag, l);
  EXPECT_GT(d.right, d.left) << "ahead and to the right";
  // Panning keeps the power at 1, so the squares of both gains add up to the distance gain
  // squared, whatever the angle: the source is sqrt(200) m away, and 25 / 200 = 0.125.
  EXPECT_NEAR(d.left * d.left + d.right * d.right, std::pow(5.0f / std::sqrt(200.0f), 2.0f), 1e-4f);

  diag->mute = true;
  EXPECT_EQ(HeardGains(*diag, l).left + HeardGains(*diag, l).right, 0.0f);
  // At 100 m a spatial source would be down to a twentieth or less. This one also skips the pan
  // law, so both ears get the full 0.5 and not 0.5 * 0.707.
  AudioSource* flat = Spatial({0, 0, 100}, 0.5f);
  flat->spatial = false;
  const StereoGain f = HeardGains(*flat, l);
  EXPECT_EQ(f.left, 0.5f) << "a source that is not spatial is heard at its volume, wherever it is";
  EXPECT_EQ(f.right, 0.5f);
}

// ---------------------------------------------------------------- the software mixer

struct SpatialMixTest : ListenerTest {
  SoftwareMixer mixer;
  void SetUp() override {
    ListenerTest::SetUp();
    Mixer::Install(&mixer);
  }
  // The mixer is a member of the fixture, so it has to be uninstalled before the fixture is
  // destroyed, or the installed pointer would outlive it.
  void TearDown() override { Mixer::Install(nullptr); }
  // Set by the first Render. Only that call drops the look-ahead; later calls continue the same
  // delayed stream, and cutting them again would lose real frames. It holds as long as a test
  // keeps to one sample rate, since the limiter starts afresh on a new format.
  bool primed_ = false;
  // The rendered stream with the limiter's look-ahead taken out: the first call renders that much more
  // and drops the start, so what comes back lines up with the sources' own time.
  std::vector<float> Render(int frames, int rate = 44100) {
    const int lag = primed_ ? 0 : Limiter::LatencyFrames(rate);
    primed_ = true;
    // The fill of -9 lies outside the unit range, so a sample that Render leaves unwritten shows
    // up in the checks.
    std::vector<float> out(static_cast<std::size_t>(2 * (frames + lag)), -9.0f);
    mixer.Render(out.data(), frames + lag, rate);
    out.erase(out.begin(), out.begin() + 2L * lag);
    return out;
  }
};

TEST_F(SpatialMixTest, RenderPansAStereoPairAndKeepsFlatSourcesInBothEars) {
  AddCamera("Ears", {0, 0, 0}, 0, true);  // facing +z: its right is +x
  AudioSource* car = Spatial({10, 0, 0});    // hard right, half volume
  car->Play();
  mixer.Sync();
  std::vector<float> out = Render(4);
  const float h = SoftwareMixer::kHeadroom;
  for (int f = 0; f < 4; ++f) {
    EXPECT_NEAR(out[2 * f], 0.0f, 1e-6f);
    EXPECT_NEAR(out[2 * f + 1], 0.25f * 0.5f * h, 1e-6f);
  }
  car->Stop();
  AudioSource* music = Spatial({10, 0, 0}, 0.5f);
  music->spatial = false;
  music->Play();
  mixer.Sync();
  // The limiter still holds 88 frames of the car, so 90 frames are rendered and only the last two,
  // four samples, belong to the music. They are already at full level: a source that has just
  // started does not glide up from zero.
  out = Render(Limiter::LatencyFrames(44100) + 2);  // what the car left in the look-ahead comes first
  out.erase(out.begin(), out.end() - 4);
  EXPECT_EQ(out, (std::vector<float>{0.25f * 0.5f * h, 0.25f * 0.5f * h, 0.25f * 0.5f * h, 0.25f * 0.5f * h}));
  std::vector<float> mono(2);
  mixer.Mix(mono.data(), 2, 44100);
  EXPECT_EQ(mono, std::vector<float>(2, 0.125f)) << "Mix is the raw sum, without headroom";
}

TEST_F(SpatialMixTest, AMovingSourceGlidesAcrossTheFieldWithoutAStep) {
  AddCamera("Ears", {0, 0, 0}, 0, true);
  AudioSource* car = Spatial({-5, 0, 0});  // hard left
  car->Play();
  mixer.Sync();
  std::vector<float> out = Render(512);
  EXPECT_NEAR(out[2 * 511], 0.25f * SoftwareMixer::kHeadroom, 1e-6f);
  car->owner()->localPosition = Vec3(5, 0, 0);  // jumps to hard right between two frames
  mixer.Sync();
  std::vector<float> next = Render(2048);
  // Starting from the last frame of the previous block puts the seam between the two calls under
  // the same check as the frames inside them.
  float lastL = out[2 * 511], lastR = out[2 * 511 + 1], biggest = 0.0f;
  for (int f = 0; f < 2048; ++f) {
    biggest = std::max({biggest, std::fabs(next[2 * f] - lastL), std::fabs(next[2 * f + 1] - lastR)});
    lastL = next[2 * f];
    lastR = next[2 * f + 1];
  }
  // Without the glide, each ear would jump by 0.25 * kHeadroom in one frame. The first 88 frames
  // still carry the old position out of the look-ahead, and the glide takes 882 more, so it is
  // over well before frame 2047.
  EXPECT_LT(biggest, 0.01f) << "the gains glide over 20 ms";
  EXPECT_NEAR(next[2 * 2047], 0.0f, 1e-6f);
  EXPECT_NEAR(next[2 * 2047 + 1], 0.25f * SoftwareMixer::kHeadroom, 1e-6f);
}

TEST_F(SpatialMixTest, PitchSetsThePlaybackRateAndAChangeGlidesOverOneCall) {
  // Each sample's value is its own index, so the output shows the read position directly,
  // fractions included. Clip and output both run at 4 Hz, which makes the step per output frame
  // equal to the pitch.
  std::vector<float> ramp(64);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i);
  SceneObject* o = scene->CreateObject("Ramp");
  auto* s = o->AddComponent<AudioSource>();
  s->clip = MakeSpatialClip("ramp", ramp, 4);
  s->pitch = 2.0f;
  s->Play();
  mixer.Sync();
  std::vector<float> mono(4);
  mixer.Mix(mono.data(), 4, 4);
  EXPECT_EQ(mono, (std::vector<float>{0, 2, 4, 6})) << "an octave up reads every other sample";
  s->pitch = 1.0f;  // back down: the step falls 1.75, 1.5, 1.25, 1
  mixer.Sync();
  mixer.Mix(mono.data(), 4, 4);
  // A frame is read first and the position moves on afterwards: 8, then 8 + 1.75 = 9.75, + 1.5 =
  // 11.25, + 1.25 = 12.5. The last step of 1 leads to 13.5 in the next call, where the pitch has
  // settled.
  EXPECT_EQ(mono, (std::vector<float>{8, 9.75f, 11.25f, 12.5f}));
  mixer.Mix(mono.data(), 2, 4);
  EXPECT_EQ(mono[0], 13.5f);
  EXPECT_EQ(mono[1], 14.5f);

  // The source keeps its own time at its pitch: a clip of 1 s at pitch 2 ends after 0.5 s.
  s->clip = Constant(0.1f, 1.0f);
  s->pitch = 2.0f;
  s->Play();
  engine.RunFrames(4, 0.1f);
  EXPECT_NEAR(s->time(), 0.8f, 1e-4f);
  // Two more frames add 0.4 s of clip time, which takes 0.8 s past the clip's end at 1 s.
  engine.RunFrames(2, 0.1f);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(SpatialMixTest, AClipMadeOnFirstUseIsMadeOnlyWhenAHeardMixerPlaysIt) {
  int made = 0;
  auto lazy = std::make_shared<AudioClip>();
  lazy->name = "lazy";
  // The announced 22050 frames give the length of 0.5 s while there are no samples yet; make
  // returns just as many.
  lazy->frames = 44100 / 2;
  lazy->make = [&made] {
    ++made;
    return std::vector<float>(44100 / 2, 0.5f);
  };
  EXPECT_NEAR(lazy->length(), 0.5f, 1e-6f) << "its length is known before it is made";
  auto* s = scene->CreateObject("Lazy")->AddComponent<AudioSource>();
  s->clip = lazy;
  {
    HeadlessMixer headless;
    Mixer::Install(&headless);
    s->Play();
    engine.RunFrames(2, 0.1f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.2f, 1e-5f) << "it keeps time on its announced length";
    EXPECT_EQ(headless.plays("lazy"), 1);
    EXPECT_EQ(made, 0) << "nobody hears a headless mixer: the clip is never made";
  }
  Mixer::Install(&mixer);
  mixer.Sync();
  EXPECT_EQ(made, 1) << "made on the game thread before the mixer reads it";
  mixer.Sync();
  // Neither another Sync nor a fresh start of the source calls make again, because the clip keeps
  // its samples.
  s->Play();
  mixer.Sync();
  EXPECT_EQ(made, 1) << "and only once";
  std::vector<float> mono(4);
  mixer.Mix(mono.data(), 4, 44100);
  EXPECT_EQ(mono, std::vector<float>(4, 0.5f));
}

TEST_F(SpatialMixTest, RenderNeverLeavesTheUnitRangeHoweverLoudTheSum) {
  // Twenty loud flat sources, each a full-scale square at 100 Hz: a raw sum of +-20.
  std::vector<float> square(441);
  // 441 samples at 44100 Hz make one period of 100 Hz. All the sources start together and loop in
  // phase, so their peaks add up in full.
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = i < 220 ? 1.0f : -1.0f;
  for (int i = 0; i < 20; ++i) {
    auto* s = scene->CreateObject("Loud " + std::to_string(i))->AddComponent<AudioSource>();
    s->clip = MakeSpatialClip("square", square);
    s->loop = true;
    s->Play();
  }
  mixer.Sync();
  float peak = 0.0f;
  for (int block = 0; block < 40; ++block) {
    const std::vector<float> out = Render(1024);
    for (float v : out) {
      // This has to come before the peak is updated: std::max(peak, NaN) returns peak, so a NaN
      // would otherwise go unnoticed.
      ASSERT_TRUE(std::isfinite(v));
      peak = std::max(peak, std::fabs(v));
    }
  }
  EXPECT_LT(peak, 1.0f);
  EXPECT_GT(peak, 0.75f) << "limited, not silenced";
}

}  // namespace
