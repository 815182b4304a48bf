/*
 * Checks the pre-race intro scripts and the camera wall test by their visible effects. The
 * fixtures build a small scene in code; a test then steps the Engine by fixed frame times, changes
 * the time scale or an active flag, and reads back camera targets, active flags and recorded cues.
 * Expected moments are measured on engine.time(), which stands still while the time scale is 0, so
 * the pause tests can run many frames without bringing a scheduled step closer. ClearOfWalls needs
 * no engine and is checked as a plain function over a table of wall layouts.
 */
#include "presentation/race_intro.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "platform/vehicle/vehicle.h"
#include "../race/car_fixtures.h"

using namespace zv;
using zv::testing::CueRecorder;
using zv::testing::FakeRaceController;
using zv::testing::LoadNow;

namespace {

constexpr float kIntroDt = 1.0f / 20;

// The intro rig: three virtual cameras, the intro camera, the hidden-at-start object, the driving camera,
// one AI car and the player's car on a race controller that is not live.
struct IntroTest : ::testing::Test {
  Engine engine;
  TimeLineScript* tl = nullptr;
  VirtualCamera* cams[3] = {};
  SceneObject* introCam = nullptr;
  SceneObject* introObj = nullptr;
  SceneObject* drivingCam = nullptr;
  SceneObject* playerCar = nullptr;
  SceneObject* aiCar = nullptr;
  std::unique_ptr<FakeRaceController> race;
  std::unique_ptr<CueRecorder> sound;

  void SetUp() override {
    LoadNow(engine, [&](Scene& s) {
      introObj = s.CreateObject("Intro");
      tl = introObj->AddComponent<TimeLineScript>();
      for (int i = 0; i < 3; ++i) cams[i] = introObj->CreateChild("Cam " + std::to_string(i))->AddComponent<VirtualCamera>();
      tl->cam1 = cams[0];
      tl->cam2 = cams[1];
      tl->cam3 = cams[2];
      tl->obj = introObj;
      introCam = s.CreateObject("Intro Camera");
      introCam->AddComponent<Camera>();
      tl->cam = introCam;
      drivingCam = s.CreateObject("Driving Camera");
      drivingCam->AddComponent<VehicleCamera>()->distance = 7.5f;
      playerCar = s.CreateObject("Player 2");
      // Both cars have their controllers disabled as components. Go can still write canControl and
      // cameraDistance on them, and those fields are what the tests read.
      playerCar->AddComponent<VehicleController>()->SetEnabled(false);
      aiCar = s.CreateObject("Player 1");
      aiCar->AddComponent<VehicleController>()->SetEnabled(false);
    });
    // The race controller and the cue recorder are built on the active scene, so the scene has to
    // be loaded before them.
    race = std::make_unique<FakeRaceController>(*engine.activeScene());
    sound = std::make_unique<CueRecorder>(*engine.activeScene());
    race->gm->playerCar_inScene = playerCar;
    race->gm->ai_CarsIn_Scene.emplace_back(aiCar);
  }
  void TearDown() override {
    // Released in the reverse order of their creation, while the engine whose scene they were
    // built on is still alive.
    sound.reset();
    race.reset();
  }
  // One camera that is not aimed makes this false, so a false result does not mean that none of
  // the three has been aimed.
  bool Aimed() const {
    for (auto* c : cams)
      if (c->lookAt.get() != playerCar) return false;
    return true;
  }
  // Steps whole frames until game time reaches t. The 1e-6 slack keeps accumulated rounding from
  // adding a frame, so 0.9 s ahead takes 18 frames of 0.05 s. With the time scale at 0 the clock
  // does not move and a future t would loop forever, so the scale has to be restored before
  // calling this.
  void RunUntil(double t) {
    while (engine.time() + 1e-6 < t) engine.Frame(kIntroDt);
  }
};

}  // namespace

TEST_F(IntroTest, AimsTheCamerasOneSecondAfterStartAndPauseHoldsIt) {
  engine.Frame(kIntroDt);  // the intro starts: SetTarget due one second of game time later
  const double startedAt = engine.time();
  RunUntil(startedAt + 0.9);
  EXPECT_FALSE(Aimed());
  engine.SetTimeScale(0);
  // 200 frames of 0.05 s make 10 s of unscaled time, ten times the delay, so a call timed by the
  // unscaled clock would have fired here.
  for (int i = 0; i < 200; ++i) engine.Frame(kIntroDt);
  EXPECT_FALSE(Aimed()) << "a paused game holds the scheduled call";
  engine.SetTimeScale(1);
  // Two more frames take game time from 0.9 s to 1.0 s after the start, when the call falls due.
  RunUntil(startedAt + 1.0);
  EXPECT_TRUE(Aimed());
}

