// The player drives and wins a whole race with pointer events only, in each on-screen control scheme:
// presses, moves and releases at the race screen's controls, through the input model and the real
// UI event system. No keys, no autopilot: a small "thumb" below looks at the road ahead and works the
// controls the way a player would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/game_app.h"
#include "content/race_session.h"
#include "core/game_constants.h"
#include "core/prefs_keys.h"
#include "core/scene_names.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/ui/event_system.h"
#include "platform/ui/layout.h"
#include "platform/vehicle/player_input.h"
#include "platform/vehicle/touch_controls.h"
#include "platform/vehicle/vehicle.h"
#include "platform/vehicle/vehicle_settings.h"
#include "race/car_spawner.h"
#include "race/game_manager.h"
#include "../support/temp_dir.h"

using namespace zv;

namespace {

constexpr const char* kControls = "Canvas/GamePlay UI/Touch Controls/";

Vec2 Centre(const ScreenRect& r) { return {r.x + r.w * 0.5f, r.y + r.h * 0.5f}; }

ScreenRect RectAt(Engine& e, const std::string& path) {
  SceneObject* o = e.FindPath(path);
  EXPECT_NE(o, nullptr) << path;
  return o ? UiLayout::RectOf(*o, Input::State().screenSize) : ScreenRect{};
}

// Which way the road goes: -1 (hard left) .. 1 (hard right), from the player's car towards a point
// ahead on the race line.
struct RoadReader {
  float s = -1;  // progress along the race line
  float Steer(GameManager& gm) {
    SceneObject* car = gm.playerCar_inScene.get();
    const WaypointPath* path = gm.carSpawner ? gm.carSpawner->waypointsContainer.get() : nullptr;
    if (!car || !path) return 0;
    const Vec3 p = car->position();
    const float length = path->line().length;
    s = s < 0 ? path->Project(Vec2(p.x, p.z), 0, 0.5f * length) : path->Project(Vec2(p.x, p.z), s - 10, s + 40);
    const float speed = car->GetComponent<VehicleController>()->speed / 3.6f;
    const Vec3 target = path->PointAt(s + 10 + 0.6f * speed);
    Vec2 to(target.x - p.x, target.z - p.z);
    if (glm::length(to) < 1e-3f) return 0;
    to = glm::normalize(to);
    const Vec3 f = car->forward(), r = car->right();
    const float angle = std::atan2(glm::dot(to, Vec2(r.x, r.z)), glm::dot(to, Vec2(f.x, f.z)));
    return std::clamp(angle / 0.5f, -1.0f, 1.0f);
  }
};

struct SchemeCase {
  MobileControlScheme::Scheme scheme;
  const char* name;
};

struct TouchDrives : ::testing::TestWithParam<SchemeCase> {
  void SetUp() override {
    log::SetEchoToStderr(false);
    Input::Reset();
    TouchDriveControls::Reset();
  }
  void TearDown() override {
    Input::Reset();
    TouchDriveControls::Reset();
    MobileControlScheme::Set(0);
  }
};

// The mouse, as one finger, working the chosen scheme.
class MouseThumb {
 public:
  MouseThumb(Engine& e, MobileControlScheme::Scheme scheme) : e_(e), scheme_(scheme) {}

  void Act(GameManager& gm, float want) {
    if (!gm.isGameStarted) return;
    switch (scheme_) {
      case MobileControlScheme::SteeringWheel: Wheel(want); break;
      case MobileControlScheme::TouchButtons: Buttons(want); break;
      case MobileControlScheme::Tilt: TiltSteer(want); break;
    }
  }

