/*
 * Plays made-up motion into the car and camera effects frame by frame, without physics or input,
 * and checks what shows. NoteStep and NoteScrape tell a car's effects about steps and contacts,
 * and Advance turns those and the motion into flame, sparks and tyre marks. Marks and smoke live
 * in a separate TyreMarks that needs its own Advance.
 */
#include "presentation/car_effects.h"

#include <gtest/gtest.h>

#include "platform/camera/camera.h"
#include "platform/engine/scene.h"
#include "platform/vehicle/vehicle.h"
#include "presentation/race_camera_effects.h"

using namespace zv;

namespace {

struct CarEffectsTest : ::testing::Test {
  // A bare scene with no engine running it, so the tests call Advance by hand.
  Scene scene{"Effects", 1};
  TyreMarks* marks = nullptr;
  CarEffects* fx = nullptr;
  SceneObject* look = nullptr;

  void SetUp() override {
    marks = AddTyreMarks(scene);
    look = scene.CreateObject("Car");
    // Positions from the car's own centre: x to the right, z forward, so the exhausts sit 2.3
    // behind it.
    CarEffectsDef place;
    place.exhausts = {Vec3(-0.3f, -0.2f, -2.3f), Vec3(0.3f, -0.2f, -2.3f)};
    place.rearWheels = {Vec3(-0.9f, -0.55f, -1.35f), Vec3(0.9f, -0.55f, -1.35f)};
    fx = AddCarEffects(*look, place);
    fx->marks = marks;
  }
  // `frames` frames of 1/60 s with the car moving forward at `m.forward` m/s.
  void Drive(const CarEffects::Motion& m, int frames) {
    for (int f = 0; f < frames; ++f) {
      // The car moves before the effects advance, so marks are laid where it stands in this frame.
      look->localPosition += Vec3(0, 0, m.forward / 60.0f);
      fx->Advance(m, 1.0f / 60);
      marks->Advance(1.0f / 60);
    }
  }
};

TEST_F(CarEffectsTest, TheFlameBurnsOnlyWhileBoosting) {
  ASSERT_TRUE(fx->flame.get());
  EXPECT_FALSE(fx->flame->activeSelf());
  CarEffects::Motion boost;
  boost.boosting = true;
  boost.forward = 30.0f;
  Drive(boost, 5);
  EXPECT_TRUE(fx->flame->activeSelf());
  CarEffects::Motion cruise = boost;
  cruise.boosting = false;
  Drive(cruise, 1);
  EXPECT_FALSE(fx->flame->activeSelf());
}

TEST_F(CarEffectsTest, SlidingLaysMarksAndSmokeThatStopAndClearWithTheSlide) {
  struct Case {
    const char* what;
    float sideways, forward;
    bool handbrake;
    float steer;
    bool slides;
  };
  // The cases close in on each limit from both sides: sideways speed 2 against 5, the handbrake at
  // 3 against 20, full lock at 10 against 33. Negative values check that direction does not
  // matter.
  const Case cases[] = {
      {"driving straight", 0.0f, 30.0f, false, 0.0f, false},
      {"a gentle drift", 2.0f, 30.0f, false, 0.0f, false},
      {"sliding sideways", 6.0f, 25.0f, false, 0.0f, true},
      {"sliding the other way", -5.0f, 25.0f, false, 0.0f, true},
      {"handbrake at speed", 0.0f, 20.0f, true, 0.0f, true},
      {"handbrake at walking pace", 0.0f, 3.0f, true, 0.0f, false},
      {"full lock at speed", 0.0f, 33.0f, false, -1.0f, true},
      {"a bend taken at half lock", 0.0f, 33.0f, false, 0.5f, false},
      {"full lock in the pits", 0.0f, 10.0f, false, 1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CarEffects::Motion m;
    m.sideways = c.sideways;
    m.forward = c.forward;
    m.handbrake = c.handbrake;
    m.steer = c.steer;
    EXPECT_EQ(CarEffects::SlideAmount(m) > 0.1f, c.slides) << CarEffects::SlideAmount(m);
    // Marks from earlier cases stay in the mesh, so the count is compared with the one before.
    // Smoke has gone by the end of each case, so it can be compared with zero.
    const std::size_t before = marks->marks();
    Drive(m, 60);
    EXPECT_EQ(marks->marks() > before, c.slides) << "marks";
    EXPECT_EQ(marks->puffs() > 0, c.slides) << "smoke";
    // The slide over: no more marks, and the smoke is gone a little later; the marks stay.
    CarEffects::Motion straight;
    straight.forward = 25.0f;
    const std::size_t laid = marks->marks();
    Drive(straight, 90);
    EXPECT_EQ(marks->marks(), laid);
    EXPECT_EQ(marks->puffs(), 0u);
    EXPECT_TRUE(marks->smoke->path.empty());
  }
  // Six points a mark: two triangles of three corners each.
  EXPECT_EQ(marks->skid->path.size(), marks->marks() * 6) << "one mesh holds every mark";
  // A long slide keeps the newest marks and no more than the mesh holds.
  CarEffects::Motion slide;
  slide.sideways = 6.0f;
  slide.forward = 30.0f;
  // Twenty seconds at 30 m/s is 600 m of sliding, enough to fill the mesh so that old marks have
  // to make room.
  Drive(slide, 60 * 20);
  EXPECT_EQ(marks->marks(), TyreMarks::kMaxQuads);
  EXPECT_LE(marks->puffs(), TyreMarks::kMaxPuffs);
}

TEST_F(CarEffectsTest, ASuddenStopIsAHitWithSparksWhereTheCarStruck) {
  ASSERT_TRUE(fx->sparks.get());
  // Braking hard, step by step, is no hit.
  Vec2 at(0.0f);
  // Each step loses 0.3 m/s in 0.02 s, a braking of 15 m/s², and the position moves on to match.
  for (int i = 0; i < 50; ++i) {
    const Vec2 v(0.0f, 30.0f - 0.3f * static_cast<float>(i));
    at += v * 0.02f;
    fx->NoteStep(v, at);
  }
  EXPECT_EQ(fx->hits(), 0);
  // Put back onto the road at rest: a teleport, no hit.
  at += Vec2(40.0f, 0.0f);
  // The speed drops from 15.3 to 0 in one step, which alone would look like a crash. The 40 m
  // jump, far more than that speed covers in a step, is what rules it out.
  fx->NoteStep(Vec2(0.0f), at);
  EXPECT_EQ(fx->hits(), 0);
  // Speeding up again, then straight into a wall ahead: it takes most of the speed at once.
  Vec2 v(0.0f);
  for (int i = 0; i < 60; ++i) fx->NoteStep(v += Vec2(0.0f, 0.3f), at += v * 0.02f);
  EXPECT_EQ(fx->hits(), 0);
  // Sixty steps of 0.3 reached 18 m/s. Dropping to 1 loses 17, the figure lastHit reports, and the
  // position does not jump.
  fx->NoteStep(Vec2(0.0f, 1.0f), at);
  EXPECT_EQ(fx->hits(), 1);
  EXPECT_NEAR(fx->lastHit(), 17.0f, 0.01f);
  CarEffects::Motion still;
  // NoteStep has counted the hit; the sparks are placed and shown by Advance.
  fx->Advance(still, 1.0f / 60);
  EXPECT_TRUE(fx->sparks->activeSelf());
  EXPECT_GT(fx->sparks->localPosition.z, 1.5f) << "at the nose, which struck";
  for (int f = 0; f < 30; ++f) fx->Advance(still, 1.0f / 60);
  EXPECT_FALSE(fx->sparks->activeSelf()) << "a burst, not a fire";
}

TEST_F(CarEffectsTest, ScrapingAlongAWallThrowsSparksWhileItLasts) {
  CarEffects::Motion m;
  m.forward = 30.0f;
  // The wall on the car's left pushes it right: the sparks fly on its left flank.
  for (int f = 0; f < 20; ++f) {
    // The contact is at the left flank and the push points right, away from the wall. It is noted
    // again every frame, because the sparks soon stop once the notes do.
    fx->NoteScrape(Vec2(-0.95f, 0.5f), Vec2(1.0f, 0.0f));
    fx->Advance(m, 1.0f / 60);
    ASSERT_TRUE(fx->sparks->activeSelf()) << "frame " << f;
  }
  EXPECT_LT(fx->sparks->localPosition.x, -0.5f);
  EXPECT_EQ(fx->hits(), 0) << "a scrape is no hit";
  // A fifth of a second without contact.
  for (int f = 0; f < 12; ++f) fx->Advance(m, 1.0f / 60);
  EXPECT_FALSE(fx->sparks->activeSelf()) << "off the wall, the sparks stop";
}

TEST(RaceCameraEffects, TheViewWidensWhileBoostingAndShakesOnlyOnAHardHit) {
  Scene scene("Camera", 1);
  SceneObject* o = scene.CreateObject("Driving Camera");
  auto* cam = o->AddComponent<Camera>();
  // The resting view, to which the effect has to return after a boost.
  cam->fieldOfView = 60.0f;
  auto* chase = o->AddComponent<VehicleCamera>();
  auto* fx = o->AddComponent<RaceCameraEffects>();
  fx->camera = cam;
  fx->chase = chase;
  for (int f = 0; f < 60; ++f) fx->Advance(true, 0.0f, 1.0f / 60);
  EXPECT_GT(cam->fieldOfView, 60.0f + 0.8f * fx->boostWidening);
  // The view eases back, so after three seconds it is checked as close to 60 and not equal to it.
  for (int f = 0; f < 180; ++f) fx->Advance(false, 0.0f, 1.0f / 60);
  EXPECT_NEAR(cam->fieldOfView, 60.0f, 0.3f);
  // A bump does not shake the view; a hard hit does, for a moment.
  fx->Advance(false, 0.5f * fx->hardHit, 1.0f / 60);
  EXPECT_EQ(fx->shaking(), 0.0f);
  EXPECT_EQ(glm::length(chase->shake), 0.0f);
  // The hit is passed in for a single frame. The frames after it pass 0, so the shake has to carry
  // on by itself.
  fx->Advance(false, 3.0f * fx->hardHit, 1.0f / 60);
  float most = 0.0f;
  for (int f = 0; f < 10; ++f) {
    fx->Advance(false, 0.0f, 1.0f / 60);
    // The shake swings about and may be near zero in any one frame, so the largest of ten is
    // taken.
    most = std::max(most, glm::length(chase->shake));
  }
  EXPECT_GT(most, 0.1f);
  for (int f = 0; f < 120; ++f) fx->Advance(false, 0.0f, 1.0f / 60);
  // Exactly zero: the shake comes to an end and does not just fade ever smaller.
  EXPECT_EQ(glm::length(chase->shake), 0.0f);
}

}  // namespace