TEST_F(IntroTest, CountdownOperationsPlayTheirCues) {
  TimeLineScript* script = tl;
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[script] { script->CountDown3(); }, "Three"},
      {[script] { script->CountDown2(); }, "Two"},
      {[script] { script->CountDown1(); }, "One"},
      {[script] { script->CountDownGo(); }, "Go"},
  };
  for (const auto& [op, cue] : cases) {
    // Counting from before the call catches a cue played twice, which comparing the last effect
    // alone would miss.
    const long before = sound->effectPlays();
    op();
    EXPECT_EQ(sound->effectPlays(), before + 1);
    EXPECT_EQ(sound->lastEffect(), cue);
  }
  EXPECT_FALSE(race->gm->isGameStarted) << "the countdown cues start nothing";
}

TEST_F(IntroTest, GoHandsOverToTheDrivingCameraAndStartsTheRace) {
  // The driving camera starts hidden and the game starts as over, so the checks below pass only if
  // Go changes both.
  drivingCam->SetActive(false);
  race->gm->isGameOver = true;
  engine.Frame(kIntroDt);
  tl->Go();
  EXPECT_TRUE(drivingCam->activeSelf());
  EXPECT_FALSE(introCam->activeSelf());
  EXPECT_FALSE(introObj->activeSelf());
  // 7.5 is the distance SetUp gave the driving camera, so this shows the value being carried over
  // to the player's controller.
  EXPECT_FLOAT_EQ(playerCar->GetComponent<VehicleController>()->cameraDistance, 7.5f);
  EXPECT_TRUE(race->gm->isGameStarted);
  EXPECT_FALSE(race->gm->isGameOver);
  EXPECT_TRUE(playerCar->GetComponent<VehicleController>()->canControl);
  EXPECT_TRUE(aiCar->GetComponent<VehicleController>()->canControl);
}

TEST_F(IntroTest, WithoutGoTheCarsNeverGetControl) {
  auto* timeline = introObj->AddComponent<TimelinePlayer>();
  // The last cue calls CountDownGo, which plays a sound, and not Go, which does the handover.
  // Running to 30 s leaves about 25 s after that cue for anything delayed to show up.
  timeline->cues = {{2.0f, "3", [this] { tl->CountDown3(); }},
                    {3.0f, "2", [this] { tl->CountDown2(); }},
                    {4.0f, "1", [this] { tl->CountDown1(); }},
                    {5.0f, "GO", [this] { tl->CountDownGo(); }}};
  timeline->Play();
  RunUntil(30.0);
  EXPECT_EQ(sound->lastEffect(), "Go");
  EXPECT_FALSE(race->gm->isGameStarted);
  EXPECT_FALSE(playerCar->GetComponent<VehicleController>()->canControl);
  EXPECT_FALSE(aiCar->GetComponent<VehicleController>()->canControl);
  EXPECT_TRUE(introCam->activeSelf());
}

// ---------------------------------------------------------------- _3DText

namespace {

struct TextSequenceTest : ::testing::Test {
  Engine engine;
  SceneObject* t[3] = {};
  _3DText* seq = nullptr;

  // The label is placed into a live scene the way the spawner places it: a copy of a template.
  void Place(float w1, float w2, float w3) {
    LoadNow(engine, [](Scene&) {});
    SceneObject* tmpl = engine.activeScene()->CreateTemplate("3D Text");
    auto* s = tmpl->AddComponent<_3DText>();
    s->waitTime1 = w1;
    s->waitTime2 = w2;
    s->waitTime3 = w3;
    SceneObject* texts[3];
    for (int i = 0; i < 3; ++i) {
      texts[i] = tmpl->CreateChild("Text " + std::to_string(i + 1));
      texts[i]->SetActive(false);
    }
    // These references name the template's own children, while the tests watch the children of the
    // copy. Shown() can change only if the copy's script refers to the copy's labels, so the tests
    // also rely on Instantiate redirecting the references.
    s->text1 = texts[0];
    s->text2 = texts[1];
    s->text3 = texts[2];
    SceneObject* copy = engine.Instantiate(*tmpl, Vec3(0), QuatIdentity());
    seq = copy->GetComponent<_3DText>();
    for (int i = 0; i < 3; ++i) t[i] = copy->GetChild(static_cast<std::size_t>(i));
  }
  // Gives one character per label, its digit when active and a dash when hidden, so "-2-" means
  // that only the second label is up.
  std::string Shown() const {
    std::string s;
    for (int i = 0; i < 3; ++i) s += t[i]->activeSelf() ? char('1' + i) : '-';
    return s;
  }
};

}  // namespace