 private:
  // A quick tap on the gas pedal locks it on; the mouse is then free to steer.
  bool LatchGas(const std::string& group) {
    if (gasLatched_) return false;
    const Vec2 gas = Centre(RectAt(e_, kControls + group + "/Gas"));
    Input::MouseDown(gas);
    Input::MouseUp(gas);  // released in the same frame
    gasLatched_ = true;
    return true;
  }
  void Wheel(float want) {
    if (LatchGas("Steering Wheel")) return;
    const ScreenRect r = RectAt(e_, std::string(kControls) + "Steering Wheel/Wheel");
    const Vec2 c = Centre(r);
    const float radius = 0.4f * r.w;
    if (!Input::State().mouseDown) {
      Input::MouseDown(c + Vec2(0, -radius));  // take the wheel at the top
      bearing_ = 0;
      return;
    }
    // The hand slides round the rim, at most 20 degrees a frame.
    bearing_ += std::clamp(want * 110.0f - bearing_, -20.0f, 20.0f);
    const float b = bearing_ * 3.14159265f / 180.0f;
    Input::MouseMove(c + radius * Vec2(std::sin(b), -std::cos(b)));
  }
  void Buttons(float want) {
    if (LatchGas("Touch Buttons")) return;
    const int side = want > 0.2f ? 1 : (want < -0.2f ? -1 : 0);
    if (side == side_) return;
    if (Input::State().mouseDown) Input::MouseUp(Input::State().mousePosition);
    side_ = side;
    if (side != 0) Input::MouseDown(Centre(RectAt(e_, kControls + std::string("Touch Buttons/") + (side > 0 ? "Right" : "Left"))));
  }
  void TiltSteer(float want) {
    const ScreenRect strip = RectAt(e_, std::string(kControls) + "Tilt/Gas");
    const float w = Input::State().screenSize.x;
    // Held on the strip; the mouse's horizontal place tilts (middle third neutral).
    const float x = std::clamp(0.5f * w + (want > 0 ? 1.0f : -1.0f) * (w / 6.0f + std::abs(want) * w / 3.0f) *
                                               (std::abs(want) > 0.02f ? 1.0f : 0.0f),
                               0.0f, w - 1);
    const Vec2 at(x, strip.y + strip.h * 0.5f);
    if (!Input::State().mouseDown) Input::MouseDown(Vec2(0.5f * w, at.y));
    else Input::MouseMove(at);
  }

  Engine& e_;
  MobileControlScheme::Scheme scheme_;
  bool gasLatched_ = false;
  int side_ = 0;
  float bearing_ = 0;  // degrees round the wheel's rim where the mouse holds it
};

}  // namespace

TEST_P(TouchDrives, TheMouseAloneDrivesTheRaceToTheFinish) {
  GameApp app(GameApp::Options{{}, 3u});
  keys::SeedFirstRun();
  Engine& e = app.engine();
  UiEventSystem events(e);
  events.Install();
  MobileControlScheme::Set(GetParam().scheme);

  RoadReader road;
  MouseThumb thumb(e, GetParam().scheme);
  float leftmost = 0, rightmost = 0;      // the car's steering as its controls read it
  float yawAt[3] = {0, 0, 0};             // the car's heading at the weave's start, turn and end
  double startedAt = -1;
  bool shownRight = false;
  RaceSessionOptions o;
  o.type = RaceType::Race;
  o.driver = RaceSessionOptions::Driver::None;
  o.timeLimitSeconds = 400;
  o.afterFrame = [&](Engine& engine) {
    Input::EndFrame();
    GameManager* gm = GameManager::instance;
    if (!gm || gm->levelWon || gm->levelFail) return;
    if (!shownRight) {
      // Only the chosen scheme's controls are on screen.
      for (const char* g : {"Steering Wheel", "Touch Buttons", "Tilt"}) {
        SceneObject* group = engine.FindPath(std::string(kControls) + g);
        ASSERT_NE(group, nullptr) << g;
        EXPECT_EQ(group->activeInHierarchy(), std::string(g) == (GetParam().scheme == 0   ? "Steering Wheel"
                                                                 : GetParam().scheme == 1 ? "Touch Buttons"
                                                                                          : "Tilt"))
            << g;
      }
      shownRight = true;
    }
    SceneObject* car = gm->playerCar_inScene.get();
    if (!car) return;
    const float steer = car->GetComponent<VehicleController>()->controls.steer;
    leftmost = std::min(leftmost, steer);
    rightmost = std::max(rightmost, steer);
    if (gm->isGameStarted && startedAt < 0) startedAt = engine.time();
    const double t = startedAt < 0 ? 0 : engine.time() - startedAt;
    const Vec3 f = car->forward();
    const float yaw = std::atan2(f.x, f.z);
    for (int i = 0; i < 3; ++i)
      if (t <= 1.1 + 0.7 * i) yawAt[i] = yaw;
    // Off the grid, a weave left and right (trying the controls), then follow the road.
    const float want = t > 1.0 && t < 1.6 ? -1.0f : (t >= 1.6 && t < 2.2 ? 1.0f : road.Steer(*gm));
    thumb.Act(*gm, want);
  };
  const RaceSessionResult r = RunRaceSession(e, o);
  ASSERT_TRUE(r.loaded) << r.error;
  EXPECT_EQ(r.outcome, "won") << "the player's car, driven by pointer events alone, wins the race";
  EXPECT_LT(leftmost, -0.3f) << "the car was steered left";
  EXPECT_GT(rightmost, 0.3f) << "the car was steered right";
  // Heading changes through the weave: the left half turns one way, the right half the other.
  auto wrap = [](float a) { return std::remainder(a, 6.2831853f); };
  const float leftTurn = wrap(yawAt[1] - yawAt[0]), rightTurn = wrap(yawAt[2] - yawAt[1]);
  EXPECT_LT(leftTurn, -0.05f) << "the car turned left (its heading angle falls)";
  EXPECT_GT(rightTurn, 0.05f) << "the car turned right";
}

