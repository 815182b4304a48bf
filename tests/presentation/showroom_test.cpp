/*
 * Tests the garage controls by feeding simulated touches, mouse input and axes through Input and
 * stepping the engine frame by frame. In the orbit tests a press goes through UiEventSystem to the
 * touch field, the field turns the finger's movement into TouchDist, and the orbit turns that into
 * momentum that moves the camera and then decays. The spin tests show a model that follows the
 * first touch directly, whatever UI lies under it. Input is global state, so the fixtures reset it
 * before and after each test, and their Frame helpers close the input frame after the engine has
 * run. The remaining tests cover axis movement and the brightness of the stage lights.
 */
#include "presentation/showroom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/ui/event_system.h"
#include "../race/car_fixtures.h"

using namespace zv;
using zv::testing::LoadNow;

namespace {

constexpr float kDt = 1.0f / 60.0f;
const UiRect kArea = UiRect::At(0.5f, 0.5f, 800, 400);  // 240..1040 x 160..560 at 1280x720
const Vec2 kMid{640, 360};
const Vec2 kOutside{100, 650};

// A garage: a car on show, a camera orbiting it, and a touch area over the middle of the screen (a
// transparent raycast image carrying the touch field) on top of a full-screen button.
struct ShowroomTest : ::testing::Test {
  Engine engine;
  UiEventSystem events{engine};
  SceneObject* car = nullptr;
  SceneObject* camera = nullptr;
  SceneObject* area = nullptr;
  FixedTouchField* field = nullptr;
  OrbitMovement* orbit = nullptr;
  int backgroundClicks = 0;

  void SetUp() override {
    Input::Reset();
    LoadNow(engine, [this](Scene& s) {
      // Created before the touch area, so the area lies on top and takes presses in the middle of
      // the screen. The click counter shows which of the two received a press.
      SceneObject* back = s.CreateObject("Background Button");
      back->AddComponent<Button>()->AddListener([this] { ++backgroundClicks; });
      area = s.CreateObject("Touch Area");
      Image* img = area->AddComponent<Image>();
      img->rect = kArea;
      img->color.a = 0;
      field = area->AddComponent<FixedTouchField>();
      car = s.CreateObject("Car");
      car->localPosition = Vec3(2, 0.6f, -3);
      camera = s.CreateObject("Showroom Camera");
      camera->localRotation = EulerDeg(20, 0);
      orbit = camera->AddComponent<OrbitMovement>();
      orbit->target = car;
    });
    events.Install();
  }
  void TearDown() override { Input::Reset(); }

  // Input::EndFrame comes after the engine's frame, so that the scripts see this frame's presses
  // and movement before they are closed off.
  void Frame(float dt = kDt) {
    engine.Frame(dt);
    Input::EndFrame();
  }
  // Finger 0 goes down at `at`; the press frame measures nothing yet.
  void Press(Vec2 at, int finger = 0) {
    Input::BeginTouch(finger, at);
    Frame();
  }
  void Move(Vec2 to, int finger = 0, float dt = kDt) {
    Input::MoveTouch(finger, to);
    Frame(dt);
  }
};

}  // namespace

TEST_F(ShowroomTest, TheOrbitStartsFromTheCamerasOwnPoseAndKeepsItsDistance) {
  EXPECT_EQ(OrbitMovement::instance, orbit);
  EXPECT_EQ(FixedTouchField::instance, field);
  Frame();
  EXPECT_NEAR(orbit->rotationXAxis, 20, 1e-3f);
  EXPECT_NEAR(orbit->rotationYAxis, 0, 1e-3f);
  // Five metres back from the car, looking at it.
  const Vec3 toCar = car->position() - camera->position();
  EXPECT_NEAR(glm::length(toCar), 5, 1e-4f);
  EXPECT_NEAR(glm::dot(glm::normalize(toCar), camera->forward()), 1, 1e-5f);

  // Offsets move the camera in its own frame, sideways and up.
  orbit->xpos = 1;
  orbit->ypos = 0.5f;
  Frame();
  // The inverse rotation expresses the offset in the camera's own axes: 1 to the side, 0.5 up and
  // 5 behind the car. The distance of 5 is kept along the view only; in a straight line the camera
  // is now about 5.12 m away.
  const Vec3 local = glm::inverse(camera->rotation()) * (camera->position() - car->position());
  EXPECT_NEAR(local.x, 1, 1e-4f);
  EXPECT_NEAR(local.y, 0.5f, 1e-4f);
  EXPECT_NEAR(local.z, -5, 1e-4f);
}