TEST_F(TextSequenceTest, ZeroWaitsShowText1AndText2OneFrameEachThenText3) {
  Place(0, 0, 0);
  std::vector<std::string> frames;
  for (int f = 0; f < 5; ++f) {
    engine.Frame(0.1f);
    frames.push_back(Shown());
  }
  // Frame 1 starts the sequence (it waits 0 s, that is until the next frame).
  EXPECT_EQ(frames, (std::vector<std::string>{"---", "1--", "-2-", "--3", "--3"}));
  // Five frames have run, so stepping back 0.1 s gives the time of frame 4, and the label is due
  // to go 5.6 s after that.
  const double wake = engine.time() - 0.1 + 5.6;  // text3 came up on frame 4
  // Stops one frame short of the wake time, about 5.5 s after text3 appeared. The 1e-3 margin
  // keeps rounding from running the frame on which the label may already be hidden.
  while (engine.time() + 0.1 < wake - 1e-3) {
    engine.Frame(0.1f);
    ASSERT_EQ(Shown(), "--3") << "at " << engine.time();
  }
  engine.Frame(0.1f);
  engine.Frame(0.1f);
  EXPECT_EQ(Shown(), "---");
  for (int f = 0; f < 100; ++f) engine.Frame(0.1f);
  EXPECT_EQ(Shown(), "---") << "the sequence runs once";
}

TEST_F(TextSequenceTest, WaitsCountGameTimeAndStandStillWhilePaused) {
  Place(2.0f, 1.0f, 1.0f);
  engine.Frame(0.1f);
  // The limits below lie half a frame off the due times, so rounding cannot change the frame
  // count. The first loop ends at 1.9 s, and the later ones at 3.1 s and 4.1 s, just past the
  // changes due at 3 s and 4 s.
  const double started = engine.time();
  while (engine.time() < started + 1.85) engine.Frame(0.1f);
  EXPECT_EQ(Shown(), "---");
  engine.SetTimeScale(0);
  for (int f = 0; f < 100; ++f) engine.Frame(0.1f);
  EXPECT_EQ(Shown(), "---");
  engine.SetTimeScale(1);
  // This single frame takes game time from 1.9 s to 2.0 s. The 10 s of paused frames have neither
  // used up the wait nor restarted it.
  engine.Frame(0.1f);
  EXPECT_EQ(Shown(), "1--");
  while (engine.time() < started + 3.05) engine.Frame(0.1f);
  EXPECT_EQ(Shown(), "-2-");
  while (engine.time() < started + 4.05) engine.Frame(0.1f);
  EXPECT_EQ(Shown(), "--3");
}

// ---------------------------------------------------------------- DisableScript

namespace {

struct DisableScriptTest : ::testing::Test {
  Engine engine;
  SceneObject* fx = nullptr;
  Animation* anim = nullptr;

  void Build(bool playing, float length) {
    LoadNow(engine, [&](Scene& s) {
      fx = s.CreateObject("Finish Flash");
      // Hidden before its components are added, so that the animation and the checks begin when a
      // test shows the object.
      fx->SetActive(false);
      anim = fx->AddComponent<Animation>();
      anim->playAutomatically = playing;
      anim->length = length;
      fx->AddComponent<DisableScript>();
    });
  }
};

}  // namespace

TEST_F(DisableScriptTest, AnObjectWhoseAnimationIsNotPlayingHidesAtOnce) {
  Build(false, 1.0f);
  fx->SetActive(true);
  // No frame has run since SetActive(true), so the first check has to happen within the activation
  // itself.
  EXPECT_FALSE(fx->activeSelf());
}