INSTANTIATE_TEST_SUITE_P(Schemes, TouchDrives,
                         ::testing::Values(SchemeCase{MobileControlScheme::SteeringWheel, "Wheel"},
                                           SchemeCase{MobileControlScheme::TouchButtons, "Buttons"},
                                           SchemeCase{MobileControlScheme::Tilt, "Tilt"}),
                         [](const ::testing::TestParamInfo<SchemeCase>& p) { return std::string(p.param.name); });

namespace {

// The race scene loaded for real, with the real event system, and pointer events at widget rectangles.
struct TouchRaceScene : ::testing::Test {
  GameApp app{GameApp::Options{{}, 5u}};
  Engine& e = app.engine();
  UiEventSystem events{e};
  GameManager* gm = nullptr;

  void SetUp() override {
    log::SetEchoToStderr(false);
    Input::Reset();
    TouchDriveControls::Reset();
    keys::SeedFirstRun();
    GameConstants::raceType = RaceType::Race;
    GameConstants::TotalAi_Cars = 4;
    MobileControlScheme::Set(0);
    events.Install();
    e.LoadSceneNow(e.BuildIndexOf(scenes::kGamePlay));
    gm = GameManager::instance;
    ASSERT_NE(gm, nullptr);
  }
  void TearDown() override {
    Input::Reset();
    TouchDriveControls::Reset();
    MobileControlScheme::Set(0);
  }
  void Frame() {
    e.Frame(1.0f / 60);
    Input::EndFrame();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // A mouse click with press and release inside one frame.
  void QuickTap(const std::string& path) {
    const Vec2 at = Centre(RectAt(e, path));
    Input::MouseDown(at);
    Input::MouseUp(at);
    Frame();
  }
  bool Shown(const char* group) { return e.FindPath(std::string(kControls) + group)->activeInHierarchy(); }
  VehicleController* Car() { return gm->playerCar_inScene->GetComponent<VehicleController>(); }
};

}  // namespace

TEST_F(TouchRaceScene, TheSettingsPanelSwitchesTheControlsOnScreenAtOnce) {
  Frame();
  EXPECT_TRUE(Shown("Steering Wheel"));
  EXPECT_FALSE(Shown("Touch Buttons"));
  EXPECT_FALSE(Shown("Tilt"));
  QuickTap("Canvas/GamePlay UI/Settings Button");
  ASSERT_TRUE(gm->settings_UI->activeSelf()) << "a quick tap opens the settings";
  QuickTap("Canvas/Settings UI/Buttons Controls Button");
  EXPECT_EQ(MobileControlScheme::Current(), MobileControlScheme::TouchButtons);
  QuickTap("Canvas/Settings UI/Close Button");
  Frame();
  EXPECT_FALSE(Shown("Steering Wheel"));
  EXPECT_TRUE(Shown("Touch Buttons"));
  QuickTap("Canvas/GamePlay UI/Settings Button");
  QuickTap("Canvas/Settings UI/Tilt Controls Button");
  QuickTap("Canvas/Settings UI/Close Button");
  Frame();
  EXPECT_TRUE(Shown("Tilt"));
  EXPECT_FALSE(Shown("Touch Buttons"));
}

TEST_F(TouchRaceScene, TwoFingersSteerAndHoldTheGasAtOnce) {
  MobileControlScheme::Set(1);
  while (!gm->isGameStarted && e.time() < 20) Frame();
  ASSERT_TRUE(gm->isGameStarted);
  const std::string buttons = std::string(kControls) + "Touch Buttons/";
  Input::BeginTouch(1, Centre(RectAt(e, buttons + "Gas")));
  Frame();
  Input::BeginTouch(2, Centre(RectAt(e, buttons + "Right")));
  Frames(30);
  EXPECT_FLOAT_EQ(Car()->controls.throttle, 1.0f);
  EXPECT_FLOAT_EQ(Car()->controls.steer, 1.0f);
  EXPECT_GT(Car()->speed, 5.0f);
  Input::EndTouch(2);  // the steering finger lifts; the gas finger stays
  Frames(3);
  EXPECT_FLOAT_EQ(Car()->controls.steer, 0.0f);
  EXPECT_FLOAT_EQ(Car()->controls.throttle, 1.0f);
  Input::BeginTouch(2, Centre(RectAt(e, buttons + "Left")));
  Frames(3);
  EXPECT_FLOAT_EQ(Car()->controls.steer, -1.0f);
  Input::EndTouch(1);
  Input::EndTouch(2);
  Frames(3);
  EXPECT_FLOAT_EQ(Car()->controls.throttle, 0.0f);
  EXPECT_FLOAT_EQ(Car()->controls.steer, 0.0f);
}

TEST_F(TouchRaceScene, TheBoostButtonAndTheBrakeWorkByTouch) {
  while (!gm->isGameStarted && e.time() < 20) Frame();
  ASSERT_TRUE(gm->isGameStarted);
  const std::string wheel = std::string(kControls) + "Steering Wheel/";
  QuickTap(wheel + "Gas");  // locks the gas on
  Frames(120);
  EXPECT_FLOAT_EQ(Car()->controls.throttle, 1.0f);
  const float reserve = Car()->nitroReserve;
  QuickTap("Canvas/GamePlay UI/Boost Button");
  Frames(20);
  EXPECT_LT(Car()->nitroReserve, reserve) << "a tap on the boost button spends the reserve";
  Input::BeginTouch(1, Centre(RectAt(e, wheel + "Brake")));
  Frames(3);
  EXPECT_FLOAT_EQ(Car()->controls.brake, 1.0f);
  EXPECT_FLOAT_EQ(Car()->controls.throttle, 0.0f) << "the brake takes the locked gas off";
  Input::EndTouch(1);
  Frames(3);
  EXPECT_FLOAT_EQ(Car()->controls.brake, 0.0f);
  EXPECT_FLOAT_EQ(Car()->controls.throttle, 0.0f);
}

namespace {

struct TapCase {
  const char* name;
  int pointer;  // 0: the mouse; else a finger
};

struct QuickTapOnTheMenu : ::testing::TestWithParam<TapCase> {};

}  // namespace

// A press and release that both arrive between two frames still press the button, for the mouse and
// for a finger alike; the frame before it, the menu is unchanged.
TEST_P(QuickTapOnTheMenu, PressesThePlayButton) {
  log::SetEchoToStderr(false);
  Input::Reset();
  GameApp app(GameApp::Options{{}, 5u});
  keys::SeedFirstRun();
  Engine& e = app.engine();
  UiEventSystem events(e);
  events.Install();
  e.LoadSceneNow(e.BuildIndexOf(scenes::kMenu));
  for (int i = 0; i < 3; ++i) {
    e.Frame(1.0f / 60);
    Input::EndFrame();
  }
  SceneObject* levels = e.FindPath("Canvas/Level Selection");
  ASSERT_NE(levels, nullptr);
  ASSERT_FALSE(levels->activeInHierarchy());
  const Vec2 at = Centre(RectAt(e, "Canvas/Main Menu/Play Button"));
  ASSERT_NE(events.ReceiverAt(at), nullptr) << "the Play button is what lies there";
  if (GetParam().pointer == Input::kMousePointer) {
    Input::MouseDown(at);
    Input::MouseUp(at);
  } else {
    Input::BeginTouch(GetParam().pointer, at);
    Input::EndTouch(GetParam().pointer, at);
  }
  e.Frame(1.0f / 60);
  Input::EndFrame();
  EXPECT_TRUE(levels->activeInHierarchy()) << "the tap opened the level selection";
  EXPECT_FALSE(events.IsDown(GetParam().pointer)) << "and nothing is left held";
  Input::Reset();
}

INSTANTIATE_TEST_SUITE_P(Pointers, QuickTapOnTheMenu,
                         ::testing::Values(TapCase{"Mouse", Input::kMousePointer}, TapCase{"Finger", 1}),
                         [](const ::testing::TestParamInfo<TapCase>& p) { return std::string(p.param.name); });

// The scheme a player chose is there when the game starts again, kept beside the saves in the vehicle
// package's own settings: the saved progress holds no key for it.
TEST(ChosenScheme, IsKeptAcrossARestartOutsideTheSavedProgress) {
  zv::test::TempDir dir("zv-scheme");
  VehicleSettings::Reset();
  {
    GameApp app(GameApp::Options{dir.path, 3u});
    MobileControlScheme::Set(2);
  }
  VehicleSettings::Reset();  // a new process starts on the wheel ...
  {
    GameApp app(GameApp::Options{dir.path, 3u});
    EXPECT_EQ(MobileControlScheme::Current(), MobileControlScheme::Tilt) << "... and takes the saved choice";
    for (const auto& [key, value] : app.store().All()) EXPECT_EQ(key.find("Scheme"), std::string::npos) << key;
  }
  EXPECT_TRUE(std::filesystem::exists(dir.path / VehicleSettings::kFileName));
  VehicleSettings::Reset();
}