// A camera authored looking a little upward starts there, not thrown to the top of the pitch range.
TEST_F(ShowroomTest, ACameraLookingUpStartsAtItsNegativePitch) {
  // Loads another scene on the fixture's engine and points car, camera and orbit at its objects.
  // The fixture's area and field are not reassigned, so this test must not use them.
  LoadNow(engine, [this](Scene& s) {
    s.CreateObject("Area")->AddComponent<FixedTouchField>();
    car = s.CreateObject("Car");
    camera = s.CreateObject("Camera");
    // A pitch of -10 can also be written as 350. Passed to ClampAngle with the limits -20 and 80,
    // 350 would come out as 80, so the starting pitch has to be taken as a signed angle.
    camera->localRotation = EulerDeg(-10, 30);
    orbit = camera->AddComponent<OrbitMovement>();
    orbit->target = car;
  });
  Frame();
  EXPECT_NEAR(orbit->rotationXAxis, -10, 1e-3f);
  EXPECT_NEAR(orbit->rotationYAxis, 30, 1e-3f);
}

TEST_F(ShowroomTest, AVerticalDragTurnsThePitchItsWayAndNeverPastTheLimits) {
  struct Case {
    const char* what;
    float dyPerFrame;  // screen pixels, y down
    float sign;        // of the pitch change
    float limit;       // where a long drag ends
  };
  for (const Case c : {Case{"drag up", -6, -1, -20}, Case{"drag down", 6, +1, 80}}) {
    SCOPED_TRACE(c.what);
    // Builds a fresh scene and resets input for each direction, so the second drag does not start
    // from the pitch and momentum left by the first.
    SetUp();
    Frame();
    Vec2 at = kMid;
    Press(at);
    float before = orbit->rotationXAxis;
    at.y += c.dyPerFrame;
    Move(at);
    EXPECT_GT((orbit->rotationXAxis - before) * c.sign, 0) << orbit->rotationXAxis;
    for (int i = 0; i < 40; ++i) {
      // Keeps the finger 10 pixels inside the touch area's top and bottom edges. It gets there
      // after about 32 of the 41 moves, and the remaining ones report no movement while the
      // momentum keeps pushing.
      at.y = std::clamp(at.y + c.dyPerFrame, 170.0f, 550.0f);
      Move(at);
      ASSERT_GE(orbit->rotationXAxis, -20);
      ASSERT_LE(orbit->rotationXAxis, 80);
    }
    EXPECT_FLOAT_EQ(orbit->rotationXAxis, c.limit);
    Input::EndTouch(0);
    Frame();
    EXPECT_FLOAT_EQ(orbit->rotationXAxis, c.limit) << "momentum left over pushes against the limit";
  }
}

TEST_F(ShowroomTest, OneTenPixelDragAddsTwentyFourDegreesOfHeadingMomentum) {
  Frame();
  Press(kMid);
  EXPECT_EQ(field->TouchDist, Vec2(0, 0));
  const float heading = orbit->rotationYAxis;
  // Ten pixels add 24 degrees. The whole amount is applied to the heading in this frame and only
  // then reduced, which leaves 24 * (1 - 2/60) = 23.2 for the next one.
  Move(kMid + Vec2(10, 0));
  EXPECT_EQ(field->TouchDist, Vec2(10, 0));
  EXPECT_NEAR(orbit->rotationYAxis - heading, 24, 1e-4f) << "the drag turns the camera at once";
  EXPECT_NEAR(orbit->GetX(), 24 * (1 - kDt * 2), 1e-4f) << "then the momentum starts to decay";
  EXPECT_NEAR(orbit->velocityY, 0, 1e-6f);
  EXPECT_EQ(backgroundClicks, 0) << "the touch area takes the press";
}

