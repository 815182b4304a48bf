/*
 * Exercises the on-screen driving controls at two levels. The first tests feed made-up points
 * straight to the wheel's drag maths and the size helpers; the later ones build the control groups
 * in a scene and push mouse and touch events through Input. There an event goes in, a frame runs,
 * and the outcome is read from TouchDriveControls::State(). Input, TouchDriveControls and
 * VehicleSettings keep their state outside the fixture, so it resets all three before and after a
 * test.
 */
#include "platform/vehicle/touch_controls.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/ui/event_system.h"
#include "platform/ui/layout.h"
#include "platform/vehicle/player_input.h"
#include "platform/vehicle/vehicle.h"
#include "platform/vehicle/vehicle_settings.h"

using namespace zv;

namespace {

struct WheelCase {
  const char* name;
  // The first bearing is where the pointer takes hold, the rest are drags in order. Neighbours may
  // straddle the half turn: 170 to -170 has to count as 20 degrees onward, not 340 back.
  std::vector<float> bearings;  // where the pointer goes round the centre, degrees (0 up, 90 right)
  float angle;                  // the wheel's angle after
};

class WheelDragTest : public ::testing::TestWithParam<WheelCase> {};

// Screen y grows downward, hence the minus on the cosine: bearing 0 gives c + (0, -r), straight
// above the centre, and 90 gives c + (r, 0). The default r of 100 falls short of the 120 radius
// the drag tests use, but is far enough out to count as a hold on the rim.
Vec2 OnRim(Vec2 c, float bearingDeg, float r = 100) {
  const float b = bearingDeg * 3.14159265f / 180.0f;
  return c + r * Vec2(std::sin(b), -std::cos(b));
}

}  // namespace

TEST_P(WheelDragTest, TheAngleFollowsThePointerRoundTheCentre) {
  const Vec2 c{500, 400};
  WheelDrag d;
  d.maxAngle = 120;
  const auto& b = GetParam().bearings;
  d.Begin(c, 120, OnRim(c, b.front()));
  EXPECT_FALSE(d.sideways()) << "taken on the rim";
  // Begin has used up the first bearing, so the drags start from the second.
  for (std::size_t i = 1; i < b.size(); ++i) d.Drag(c, 120, OnRim(c, b[i]));
  EXPECT_NEAR(d.angle, GetParam().angle, 1e-3f);
}

// The angle is the sum of the steps, limited after each one. GrabbedAnywhereTurnsBySweep adds 20 +
// 20 + 10 = 50, wherever the hold began. BackFromTheLock stands at 120 when the pointer reaches
// 170, then comes back 70 to 50: travel beyond the lock is not stored up, so the wheel answers at
// once when the pointer turns back.
INSTANTIATE_TEST_SUITE_P(
    Drags, WheelDragTest,
    ::testing::Values(WheelCase{"QuarterTurnRight", {0, 45, 90}, 90}, WheelCase{"QuarterTurnLeft", {0, -30, -90}, -90},
                      WheelCase{"GrabbedAnywhereTurnsBySweep", {150, 170, -170, -160}, 50},
                      WheelCase{"LimitedAtFullLock", {0, 60, 120, 170}, 120},
                      WheelCase{"BackFromTheLock", {0, 60, 120, 170, 100}, 50},
                      WheelCase{"ThereAndBack", {0, 80, 0, -40}, -40}),
    [](const ::testing::TestParamInfo<WheelCase>& p) { return std::string(p.param.name); });

TEST(WheelDrag, NearTheCentreTheAngleHolds) {
  const Vec2 c{0, 0};
  WheelDrag d;
  d.Begin(c, 120, OnRim(c, 0));
  d.Drag(c, 120, OnRim(c, 40));
  // Only about 1.4 from the centre, where a tiny move swings the bearing widely, so this point
  // must not turn the wheel.
  d.Drag(c, 120, Vec2(1, 1));          // through the middle ...
  d.Drag(c, 120, OnRim(c, -150));      // ... and out on the far side: no jump
  EXPECT_NEAR(d.angle, 40, 1e-3f);
  // The move out to -150 only gave a new bearing to measure from. From there to -120 is 30
  // clockwise, and 40 + 30 = 70.
  d.Drag(c, 120, OnRim(c, -120));
  EXPECT_NEAR(d.angle, 70, 1e-3f);
}

