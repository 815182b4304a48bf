/*
 * Checks a camera that trails its target at a fixed horizontal distance while smoothing heading
 * and height separately. Each test builds a small scene, runs frames of chosen length and compares
 * the camera's pose with values worked out by hand. In one frame the camera covers dt times the
 * damping, at most 1, of the remaining heading and height difference, then places itself behind
 * the target and looks at it.
 */
#include "presentation/camera_follow.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/engine.h"
#include "../race/car_fixtures.h"

using namespace zv;
using zv::testing::LoadNow;

namespace {

// The object pointers are null until Build has loaded the scene, so each test that uses them calls
// Build first.
struct CameraFollowTest : ::testing::Test {
  Engine engine;
  SceneObject* target = nullptr;
  SceneObject* camera = nullptr;
  CameraFollow* follow = nullptr;

  // Target at `at` heading `targetHeading`; camera placed with heading `camHeading` at height `camY`.
  void Build(Vec3 at, float targetHeading, float camHeading, float camY) {
    LoadNow(engine, [&](Scene& s) {
      target = s.CreateObject("Car");
      target->localPosition = at;
      target->localRotation = EulerDeg(0, targetHeading);
      camera = s.CreateObject("Camera");
      camera->localPosition = Vec3(0, camY, 0);
      camera->localRotation = EulerDeg(0, camHeading);
      follow = camera->AddComponent<CameraFollow>();
      follow->target = target;
    });
  }
  float CamHeading() const { return HeadingDeg(camera->rotation()); }
  // The camera's horizontal offset from the target (should always be `distance` long).
  Vec2 Offset() const {
    // The height is left out and the second component holds world z: 10 m behind a car with
    // heading 0 reads as (0, -10).
    const Vec3 d = camera->position() - target->position();
    return {d.x, d.z};
  }
};

}  // namespace

TEST_F(CameraFollowTest, TurnsThroughZeroTheShorterWay) {
  Build({0, 0, 0}, 350.0f, 10.0f, 5.0f);
  engine.Frame(0.1f);  // fraction 0.3 of the 20 degree turn
  EXPECT_NEAR(CamHeading(), 4.0f, 1e-3f) << "10 -> 350 goes down through 0, not up through 180";
  // The first frame covered 6 of the 20 degrees. Each further frame leaves 0.7 of the rest, so 14
  // degrees shrink to about 0.01 after 20 frames.
  for (int i = 0; i < 20; ++i) engine.Frame(0.1f);
  const float h = CamHeading();
  EXPECT_TRUE(h > 349.9f || h < 0.1f) << h;
}

TEST_F(CameraFollowTest, LongFramesLandExactlyOnTheWantedHeadingAndHeight) {
  struct Case {
    float dt;
    float rotationDamping, heightDamping;
  };
  // dt x damping at or past 1 clamps the fraction to 1.
  for (const Case c : {Case{1.0f / 3.0f, 3, 3}, Case{0.5f, 3, 2}, Case{2.0f, 3, 2}}) {
    SCOPED_TRACE(c.dt);
    // Each case gets a fresh engine, so the camera starts from the same far-off pose every time.
    Engine e;
    SceneObject* t = nullptr;
    SceneObject* cam = nullptr;
    LoadNow(e, [&](Scene& s) {
      t = s.CreateObject("Car");
      t->localPosition = Vec3(3, 1, -4);
      t->localRotation = EulerDeg(0, 120);
      cam = s.CreateObject("Camera");
      cam->localPosition = Vec3(50, 40, 50);
      auto* f = cam->AddComponent<CameraFollow>();
      f->target = t;
      f->rotationDamping = c.rotationDamping;
      f->heightDamping = c.heightDamping;
    });
    e.Frame(c.dt);
    const float rad = glm::radians(120.0f);
    // With sine 0.866 and cosine -0.5 the goal is about (-5.66, 6, 1): 10 m behind the car and 5 m
    // above it.
    const Vec3 want(3 - 10 * std::sin(rad), 1 + 5, -4 - 10 * std::cos(rad));
    EXPECT_NEAR(glm::distance(cam->position(), want), 0.0f, 1e-4f);
    EXPECT_NEAR(HeadingDeg(cam->rotation()), 120.0f, 1e-3f);
  }
}

TEST_F(CameraFollowTest, VerticalTargetMotionSmoothsHeightButNotPlacement) {
  Build({0, 0, 0}, 0.0f, 0.0f, 5.0f);
  engine.Frame(0.1f);
  const Vec2 before = Offset();
  EXPECT_NEAR(before.x, 0.0f, 1e-4f);
  EXPECT_NEAR(before.y, -10.0f, 1e-4f);
  target->localPosition = Vec3(0, 10, 0);  // a jump straight up: wanted height 15
  engine.Frame(0.1f);                      // height fraction 0.2
  EXPECT_NEAR(camera->position().y, 5.0f + 0.2f * 10.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(Offset(), before), 0.0f, 1e-4f) << "the horizontal offset follows at once";
  const Vec3 toTarget = glm::normalize(target->position() - camera->position());
  EXPECT_NEAR(glm::dot(camera->forward(), toTarget), 1.0f, 1e-4f) << "looks at the target";
  EXPECT_NEAR(camera->right().y, 0.0f, 1e-4f) << "never rolls";
}

TEST_F(CameraFollowTest, HorizontalTargetMotionIsFollowedAtOnce) {
  Build({0, 0, 0}, 0.0f, 0.0f, 5.0f);
  engine.Frame(0.1f);
  target->localPosition = Vec3(7, 0, 30);
  engine.Frame(0.1f);
  EXPECT_NEAR(camera->position().x, 7.0f, 1e-4f);
  // The wanted z is 30 - 10 = 20 after a single frame: position has no smoothing of its own, only
  // heading and height do.
  EXPECT_NEAR(camera->position().z, 20.0f, 1e-4f);
}

TEST_F(CameraFollowTest, RemovedTargetFreezesTheCamera) {
  Build({0, 0, 0}, 90.0f, 0.0f, 0.0f);
  // One frame leaves the camera in the middle of its move, at 27 of 90 degrees and height 1 of 5,
  // so any further following would show up as motion.
  engine.Frame(0.1f);
  const Vec3 p = camera->position();
  const Quat r = camera->rotation();
  engine.Destroy(target);
  engine.Frame(0.1f);  // the destroy lands at the end of this frame
  engine.Frame(0.1f);
  engine.Frame(0.1f);
  EXPECT_NEAR(glm::distance(camera->position(), p), 0.0f, 1e-3f);
  // A quaternion and its negative describe the same rotation, hence the absolute value.
  EXPECT_NEAR(std::abs(glm::dot(camera->rotation(), r)), 1.0f, 1e-5f);
}