TEST_F(ShowroomTest, AfterLiftingTheCameraCoastsOnDecayingMomentum) {
  Frame();
  Press(kMid);
  Move(kMid + Vec2(10, 0));
  Input::EndTouch(0);
  Frame();
  EXPECT_FALSE(field->Pressed);
  EXPECT_EQ(field->TouchDist, Vec2(0, 0));

  // Momentum is measured in degrees per frame, so a frame's turn equals velocityX as it stood
  // before that frame. The 30 turns add up to more than 360 degrees, and the plain subtraction
  // below works because rotationYAxis keeps counting without wrapping.
  float heading = orbit->rotationYAxis, step = orbit->velocityX;
  for (int i = 0; i < 30; ++i) {
    const float v = orbit->velocityX;
    Frame();
    const float turned = orbit->rotationYAxis - heading;
    EXPECT_NEAR(turned, v, 1e-3f) << "frame " << i;
    EXPECT_GT(turned, 0);
    // On the first pass the turn equals step, so the small tolerance is what lets it through;
    // later turns are about 3 percent smaller than the one before.
    EXPECT_LT(turned, step + 1e-4f) << "slower every frame";
    EXPECT_NEAR(orbit->velocityX, v * (1 - kDt * 2), 1e-4f);
    heading = orbit->rotationYAxis;
    step = turned;
  }
}

TEST_F(ShowroomTest, MomentumDecaysByFrameTimeTimesSmoothTimeAllOfItFromHalfASecond) {
  struct Case {
    float dt;
    float left;  // fraction of the momentum left after the frame
  };
  // The fraction left is 1 - 2 * dt, held at zero: 0.25 s leaves half and 0.5 s leaves nothing.
  // Without that floor a 2 s frame would give -3 and throw the camera back the other way at three
  // times the speed.
  for (const Case c : {Case{kDt, 1 - kDt * 2}, Case{0.25f, 0.5f}, Case{0.5f, 0}, Case{2.0f, 0}}) {
    SCOPED_TRACE(c.dt);
    orbit->velocityX = 30;
    orbit->velocityY = -12;
    Frame(c.dt);
    EXPECT_NEAR(orbit->velocityX, 30 * c.left, 1e-4f);
    EXPECT_NEAR(orbit->velocityY, -12 * c.left, 1e-4f);
  }
}