TEST_F(DisableScriptTest, HidesAtTheFirstCheckAfterTheAnimationStops) {
  Build(true, 0.25f);
  engine.Frame(0.05f);
  fx->SetActive(true);  // the animation plays for 0.25 s; checks every 0.1 s from now
  const double shownAt = engine.time();
  // A negative value means not hidden yet. If the object never hides, the loop gives up after 40
  // frames, or 2 s, and the comparison below fails on the negative difference.
  double hiddenAt = -1;
  for (int f = 0; f < 40 && hiddenAt < 0; ++f) {
    engine.Frame(0.05f);
    if (!fx->activeSelf()) hiddenAt = engine.time();
  }
  EXPECT_NEAR(hiddenAt - shownAt, 0.3, 1e-6) << "checks at 0.1, 0.2 (still playing), 0.3 (stopped)";
}

TEST_F(DisableScriptTest, PauseHoldsTheChecks) {
  Build(true, 0.1f);
  engine.Frame(0.05f);
  fx->SetActive(true);
  engine.SetTimeScale(0);
  for (int f = 0; f < 100; ++f) engine.Frame(0.05f);
  EXPECT_TRUE(fx->activeSelf());
  engine.SetTimeScale(1);
  // Four frames give 0.2 s of game time, enough for the 0.1 s animation to end and for a check to
  // find it stopped.
  for (int f = 0; f < 4; ++f) engine.Frame(0.05f);
  EXPECT_FALSE(fx->activeSelf());
}

TEST_F(DisableScriptTest, ReactivatedObjectChecksAfresh) {
  Build(true, 0.15f);
  fx->SetActive(true);
  for (int f = 0; f < 10; ++f) engine.Frame(0.05f);
  ASSERT_FALSE(fx->activeSelf());
  fx->SetActive(true);  // plays again (its Animation restarts on activation)
  EXPECT_TRUE(fx->activeSelf());
  // The object can hide a second time only if activation starts a new round of checks, since the
  // first round ended when it hid.
  for (int f = 0; f < 10; ++f) engine.Frame(0.05f);
  EXPECT_FALSE(fx->activeSelf());
}

// ---------------------------------------------------------------- ClearOfWalls

TEST(ClearOfWalls, PullsTheEyeInOnlyWhenAWallIsInTheWay) {
  const Vec3 car{0, 0.8f, 0}, eye{10, 2, 0};  // the shot stands 10 m to the car's right
  const float margin = 1.0f;
  struct Case {
    const char* what;
    std::vector<WallSegment> walls;
    float wantX;  // where the eye ends up along x
  };
  // Walls are pairs of (x, z) points seen from above, and the view runs along z = 0. A wall at x =
  // 6 with a margin of 1 puts the eye at 5. One at 10.5 lies behind the eye but within the margin,
  // so the eye moves to 9.5, while one at 12 would allow 11 and changes nothing. At 0.5 the result
  // would be -0.5, beyond the car, so it stops at 0.
  const std::vector<Case> cases = {
      {"no walls", {}, 10.0f},
      {"a wall between, across the view", {{{6, -5}, {6, 5}}}, 5.0f},
      {"the nearer of two walls", {{{8, -5}, {8, 5}}, {{4, -5}, {4, 5}}}, 3.0f},
      {"a wall just behind the eye", {{{10.5f, -5}, {10.5f, 5}}}, 9.5f},
      {"a wall well behind the eye", {{{12, -5}, {12, 5}}}, 10.0f},
      {"a wall beside the view, not across it", {{{2, 1}, {9, 1}}}, 10.0f},
      {"a wall that stops short of the view", {{{6, 0.5f}, {6, 5}}}, 10.0f},
      {"a wall on the car's other side", {{{-3, -5}, {-3, 5}}}, 10.0f},
      {"a wall hard by the car", {{{0.5f, -5}, {0.5f, 5}}}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Vec3 got = ClearOfWalls(car, eye, c.walls, margin);
    EXPECT_NEAR(got.x, c.wantX, 1e-4f);
    EXPECT_NEAR(got.z, 0.0f, 1e-4f);
    // It moves along the line of sight, so it still looks at the car from the same bearing and slope.
    const float share = c.wantX / 10.0f;
    // With the eye pulled in to x = 5 the share is 0.5, so the height is 0.8 + 1.2 * 0.5 = 1.4. At
    // a share of 0 the eye sits at the car point itself.
    EXPECT_NEAR(got.y, car.y + (eye.y - car.y) * share, 1e-4f);
  }
}