// Taken inside the rim (the hub, a spoke, anywhere short of the rim), the wheel follows the pointer's
// sideways travel, a radius of it for full lock, wherever the pointer goes up or down.
TEST(WheelDrag, TakenInsideTheRimItTurnsWithTheSidewaysDrag) {
  const Vec2 c{500, 400};
  struct Case {
    const char* name;
    Vec2 from;                // where the pointer takes hold, from the centre
    std::vector<Vec2> moves;  // where it goes, from the centre
    float angle;
  } cases[] = {
      {"HubToTheRight", {0, 0}, {{30, 0}, {60, 0}}, 60},
      {"HubToTheLeftAndDown", {0, 0}, {{-20, 50}, {-90, 60}}, -90},
      {"SpokeBelowTheHubRight", {0, 50}, {{40, 50}}, 40},  // sideways, not round: right is right
      {"PastTheWheelAtFullLock", {10, -20}, {{400, -20}}, 120},
      {"ThereAndBack", {-30, 0}, {{60, 0}, {-50, 10}}, -20},
  };
  // Radius and lock are both 120, so a unit sideways is a degree and the expected angles can be
  // read off the x values. ThereAndBack ends at -50 - (-30) = -20, and PastTheWheelAtFullLock
  // travels 390 but stops at 120.
  for (const Case& k : cases) {
    WheelDrag d;
    d.maxAngle = 120;
    d.Begin(c, 120, c + k.from);
    EXPECT_TRUE(d.sideways()) << k.name;
    for (Vec2 m : k.moves) d.Drag(c, 120, c + m);
    EXPECT_NEAR(d.angle, k.angle, 1e-3f) << k.name;
  }
  // A second hold starts from where the wheel stands.
  WheelDrag d;
  d.angle = 30;
  // Begin has to keep the angle already there: 30 - 12 = 18. Starting again from zero would give
  // -12.
  d.Begin(c, 120, c);
  d.Drag(c, 120, c + Vec2(-12, 0));
  EXPECT_NEAR(d.angle, 18, 1e-3f);
}

// An inch is 25.4 mm, so 9 mm at 160 dpi is 9 / 25.4 * 160 = 56.69 px. The result is in reference
// units for a 720 high screen, which is why a window 360 high needs twice as many.
TEST(TouchControlsSize, ControlsGrowToNineMillimetresAtTheDisplaysDpi) {
  // 720 px high (scale 1): 9 mm at 160 dpi is 56.7 px, at 480 dpi 170 px.
  EXPECT_NEAR(TouchControls::MinimumReferenceSize(9, 160, {1280, 720}), 56.69f, 0.01f);
  EXPECT_NEAR(TouchControls::MinimumReferenceSize(9, 480, {1280, 720}), 170.08f, 0.01f);
  EXPECT_NEAR(TouchControls::MinimumReferenceSize(9, 160, {800, 360}), 113.39f, 0.01f) << "a half-height window";
  const UiRect small = UiRect::At(0.2f, 0.8f, 100, 40);
  const UiRect grown = TouchControls::AtLeast(small, 60);
  // The width of 100 is already over the minimum of 60, so only the height grows, from 40 to 60.
  EXPECT_EQ(grown.offsetMax - grown.offsetMin, Vec2(100, 60));
  // The sum of the two offsets is twice the centre, so equal sums mean the control grew evenly
  // both ways.
  EXPECT_EQ(grown.offsetMax + grown.offsetMin, small.offsetMax + small.offsetMin) << "about its centre";
  // Anchored to both sides of its parent with 40 inset at each end, and 20 high. Its x offsets
  // differ by -80, which is no width; growing that to 60 would push the strip out past its insets.
  const UiRect strip{{0, 1}, {1, 1}, {40, -100}, {-40, -80}};
  const UiRect strip2 = TouchControls::AtLeast(strip, 60);
  EXPECT_EQ(strip2.offsetMin.x, 40) << "a side that stretches with its parent is left alone";
  EXPECT_EQ(strip2.offsetMax.y - strip2.offsetMin.y, 60);
}

namespace {

// The three groups as the race screen has them, in a scene of their own, with the real event system.
struct TouchControlsTest : ::testing::Test {
  Engine engine;
  // Built from engine, so it has to be declared after it: members are initialised in the order
  // they are declared.
  UiEventSystem events{engine};
  // The scene owns these objects. The scene builder sets the pointers each time it runs, so after
  // a reload they point into the new scene.
  TouchControls* controls = nullptr;
  TouchSteeringWheel* wheel = nullptr;
  SceneObject* root = nullptr;