TEST(OrbitMovement, ClampAngleTakesOneTurnOffThenClamps) {
  struct Case {
    float angle, min, max, result;
  };
  // Only one turn is taken off, and only beyond 360. 370 becomes 10, but 730 becomes 370 and is
  // clamped to 80. Exactly 360 is not reduced, so it also ends at 80 instead of 0. In the crossed
  // case 5 lies below the minimum of 10, and the minimum is returned.
  const Case cases[] = {
      {370, -20, 80, 10},   {730, -20, 80, 80},    {-370, -20, 80, -10}, {-730, -20, 80, -20},
      {360, -20, 80, 80},   {-360, -360, 360, -360}, {45, -20, 80, 45},  {-25, -20, 80, -20},
      {5, 10, 0, 10},  // crossed limits: the lower one wins, no fault
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(OrbitMovement::ClampAngle(c.angle, c.min, c.max), c.result)
        << c.angle << " in [" << c.min << ", " << c.max << "]";
}

TEST_F(ShowroomTest, WithoutATargetTheCameraStaysAndWithoutATouchFieldItStillSettles) {
  orbit->target = nullptr;
  camera->localPosition = Vec3(7, 7, 7);
  Frame();
  Press(kMid);
  Move(kMid + Vec2(20, 0));
  EXPECT_EQ(camera->position(), Vec3(7, 7, 7));
  // A drag made while there is no target is dropped, so the camera does not swing round when a
  // target is set later.
  EXPECT_EQ(orbit->velocityX, 0);

  orbit->target = car;
  // Once the area is destroyed the static instance is null, and the orbit has to work without it.
  // With its target back, it brings the camera from (7, 7, 7) to 5 m from the car.
  area->SetActive(false);
  engine.Destroy(area);
  Frame();
  EXPECT_EQ(FixedTouchField::instance, nullptr);
  Frame();
  EXPECT_NEAR(glm::length(car->position() - camera->position()), 5, 1e-4f);
}

TEST_F(ShowroomTest, TheMouseDrivesTheTouchFieldAsPointerZero) {
  Frame();
  Input::MouseDown(kMid);
  Frame();
  EXPECT_TRUE(field->Pressed);
  EXPECT_EQ(field->PointerId, Input::kMousePointer);
  Input::MouseMove(kMid + Vec2(15, -4));
  Frame();
  EXPECT_EQ(field->TouchDist, Vec2(15, -4));
  Input::MouseMove(Vec2(1200, 700));  // dragged off the area: still held
  Frame();
  // The movement is measured from the last position, (655, 356), not from the press point, which
  // gives (545, 344) even though the pointer is now outside the area.
  EXPECT_EQ(field->TouchDist, Vec2(1200, 700) - (kMid + Vec2(15, -4)));
  Input::MouseUp(Vec2(1200, 700));
  Frame();
  EXPECT_FALSE(field->Pressed);
  EXPECT_EQ(field->TouchDist, Vec2(0, 0));
  Input::MouseMove(kMid + Vec2(50, 0));  // moving the free mouse measures nothing
  Frame();
  EXPECT_EQ(field->TouchDist, Vec2(0, 0));

  // A press outside the area goes to what lies there, not to the field.
  Input::MouseDown(kOutside);
  Frame();
  Input::MouseMove(kOutside + Vec2(30, 0));
  Input::MouseUp(kOutside + Vec2(30, 0));
  Frame();
  EXPECT_FALSE(field->Pressed);
  EXPECT_EQ(field->TouchDist, Vec2(0, 0));
  // The earlier release at (1200, 700) was also over this button, but that press had begun on the
  // touch area and gave no click. The count of 1 therefore belongs to this press alone.
  EXPECT_EQ(backgroundClicks, 1) << "the press was the full-screen button's";
}

// The holding finger is followed by its id: another finger lifted first leaves it alone in the list.
TEST_F(ShowroomTest, TheHoldingFingerIsFollowedWhenAnotherFingerLifts) {
  Frame();
  Press(kOutside, 0);
  Press(kMid, 1);
  EXPECT_EQ(field->PointerId, 1);
  // With finger 0 gone, finger 1 moves from the second place in the touch list to the first. A
  // field that remembered the place instead of the id would lose it here.
  Input::EndTouch(0);
  Move(kMid + Vec2(8, 0), 1);
  ASSERT_EQ(Input::touchCount(), 1);
  Move(kMid + Vec2(20, 0), 1);
  // Movement is counted per frame: the finger went from 8 to 20 pixels off the middle, so 12 is
  // reported and not 20.
  EXPECT_EQ(field->TouchDist, Vec2(12, 0));
}

TEST_F(ShowroomTest, AFieldSwitchedOffWhileHeldLetsGoAndTheCameraStopsBeingPushed) {
  Frame();
  Press(kMid);
  Move(kMid + Vec2(10, 0));
  area->SetActive(false);  // the garage page closes with the finger still down
  Move(kMid + Vec2(20, 0));
  EXPECT_FALSE(field->Pressed);
  EXPECT_EQ(field->TouchDist, Vec2(0, 0));
  // A TouchDist stuck at 10 pixels would add 24 degrees on each of these frames, so pure decay
  // proves that it was cleared.
  for (int i = 0; i < 5; ++i) {
    const float v = orbit->velocityX;
    Frame();
    EXPECT_NEAR(orbit->velocityX, v * (1 - kDt * 2), 1e-4f) << "no stale drag keeps feeding the momentum";
  }

  Input::EndTouch(0);
  Frame();
  // The finger was lifted while the area was off. Switching the area on again must not bring the
  // old press back.
  area->SetActive(true);
  Frame();
  EXPECT_FALSE(field->Pressed);
}

namespace {

struct SpinTest : ::testing::Test {
  Engine engine;
  UiEventSystem events{engine};
  SceneObject* model = nullptr;
  Rotate_CharacterByTouch* spin = nullptr;
  int clicks = 0;
  void SetUp() override {
    Input::Reset();
    LoadNow(engine, [this](Scene& s) {
      s.CreateObject("Buy Button")->AddComponent<Button>()->AddListener([this] { ++clicks; });
      model = s.CreateObject("Car On Show");
      // The tilt tells the two possible axes apart: turning about the model's own up axis would
      // change its pitch, while turning about the world's vertical leaves it at 30.
      model->localRotation = EulerDeg(30, 90);  // tilted
      spin = model->AddComponent<Rotate_CharacterByTouch>();
    });
    events.Install();
  }
  void TearDown() override { Input::Reset(); }
  void Frame() {
    engine.Frame(kDt);
    Input::EndFrame();
  }
};

}  // namespace

TEST_F(SpinTest, OnlyAMovedFirstTouchTurnsAndOnlyByItsHorizontalMovement) {
  struct Case {
    const char* what;
    Vec2 move;       // of finger 0 after its press frame; (0, 0): no move
    float speed;
    float headingChange;
  };
  const Case cases[] = {
      {"right 10", {10, 0}, 1, -10},     {"left 25", {-25, 0}, 1, 25},   {"diagonal", {10, 40}, 1, -10},
      {"vertical only", {0, 40}, 1, 0},  {"held still", {0, 0}, 1, 0},   {"twice as fast", {10, 0}, 2, -20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Builds a new model for each case, so the speed has to be set afterwards, on the new spin
    // component.
    SetUp();
    spin->rotation_Speed = c.speed;
    const float heading = HeadingDeg(model->rotation());
    Input::BeginTouch(0, {400, 300});
    Frame();
    EXPECT_NEAR(DeltaAngleDeg(heading, HeadingDeg(model->rotation())), 0, 1e-3f) << "the press frame turns nothing";
    // The resting case sends no move at all, so the touch never enters the Moved phase. In the
    // other cases the heading changes by minus the horizontal pixels times the speed: 10 pixels at
    // speed 2 give -20 degrees.
    if (c.move != Vec2(0, 0)) Input::MoveTouch(0, Vec2(400, 300) + c.move);
    Frame();
    EXPECT_NEAR(DeltaAngleDeg(heading, HeadingDeg(model->rotation())), c.headingChange, 1e-3f);
    EXPECT_NEAR(PitchDeg(model->rotation()), 30, 1e-3f) << "turned about the world's vertical axis";
    Frame();  // the finger rests: no more turning
    EXPECT_NEAR(DeltaAngleDeg(heading, HeadingDeg(model->rotation())), c.headingChange, 1e-3f);
  }
}

TEST_F(SpinTest, AnyFingerAnywhereTurnsTheModelEvenOverAButtonAndOnlyTheFirstCounts) {
  const float heading = HeadingDeg(model->rotation());
  Frame();  // no finger: nothing happens
  EXPECT_NEAR(HeadingDeg(model->rotation()), heading, 1e-4f);

  // The ids 3 and 4 show that the first touch is the first one in the list, not the finger
  // numbered 0.
  Input::BeginTouch(3, {640, 360});  // over the button
  Input::BeginTouch(4, {100, 100});
  Frame();
  Input::MoveTouch(3, {650, 360});
  Input::MoveTouch(4, {400, 100});  // the second finger's movement is not read
  Frame();
  // Reading the second finger's 300 pixels instead would give a turn of a very different size.
  EXPECT_NEAR(DeltaAngleDeg(heading, HeadingDeg(model->rotation())), -10, 1e-3f);
  EXPECT_EQ(spin->touch.fingerId, 3);
  EXPECT_EQ(spin->touch.phase, TouchPhase::Moved);
  Input::EndTouch(3);
  Input::EndTouch(4);
  Frame();
  EXPECT_EQ(clicks, 2) << "the button under the fingers still gets its clicks";
}

TEST(PlayerMover, TheAxesMoveAlongAndTurnAboutTheObjectsOwnAxes) {
  struct Case {
    const char* what;
    float vertical, horizontal, dt;
    Vec3 moved;
    float turned;
  };
  // The object faces along +x (heading 90).
  const Case cases[] = {
      {"forward", 1, 0, 0.5f, {10, 0, 0}, 0},
      {"backward half", -0.5f, 0, 0.5f, {-5, 0, 0}, 0},
      {"turn right", 0, 1, 0.5f, {0, 0, 0}, 15},
      {"turn left", 0, -1, 0.25f, {0, 0, 0}, -7.5f},
      {"nothing", 0, 0, 0.5f, {0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Axis values live in Input and not in the engine, so a new engine alone would still see the
    // previous case's axes.
    Input::Reset();
    Engine engine;
    SceneObject* o = nullptr;
    Player* p = nullptr;
    LoadNow(engine, [&](Scene& s) {
      o = s.CreateObject("Mover");
      o->localPosition = Vec3(1, 2, 3);
      o->localRotation = EulerDeg(0, 90);
      p = o->AddComponent<Player>();
    });
    EXPECT_EQ(p->moveSpeed, 20);
    EXPECT_EQ(p->rotationSpeed, 30);
    Input::SetAxis("Vertical", c.vertical);
    Input::SetAxis("Horizontal", c.horizontal);
    engine.Frame(c.dt);
    const Vec3 d = o->position() - Vec3(1, 2, 3);
    EXPECT_NEAR(d.x, c.moved.x, 1e-3f);
    EXPECT_NEAR(d.y, c.moved.y, 1e-3f);
    EXPECT_NEAR(d.z, c.moved.z, 1e-3f);
    EXPECT_NEAR(DeltaAngleDeg(90, HeadingDeg(o->rotation())), c.turned, 1e-3f);
  }
  Input::Reset();
}

// The stage's lights come up on each car shown: stepping to another car drops them and brings them
// back to their own colour within `seconds` (the engine's unscaled clock, so a paused game too); the
// same car staying on show changes nothing.
TEST(StageLights, ComeUpOnEachCarShownAndThenHold) {
  Engine engine;
  StageLights* lights = nullptr;
  MeshRenderer* pool = nullptr;
  SceneObject* cars[2] = {};
  const Color own{0.8f, 0.6f, 0.4f, 0.5f};
  LoadNow(engine, [&](Scene& s) {
    SceneObject* room = s.CreateObject("Room");
    pool = AddMesh(*room, "Pool", MeshRenderer::Shape::Plane, Vec3(0), Vec3(1), own);
    for (int i = 0; i < 2; ++i) {
      cars[i] = room->CreateChild("Car " + std::to_string(i));
      // Only the first car starts active. Shown() reports the index of the active car, which is
      // how the lights notice a change.
      cars[i]->SetActive(i == 0);
    }
    lights = room->AddComponent<StageLights>();
    lights->meshes.emplace_back(pool);
    for (SceneObject* c : cars) lights->cars.emplace_back(c);
  });
  // Stays at 0 for the whole test, so both rises have to run on unscaled time.
  engine.SetTimeScale(0.0f);
  engine.Frame(kDt);
  EXPECT_EQ(lights->Shown(), 0);
  EXPECT_LT(pool->color.r, own.r) << "the first car's lights come up too";
  EXPECT_EQ(pool->color.a, own.a) << "only the brightness moves";
  // The cast rounds down, and the two extra frames make sure that the full duration has passed.
  for (int i = 0; i < static_cast<int>(lights->seconds / kDt) + 2; ++i) engine.Frame(kDt);
  EXPECT_EQ(pool->color, own) << "up, paused or not";
  engine.Frame(kDt);
  EXPECT_EQ(pool->color, own) << "and they hold";

  // Both flags change before the next frame, so the lights never run with two cars showing or with
  // none.
  cars[0]->SetActive(false);
  cars[1]->SetActive(true);
  engine.Frame(kDt);
  EXPECT_EQ(lights->Shown(), 1);
  // The tolerance leaves room for the little brightness regained within this same frame.
  EXPECT_NEAR(pool->color.r, own.r * lights->dimTo, 0.05f) << "stepping to the next car drops them";
  float last = pool->color.r;
  for (int i = 0; i < static_cast<int>(lights->seconds / kDt) + 2; ++i) {
    engine.Frame(kDt);
    // Brightness may stay level but must not dip on the way up, so a drop that was triggered again
    // while the same car stands there would fail here.
    EXPECT_GE(pool->color.r, last);
    last = pool->color.r;
  }
  EXPECT_EQ(pool->color, own);
}
