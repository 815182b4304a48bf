/*
 * Checks how a car's sound follows its driving, from bare formulas up to whole races. The first
 * tests set fields on a VehicleController by hand and compare the pitch, volume and squeal that
 * CarSound derives from them. The CarSoundTest fixture then builds a small scene with a camera as
 * listener, where running a frame carries the vehicle's state into the car's four audio sources.
 * The last tests run real race sessions and inspect the cars after each frame. The installed
 * mixer, the preferences store and SoundManager::instance are global, so fixtures set up what they
 * need and clear the mixer and store afterwards.
 */
#include "audio/car_sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "content/race_session.h"
#include "content/scenes.h"
#include "content/sound_content.h"
#include "core/game_constants.h"
#include "core/tags.h"
#include "platform/audio/mixer.h"
#include "platform/camera/camera.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs_store.h"
#include "platform/vehicle/vehicle.h"

using namespace zv;

namespace {

// ---------------------------------------------------------------- the laws

TEST(CarSoundLaws, ThePitchFollowsTheEngineSpeedFromIdleToTheRedline) {
  // The pitch runs linearly between idle and redline and is clamped outside them. For example,
  // 3950 rpm is (3950 - 900) / 6100 = 0.5 of the way, which gives 0.6 + 0.5 * 1.3 = 1.25, while 0
  // and 9000 rpm stay at the ends, 0.6 and 1.9.
  CarSound cs;
  VehicleController vc;  // idle 900, redline 7000
  struct {
    float rpm, pitch;
  } cases[] = {{0, 0.6f}, {900, 0.6f}, {3950, 1.25f}, {7000, 1.9f}, {9000, 1.9f}};
  for (const auto& c : cases) {
    vc.engineRpm = c.rpm;
    EXPECT_NEAR(cs.EnginePitch(vc), c.pitch, 1e-4f) << c.rpm << " rpm";
  }
  // The table only pins single points, so this sweep also rules out flat stretches and dips
  // between them. Each 50 rpm step should add about 0.011.
  float prev = 0.0f;
  for (float rpm = 900; rpm <= 7000; rpm += 50) {
    vc.engineRpm = rpm;
    EXPECT_GT(cs.EnginePitch(vc), prev) << "rises all the way, at " << rpm;
    prev = cs.EnginePitch(vc);
  }
}

// One controller is changed step by step, so each expectation depends on the values left by the
// lines before it. canControl gates the throttle: the same full throttle counts for nothing at
// first and raises the volume once control is given.
TEST(CarSoundLaws, TheEngineGetsLouderWithTheThrottleAndTheRevs) {
  CarSound cs;
  VehicleController vc;
  vc.engineRpm = 900;
  EXPECT_NEAR(cs.EngineVolume(vc), cs.engineIdleVolume, 1e-5f) << "idling";
  vc.controls.throttle = 1.0f;
  EXPECT_NEAR(cs.EngineVolume(vc), cs.engineIdleVolume, 1e-5f) << "the throttle does nothing before the start";
  vc.canControl = true;
  const float pulling = cs.EngineVolume(vc);
  EXPECT_GT(pulling, cs.engineIdleVolume + 0.2f);
  vc.engineRpm = 7000;
  EXPECT_NEAR(cs.EngineVolume(vc), cs.engineFullVolume, 1e-5f) << "full throttle at the redline";
  vc.controls.throttle = 0.0f;
  const float coasting = cs.EngineVolume(vc);
  EXPECT_LT(coasting, pulling) << "lifting off at high revs is quieter than pulling at low revs";
  // The throttle is still at zero here, so only the boost can lift the volume back to full.
  vc.boosting = true;
  EXPECT_NEAR(cs.EngineVolume(vc), cs.engineFullVolume, 1e-5f) << "a boost works the engine flat out";
}

// One row of the squeal table. Speed is given in km/h for reading and converted to the
// controller's m/s in the test. The sign of steer and sideways is the direction, and amount is the
// expected strength from 0 to 1.
struct SquealCase {
  const char* name;
  bool control;
  float kmh, steer;
  bool handbrake;
  float sideways, amount;
};

class Squeal : public ::testing::TestWithParam<SquealCase> {};

// SquealAmount is static and gets the sideways speed as an argument, so no scene, physics or audio
// source is needed.
TEST_P(Squeal, ComesFromAHardTurnAtSpeedASlideOrTheHandbrake) {
  const SquealCase& c = GetParam();
  VehicleController vc;
  vc.canControl = c.control;
  vc.forwardSpeed = c.kmh / 3.6f;
  vc.controls.steer = c.steer;
  vc.controls.handbrake = c.handbrake;
  EXPECT_NEAR(CarSound::SquealAmount(vc, c.sideways), c.amount, 1e-4f);
}

// The rows sit on both sides of the thresholds and on the ramps between them: the handbrake gives
// 0 standing, 0.5 at 28 km/h and 1 at 48. Left and right count alike, as full lock at -1 and a
// slide of -3 show. Without control, steering and handbrake are ignored, but a slide still
// squeals. Row names become test names, so they must be unique and contain only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, Squeal,
    ::testing::Values(SquealCase{"StraightAtSpeed", true, 180, 0.0f, false, 0, 0},
                      SquealCase{"FullLockAt100", true, 100, 1.0f, false, 0, 1},
                      SquealCase{"FullLockLeftAt150", true, 150, -1.0f, false, 0, 1},
                      SquealCase{"HalfLockAt120", true, 120, 0.5f, false, 0, 0},
                      SquealCase{"ThreeQuarterLockAt75", true, 75, 0.75f, false, 0, 0.25f},
                      SquealCase{"FullLockCrawling", true, 30, 1.0f, false, 0, 0},
                      SquealCase{"HandbrakeAt48", true, 48, 0.0f, true, 0, 1},
                      SquealCase{"HandbrakeAt28", true, 28, 0.0f, true, 0, 0.5f},
                      SquealCase{"HandbrakeStanding", true, 0, 0.0f, true, 0, 0},
                      SquealCase{"SlidingSideways", true, 60, 0.0f, false, 6.0f, 1},
                      SquealCase{"SlidingALittle", false, 60, 0.0f, false, -3.0f, 0.25f},
                      SquealCase{"SteeringBeforeTheStart", false, 100, 1.0f, true, 0, 0}),
    [](const ::testing::TestParamInfo<SquealCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- one car

struct CarSoundTest : ::testing::Test {
  // Declared before the engine, so it is destroyed after it, because members go in reverse order.
  std::unique_ptr<PrefsStore> store = PrefsStore::InMemory();
  Engine engine;
  Scene* scene = nullptr;
  SoundManager* sm = nullptr;
  void SetUp() override {
    Prefs::Use(store.get());
    // A manager left over from an earlier test would otherwise count as the first one, and the one
    // built below would remove itself.
    SoundManager::instance = nullptr;
    engine.RegisterScene("Road", [this](Scene& s) {
      scene = &s;
      sm = BuildSoundManager(s);
      SceneObject* ears = s.CreateObject("Camera");
      ears->localPosition = Vec3(0, 2, -6);
      ears->AddComponent<Camera>()->audioListener = true;
    });
    engine.LoadSceneNow(0);
  }
  // The mixers are locals of the test bodies and are already gone here, so the global pointer must
  // not keep pointing at them.
  void TearDown() override {
    Mixer::Install(nullptr);
    Prefs::Use(nullptr);
  }
  // Adds the vehicle before the sound, and Vc() later fetches that same controller to drive the
  // sound by hand. The listener is at (0, 2, -6), so a car at z = 4 is 10 units in front of it.
  CarSound* Car(const std::string& name, Vec3 at, bool player) {
    SceneObject* car = scene->CreateObject(name);
    car->localPosition = at;
    car->AddComponent<VehicleController>();
    return AddCarSound(*car, player);
  }
  static VehicleController& Vc(CarSound* cs) { return *cs->gameObject().GetComponent<VehicleController>(); }
};

// Everything that could make a noise is switched on at once: throttle, handbrake and a speed of 20
// m/s. The sources must still have no clip, since clips are only assigned when the mixer can be
// heard.
TEST_F(CarSoundTest, WithoutASoundCardNothingPlaysAndNoClipIsMade) {
  HeadlessMixer mixer;
  Mixer::Install(&mixer);
  CarSound* cs = Car("Car", {0, 0, 0}, true);
  Vc(cs).canControl = true;
  Vc(cs).controls.throttle = 1;
  Vc(cs).controls.handbrake = true;
  Vc(cs).forwardSpeed = 20;
  engine.RunFrames(10, 1.0f / 60);
  for (AudioSource* s : {cs->engine.get(), cs->tyres.get(), cs->boost.get(), cs->pickup.get()}) {
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->clip, nullptr) << "the clips wait until someone can hear them";
  }
  SceneObject* pad = scene->CreateObject("Pad");
  pad->tag = tags::kBoostPickup;
  cs->OnTriggerEnter(*pad);
  // The pickup is counted even though nothing plays, so the contact itself was recognised.
  EXPECT_EQ(cs->pickupsHeard(), 1);
  EXPECT_EQ(mixer.totalPlays(), 0);
}

TEST_F(CarSoundTest, TheEngineNoteFollowsTheRevsAndTheOtherSoundsComeAndGo) {
  SoftwareMixer mixer;
  Mixer::Install(&mixer);
  CarSound* cs = Car("Car", {0, 0, 4}, true);
  VehicleController& vc = Vc(cs);
  // The sources are compared only after a frame has run, because that is when the car's state
  // reaches them.
  engine.Frame(1.0f / 60);
  AudioSource* e = cs->engine.get();
  ASSERT_TRUE(e->isPlaying());
  EXPECT_EQ(e->clip, CarClip(CarSoundClip::Engine));
  EXPECT_TRUE(e->loop && e->spatial);
  EXPECT_NEAR(e->pitch, cs->idlePitch, 1e-4f);
  EXPECT_NEAR(e->volume, cs->playerGain * cs->engineIdleVolume, 1e-4f);
  EXPECT_FALSE(cs->tyres->isPlaying());
  EXPECT_FALSE(cs->boost->isPlaying());

  vc.canControl = true;
  vc.engineRpm = 6000;
  vc.controls.throttle = 1;
  engine.Frame(1.0f / 60);
  // Compared with the controller as it is after the frame, so the check holds even if the vehicle
  // step changed engineRpm. At 6000 rpm the law gives 0.6 + 1.3 * 5100 / 6100, about 1.69, hence
  // the 1.6 below.
  EXPECT_NEAR(e->pitch, cs->EnginePitch(vc), 1e-4f);
  EXPECT_GT(e->pitch, 1.6f);
  EXPECT_GT(e->volume, cs->playerGain * (cs->engineIdleVolume + 0.3f));

  // Boost: the rush swells in while boosting, dies away after.
  vc.nitroReserve = 100;
  // Only the request is set. The controller itself must turn it into boosting, which is asserted
  // before the sound is judged.
  vc.controls.boost = true;
  // Half a second is enough for the fade to pass 90% of the target. After release, one frame must
  // leave the source playing and two more seconds must stop it.
  engine.RunFrames(30, 1.0f / 60);
  ASSERT_TRUE(vc.boosting);
  EXPECT_TRUE(cs->boost->isPlaying());
  EXPECT_EQ(cs->boost->clip, CarClip(CarSoundClip::Boost));
  EXPECT_GT(cs->boost->volume, 0.9f * cs->playerGain * cs->boostVolume);
  vc.controls.boost = false;
  engine.Frame(1.0f / 60);
  EXPECT_TRUE(cs->boost->isPlaying()) << "fades out rather than stopping dead";
  engine.RunFrames(120, 1.0f / 60);
  EXPECT_FALSE(cs->boost->isPlaying());

  // The handbrake at speed squeals; letting go of it ends the squeal.
  vc.forwardSpeed = 20;
  vc.controls.handbrake = true;
  // At 20 m/s, which is 72 km/h, the handbrake squeals at full strength, so a third of a second
  // must bring the volume near its target.
  engine.RunFrames(20, 1.0f / 60);
  EXPECT_TRUE(cs->tyres->isPlaying());
  EXPECT_GT(cs->tyres->volume, 0.9f * cs->playerGain * cs->tyresVolume);
  vc.controls.handbrake = false;
  engine.RunFrames(90, 1.0f / 60);
  EXPECT_FALSE(cs->tyres->isPlaying());

  // A pickup chimes, once per pad driven through; other contacts do not.
  SceneObject* pad = scene->CreateObject("Pad");
  pad->tag = tags::kBoostPickup;
  SceneObject* rival = scene->CreateObject("Rival");
  rival->tag = tags::kAiCar;
  // The rival comes first, while the pickup source has never played, so silence here proves that
  // the tag is checked.
  cs->OnTriggerEnter(*rival);
  EXPECT_FALSE(cs->pickup->isPlaying());
  cs->OnTriggerEnter(*pad);
  EXPECT_TRUE(cs->pickup->isPlaying());
  EXPECT_EQ(cs->pickup->clip, CarClip(CarSoundClip::Pickup));
  EXPECT_FALSE(cs->pickup->loop);
  EXPECT_EQ(cs->pickupsHeard(), 1);
  EXPECT_EQ(cs->pickup->plays(), 1);
}

TEST_F(CarSoundTest, TheEffectsSwitchAndThePauseSilenceTheCars) {
  SoftwareMixer mixer;
  Mixer::Install(&mixer);
  // A rival's car, so the switch and the pause are shown to reach cars other than the player's.
  CarSound* cs = Car("Car", {0, 0, 4}, false);
  engine.Frame(1.0f / 60);
  ASSERT_EQ(SoundManager::instance, sm);
  EXPECT_FALSE(cs->engine->mute);
  sm->Sound();  // effects off
  // Flipping the switch changes the manager; the car's engine source is checked after its next
  // frame.
  engine.Frame(1.0f / 60);
  EXPECT_TRUE(cs->engine->mute);
  SceneObject* pad = scene->CreateObject("Pad");
  pad->tag = tags::kBoostPickup;
  cs->OnTriggerEnter(*pad);
  EXPECT_TRUE(cs->pickup->mute) << "the pickup chime follows the switch too";
  sm->Sound();  // back on
  engine.Frame(1.0f / 60);
  EXPECT_FALSE(cs->engine->mute);
  EXPECT_GT(cs->engine->volume, 0.0f);

  engine.SetTimeScale(0);
  // The frame is still needed at time scale 0, because the update that runs in it brings the
  // volume to zero.
  engine.Frame(1.0f / 60);
  EXPECT_EQ(cs->engine->volume, 0.0f) << "no engine drone under the pause panel";
  engine.SetTimeScale(1);
  engine.Frame(1.0f / 60);
  EXPECT_GT(cs->engine->volume, 0.0f);
}

// The cars stand mirrored at x = -1 and x = 1, equally far from the camera, so only playerGain can
// make one louder. Each is panned to its own side, so the last check compares the power of both
// channels together.
TEST_F(CarSoundTest, ThePlayersCarIsALittleLouderThanARivalBesideIt) {
  SoftwareMixer mixer;
  Mixer::Install(&mixer);
  CarSound* mine = Car("Mine", {-1, 0, 4}, true);
  CarSound* theirs = Car("Theirs", {1, 0, 4}, false);
  engine.Frame(1.0f / 60);
  EXPECT_NEAR(mine->engine->volume, theirs->engine->volume * mine->playerGain, 1e-5f);
  const ListenerPose ears = FindAudioListener();
  const StereoGain a = HeardGains(*mine->engine, ears), b = HeardGains(*theirs->engine, ears);
  EXPECT_GT(a.left, a.right) << "the player's car is on the left of the camera";
  EXPECT_GT(b.right, b.left);
  EXPECT_GT(a.left * a.left + a.right * a.right, b.left * b.left + b.right * b.right);
}

// ---------------------------------------------------------------- the race

float Power(const StereoGain& g) { return g.left * g.left + g.right * g.right; }

// Runs full sessions, so it also quietens the log and resets GameConstants, both of which are
// global and would carry over into later tests.
struct RaceSoundTest : ::testing::Test {
  std::unique_ptr<PrefsStore> store = PrefsStore::InMemory();
  void SetUp() override {
    Prefs::Use(store.get());
    log::SetEchoToStderr(false);
  }
  void TearDown() override {
    Mixer::Install(nullptr);
    Prefs::Use(nullptr);
    log::SetEchoToStderr(true);
    GameConstants::Reset();
  }
};

TEST_F(RaceSoundTest, EverySpawnedCarSoundsAndThePlayersIsTheLoudestAtTheCamera) {
  SoftwareMixer mixer;
  Mixer::Install(&mixer);
  // Declared after the mixer, so the engine and its cars are destroyed while the mixer still
  // exists.
  Engine engine;
  RegisterGameScenes(engine);
  int checks = 0, frames = 0;
  float lowestPitch = 10, highestPitch = 0;
  // Interleaved stereo: 44100 / 60 = 735 sample frames for each game frame, with two floats
  // apiece.
  std::vector<float> block(2 * 735);
  float peak = 0;
  RaceSessionOptions o{.type = RaceType::Race, .level = 0, .car = 2, .seed = 5};
  o.timeLimitSeconds = 14;
  // Runs inside RunRaceSession and writes to the locals above by reference. A failed ASSERT leaves
  // only this callback, not the test, and skips the count in checks.
  o.afterFrame = [&](Engine& e) {
    mixer.Sync();
    mixer.Render(block.data(), 735, 44100);  // one frame's worth at 60 fps
    for (float v : block) peak = std::max(peak, std::fabs(v));
    // The increment stands first so that every frame is counted. The peak above is taken before
    // this return, so it covers the countdown as well.
    if (++frames % 30 != 0 || e.time() < 7.0) return;  // after the start, twice a second
    const std::vector<CarSound*> cars = e.FindObjectsOfType<CarSound>();
    ASSERT_EQ(cars.size(), 5u) << "the player and four rivals";
    const ListenerPose ears = FindAudioListener();
    ASSERT_TRUE(ears.present);
    const CarSound* player = nullptr;
    float loudestRival = 0;
    for (const CarSound* cs : cars) {
      ASSERT_TRUE(cs->engine && cs->engine->isPlaying()) << cs->gameObject().name;
      lowestPitch = std::min(lowestPitch, cs->engine->pitch);
      highestPitch = std::max(highestPitch, cs->engine->pitch);
      if (cs->gameObject().tag == tags::kPlayer) {
        player = cs;
        EXPECT_TRUE(cs->playerCar);
      } else {
        EXPECT_FALSE(cs->playerCar);
        loudestRival = std::max(loudestRival, Power(HeardGains(*cs->engine, ears)));
      }
    }
    ASSERT_NE(player, nullptr);
    // Compares what reaches the camera, with position included, rather than the raw source
    // volumes.
    EXPECT_GT(Power(HeardGains(*player->engine, ears)), loudestRival) << "at " << e.time() << " s";
    ++checks;
  };
  const RaceSessionResult r = RunRaceSession(engine, o);
  ASSERT_TRUE(r.loaded) << r.error;
  ASSERT_TRUE(r.started);
  // Guards against a session that ends early and would pass with hardly any checks. Ten checks
  // need about five seconds of racing after the 7 s mark.
  EXPECT_GE(checks, 10);
  EXPECT_LT(lowestPitch, highestPitch) << "the notes move with the cars";
  // These bounds are the ends of the pitch law, with a little room for rounding.
  EXPECT_GE(lowestPitch, 0.6f - 1e-4f);
  EXPECT_LE(highestPitch, 1.9f + 1e-4f);
  EXPECT_GT(highestPitch, 1.0f) << "a racing car revs";
  // The mix must be clearly audible yet stay below full scale, where samples would clip.
  EXPECT_GT(peak, 0.05f);
  EXPECT_LT(peak, 1.0f);
}

TEST_F(RaceSoundTest, AHeadlessRaceMakesNoCarSound) {
  HeadlessMixer mixer;
  Mixer::Install(&mixer);
  Engine engine;
  RegisterGameScenes(engine);
  RaceSessionOptions o{.type = RaceType::Race, .level = 0, .car = 0, .seed = 2};
  o.timeLimitSeconds = 10;
  bool sawCars = false;
  o.afterFrame = [&](Engine& e) {
    for (const CarSound* cs : e.FindObjectsOfType<CarSound>()) {
      sawCars = true;
      EXPECT_EQ(cs->engine->clip, nullptr);
    }
  };
  const RaceSessionResult r = RunRaceSession(engine, o);
  ASSERT_TRUE(r.started);
  // Without this, the loop in the callback would pass even if no car had ever been found.
  EXPECT_TRUE(sawCars);
  for (const char* clip : {"car_engine", "car_tyres", "car_boost", "car_pickup"}) EXPECT_EQ(mixer.plays(clip), 0) << clip;
  // Shows that the mixer does count plays, so the zeros above mean silent cars and not a dead
  // counter.
  EXPECT_GT(mixer.plays("countdown_go"), 0) << "the race's own cues still play";
}

}  // namespace