  static Image* Widget(SceneObject* o, UiRect r) {
    auto* img = o->AddComponent<Image>();
    img->rect = r;
    return img;
  }
  // With latch set, a quick tap locks the pad on until the next tap. Only the gas pads ask for it.
  static TouchPad* Pad(SceneObject* group, const char* name, UiRect r, TouchPad::Role role, bool latch = false) {
    SceneObject* o = group->CreateChild(name);
    Widget(o, r);
    auto* p = o->AddComponent<TouchPad>();
    p->role = role;
    p->latchOnTap = latch;
    return p;
  }
  void SetUp() override {
    // Cleared before the scene is built, since the scheme and the hints already shown decide what
    // the controls display in their first frame.
    Input::Reset();
    TouchDriveControls::Reset();
    VehicleSettings::Reset();
    engine.RegisterScene("Race", [this](Scene& s) {
      root = s.CreateObject("Touch Controls");
      controls = root->AddComponent<TouchControls>();
      SceneObject* w = root->CreateChild("Steering Wheel");
      // Both the wheel and the button group have a child named Gas, so tests look pads up by a
      // path through the group.
      controls->wheelGroup = w;
      SceneObject* rim = w->CreateChild("Wheel");
      Widget(rim, UiRect::At(0.2f, 0.7f, 300, 300));  // centre (256, 504), radius 150
      wheel = rim->AddComponent<TouchSteeringWheel>();
      Pad(w, "Gas", UiRect::At(0.85f, 0.7f, 150, 200), TouchPad::Role::Gas, true);
      Pad(w, "Brake", UiRect::At(0.7f, 0.7f, 150, 150), TouchPad::Role::Brake);
      SceneObject* b = root->CreateChild("Touch Buttons");
      controls->buttonsGroup = b;
      Pad(b, "Left", UiRect::At(0.1f, 0.7f, 150, 150), TouchPad::Role::Left);
      Pad(b, "Right", UiRect::At(0.25f, 0.7f, 150, 150), TouchPad::Role::Right);
      Pad(b, "Gas", UiRect::At(0.85f, 0.7f, 150, 200), TouchPad::Role::Gas, true);
      controls->tiltGroup = root->CreateChild("Tilt");
      SceneObject* hint = root->CreateChild("Hint");
      Widget(hint, UiRect::At(0.5f, 0.4f, 600, 60));
      controls->hint = hint;
      controls->hintText = hint->AddComponent<TextLabel>();
      hint->SetActive(false);
    });
    // Loading runs the builder registered above. The frame that follows lets the controls show the
    // current scheme's group and its hint, so a test starts from a settled screen.
    engine.LoadSceneNow(0);
    events.Install();
    Frame();
  }
  void TearDown() override {
    Input::Reset();
    TouchDriveControls::Reset();
    VehicleSettings::Reset();
  }
  bool HintShows(const std::string& text) {
    SceneObject* h = root->FindChild("Hint");
    return h->activeInHierarchy() && controls->hintText->text == text;
  }
  // The input frame is closed only after the engine has run, so events pushed beforehand are still
  // there for the controls to read.
  void Frame(float dt = 1.0f / 60) {
    engine.Frame(dt);
    Input::EndFrame();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // The middle of a widget in screen pixels, worked out from the layout so that presses land on it
  // wherever it is placed.
  Vec2 At(const char* path) {
    const ScreenRect r = UiLayout::RectOf(*root->FindPath(path), Input::State().screenSize);
    return {r.x + r.w / 2, r.y + r.h / 2};
  }
  const TouchDriveControls& Out() { return TouchDriveControls::State(); }
};

}  // namespace

TEST_F(TouchControlsTest, DraggingTheWheelTurnsItAndLettingGoBringsItBack) {
  const Vec2 c = At("Steering Wheel/Wheel");
  // 120 out on a wheel of radius 150 is a hold on the rim, so the wheel follows the bearing and
  // not the sideways travel.
  Input::MouseDown(OnRim(c, 0, 120));
  Frame();
  Input::MouseMove(OnRim(c, 30, 120));
  Frame();
  Input::MouseMove(OnRim(c, 60, 120));
  Frame();
  EXPECT_NEAR(Out().wheelAngle, 60, 1e-3f);
  EXPECT_FLOAT_EQ(Out().wheelMaxAngle, wheel->maxAngle);
  Input::MouseUp(OnRim(c, 60, 120));
  Frame();
  EXPECT_LT(Out().wheelAngle, 60) << "springs back";
  Frames(30);
  EXPECT_FLOAT_EQ(Out().wheelAngle, 0);
}

TEST_F(TouchControlsTest, TheMousePressedOnTheHubTurnsTheWheelBySlidingSideways) {
  const Vec2 c = At("Steering Wheel/Wheel");  // radius 150
  Input::MouseDown(c + Vec2(0, 10));
  Frame();
  Input::MouseMove(c + Vec2(75, 20));
  Frame();
  EXPECT_NEAR(Out().wheelAngle, 60, 1e-3f) << "half a radius to the right: half lock";
  // 400 to the left over a radius of 150 would be -320 degrees; the lock holds it at -120.
  Input::MouseMove(c + Vec2(-400, 200));  // off the wheel, still held
  Frame();
  EXPECT_NEAR(Out().wheelAngle, -120, 1e-3f);
  Input::MouseUp(c + Vec2(-400, 200));
  Frames(30);
  EXPECT_FLOAT_EQ(Out().wheelAngle, 0);
}

TEST_F(TouchControlsTest, PedalsHoldWhilePressedAndTheGasLocksOnAQuickTap) {
  const Vec2 gas = At("Steering Wheel/Gas"), brake = At("Steering Wheel/Brake");
  Input::BeginTouch(1, gas);
  Frames(30);  // half a second: a hold, not a tap
  EXPECT_TRUE(Out().gas);
  Input::EndTouch(1);
  Frame();
  Frame();
  EXPECT_FALSE(Out().gas) << "released with the finger";

  Input::MouseDown(gas);
  // Press and release both arrive before a frame runs, so a tap shorter than a frame must still
  // count.
  Input::MouseUp(gas);
  Frames(20);
  EXPECT_TRUE(Out().gas) << "a quick tap locks the gas on";
  Input::MouseDown(gas);
  Input::MouseUp(gas);
  Frame();
  EXPECT_FALSE(Out().gas) << "another quick tap takes it off";

  // Locks the gas on again, so that the brake has something to take off.
  Input::MouseDown(gas);
  Input::MouseUp(gas);
  Frame();
  Input::BeginTouch(2, brake);
  Frame();
  EXPECT_TRUE(Out().brake);
  EXPECT_FALSE(Out().gas) << "the brake takes the locked gas off";
  Input::EndTouch(2);
  Frames(2);
  EXPECT_FALSE(Out().brake);
  // Letting the brake go must not bring the locked gas back.
  EXPECT_FALSE(Out().gas);
}

TEST_F(TouchControlsTest, TwoFingersSteerAndAccelerateTogether) {
  const Vec2 c = At("Steering Wheel/Wheel");
  Input::BeginTouch(1, OnRim(c, 0, 120));
  Input::BeginTouch(2, At("Steering Wheel/Gas"));
  Frame();
  Input::MoveTouch(1, OnRim(c, -45, 120));
  // A third of a second makes this a hold. Lifting finger 2 later must then release the gas, where
  // a quick tap would lock it on.
  Frames(20);
  EXPECT_NEAR(Out().wheelAngle, -45, 1e-3f);
  EXPECT_TRUE(Out().gas);
  // A second finger on the wheel does not take it from the first.
  Input::BeginTouch(3, OnRim(c, 90, 120));
  Frame();
  EXPECT_NEAR(Out().wheelAngle, -45, 1e-3f);
  Input::EndTouch(2);
  Frame();
  Frame();
  EXPECT_FALSE(Out().gas);
  EXPECT_NEAR(Out().wheelAngle, -45, 1e-3f) << "the wheel finger holds on";
}

// Scheme 0 is the wheel, 1 the buttons and 2 the tilt. The switches are made with fingers still
// down, so a pedal or button has to let go because its group is hidden, not because the finger
// lifted.
TEST_F(TouchControlsTest, OnlyTheChosenSchemeShowsAndDrivesAndSwitchingLetsGo) {
  EXPECT_TRUE(root->FindPath("Steering Wheel")->activeSelf());
  EXPECT_FALSE(root->FindPath("Touch Buttons")->activeSelf());
  Input::BeginTouch(1, At("Steering Wheel/Gas"));
  Frames(30);
  EXPECT_TRUE(Out().gas);
  MobileControlScheme::Set(1);
  Frame();
  EXPECT_FALSE(root->FindPath("Steering Wheel")->activeSelf());
  EXPECT_TRUE(root->FindPath("Touch Buttons")->activeSelf());
  Frame();
  EXPECT_FALSE(Out().gas) << "the hidden group's pedal lets go";
  Input::EndTouch(1);
  Frame();
  // Left and right are reported separately: pressing both sets both, with neither cancelling the
  // other.
  Input::BeginTouch(2, At("Touch Buttons/Left"));
  Input::BeginTouch(3, At("Touch Buttons/Right"));
  Frame();
  EXPECT_TRUE(Out().left);
  EXPECT_TRUE(Out().right);
  MobileControlScheme::Set(2);
  Frame();
  Frame();
  EXPECT_FALSE(Out().left);
  EXPECT_FALSE(Out().right);
  EXPECT_TRUE(root->FindPath("Tilt")->activeSelf());
}

// Each scheme's first race says how to drive it, once: it goes after its time or once the player has done
// what it says, and a later race (a new scene) does not show it again.
TEST_F(TouchControlsTest, EachSchemeShowsItsHintOnceUntilItsTimeIsUpOrItIsDone) {
  EXPECT_TRUE(HintShows("Drag the wheel to steer"));
  EXPECT_FALSE(VehicleSettings::HintShown(0)) << "shown only once it has gone";
  // SetUp has already spent a frame of the hint's time, so the check stops 5 frames short and the
  // next 10 go safely past the end.
  Frames(static_cast<int>(controls->hintSeconds * 60) - 5);
  EXPECT_TRUE(HintShows("Drag the wheel to steer"));
  Frames(10);
  EXPECT_FALSE(root->FindChild("Hint")->activeSelf());
  EXPECT_TRUE(VehicleSettings::HintShown(0));

  MobileControlScheme::Set(1);
  Frame();
  EXPECT_TRUE(HintShows("Tap GAS to hold it"));
  const Vec2 gas = At("Touch Buttons/Gas");
  Input::MouseDown(gas);
  Input::MouseUp(gas);
  Frames(2);
  ASSERT_TRUE(Out().gas) << "the tap locked the gas on";
  EXPECT_FALSE(root->FindChild("Hint")->activeSelf()) << "done: the gas is held";
  EXPECT_TRUE(VehicleSettings::HintShown(1));

  // A new race with the buttons shows nothing; the tilt's first race says how to steer it.
  engine.LoadSceneNow(0);
  // The builder has run again, so root and controls belong to the new scene. What was shown is
  // remembered in VehicleSettings, which outlives it.
  Frame();
  EXPECT_FALSE(root->FindChild("Hint")->activeSelf());
  MobileControlScheme::Set(2);
  Frame();
  EXPECT_TRUE(HintShows("Tilt to steer"));
  MobileControlScheme::Set(0);  // switched away while it showed: it counts as seen
  Frame();
  EXPECT_FALSE(root->FindChild("Hint")->activeSelf()) << "the wheel's hint was already shown";
  EXPECT_TRUE(VehicleSettings::HintShown(2));
}

TEST_F(TouchControlsTest, TurningTheWheelPutsItsHintAway) {
  const Vec2 c = At("Steering Wheel/Wheel");
  // Held at the centre, so the wheel turns by sideways travel: 20 / 150 * 120 = 16 degrees and 60
  // / 150 * 120 = 48. The turn that puts the hint away lies between the two.
  Input::MouseDown(c);
  Frame();
  Input::MouseMove(c + Vec2(20, 0));  // 16 degrees: not yet
  Frame();
  EXPECT_TRUE(HintShows("Drag the wheel to steer"));
  Input::MouseMove(c + Vec2(60, 0));  // 48 degrees
  Frame();
  EXPECT_FALSE(root->FindChild("Hint")->activeSelf());
}

TEST_F(TouchControlsTest, GoingInactiveLetsEveryControlGo) {
  Input::BeginTouch(1, At("Steering Wheel/Gas"));
  Frames(30);
  ASSERT_TRUE(Out().gas);
  root->SetActive(false);  // the race screen hides the HUD (the pause panel)
  // No frame runs in between: the release has to happen within SetActive itself.
  EXPECT_FALSE(Out().gas);
}

TEST_F(TouchControlsTest, AHighDpiScreenGrowsTheControlsToAThumbsWidth) {
  Input::State().dpi = 640;  // 9 mm = 226.8 px; the 150 px brake grows, the 300 px wheel does not
  Frame();
  const ScreenRect brake = UiLayout::RectOf(*root->FindPath("Steering Wheel/Brake"), Input::State().screenSize);
  EXPECT_NEAR(brake.w, 226.77f, 0.01f);
  EXPECT_NEAR(brake.h, 226.77f, 0.01f);
  const ScreenRect rim = UiLayout::RectOf(*root->FindPath("Steering Wheel/Wheel"), Input::State().screenSize);
  EXPECT_NEAR(rim.w, 300, 0.01f);
  // At 160 dpi the minimum is 56.7 px, so the brake must return to 150. That works only if growth
  // starts from the authored rectangle and not from the last grown one.
  Input::State().dpi = 160;
  Frame();
  EXPECT_NEAR(UiLayout::RectOf(*root->FindPath("Steering Wheel/Brake"), Input::State().screenSize).w, 150, 0.01f)
      << "back to the authored size";
}
