#include "desktop/model/view_math.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/engine.h"

using namespace zv;
using namespace zv::desktop;

namespace {

glm::vec3 Ndc(const glm::mat4& viewProj, Vec3 p, float* w = nullptr) {
  const glm::vec4 c = viewProj * glm::vec4(p, 1.0f);
  if (w) *w = c.w;
  return glm::vec3(c) / c.w;
}

}  // namespace

// Wherever the camera stands and looks, what is ahead is in the middle, what is to its right is on the
// right of the picture, what is above is higher up, and what is behind is not drawn.
TEST(ViewMath, TheCameraSeesAlongItsForwardWithItsRightOnTheRight) {
  struct Case {
    const char* name;
    Vec3 position;
    Quat rotation;
  };
  const Case cases[] = {
      {"identity", {0, 0, 0}, QuatIdentity()},
      {"yawed 90 (looking along +x)", {5, 2, -3}, EulerDeg(0, 90)},
      {"yawed 200", {-40, 1, 12}, EulerDeg(0, 200)},
      {"pitched down 30 and yawed", {0, 20, 0}, EulerDeg(30, -45)},
  };
  const glm::mat4 proj = Projection(60, 16.0f / 9.0f, 0.3f, 1000);
  for (const Case& c : cases) {
    const glm::mat4 vp = proj * ViewMatrix(c.position, c.rotation);
    const Vec3 fwd = c.rotation * Vec3(0, 0, 1), right = c.rotation * Vec3(1, 0, 0), up = c.rotation * Vec3(0, 1, 0);
    const Vec3 ahead = c.position + fwd * 10.0f;
    const glm::vec3 centre = Ndc(vp, ahead);
    EXPECT_NEAR(centre.x, 0.0f, 1e-4f) << c.name;
    EXPECT_NEAR(centre.y, 0.0f, 1e-4f) << c.name;
    EXPECT_GT(Ndc(vp, ahead + right * 2.0f).x, 0.1f) << c.name;
    EXPECT_LT(Ndc(vp, ahead - right * 2.0f).x, -0.1f) << c.name;
    EXPECT_GT(Ndc(vp, ahead + up * 2.0f).y, 0.1f) << c.name;
    float w = 0;
    Ndc(vp, c.position - fwd * 10.0f, &w);
    EXPECT_LT(w, 0.0f) << c.name << ": a point behind the camera must fall behind it";
  }
}

TEST(ViewMath, ClipPlanesAndFieldOfView) {
  const glm::mat4 vp = Projection(90, 1.0f, 0.5f, 200) * ViewMatrix({0, 0, 0}, QuatIdentity());
  EXPECT_NEAR(Ndc(vp, {0, 0, 0.5f}).z, -1.0f, 1e-4f);
  EXPECT_NEAR(Ndc(vp, {0, 0, 200}).z, 1.0f, 1e-3f);
  // A 90 degree vertical view: at distance d the top edge is d up.
  EXPECT_NEAR(Ndc(vp, {0, 7, 7}).y, 1.0f, 1e-4f);
  EXPECT_NEAR(Ndc(vp, {7, 0, 7}).x, 1.0f, 1e-4f);  // aspect 1
}

// The renderer's world matrix puts a mesh vertex where the engine puts the same local point.
TEST(ViewMath, WorldMatrixAgreesWithTheEngineTransform) {
  Engine engine;
  SceneObject* root = nullptr;
  SceneObject* child = nullptr;
  engine.RegisterScene("S", [&](Scene& s) {
    root = s.CreateObject("Root");
    root->localPosition = {10, 2, -4};
    root->localRotation = EulerDeg(10, 70, 5);
    root->localScale = {2, 2, 2};
    child = root->CreateChild("Child");
    child->localPosition = {1, 0.5f, 3};
    child->localRotation = EulerDeg(0, -30);
    child->localScale = {1, 3, 0.5f};
  });
  engine.LoadSceneNow(0);
  for (SceneObject* o : {root, child})
    for (Vec3 local : {Vec3(0), Vec3(1, 0, 0), Vec3(-2, 3, 0.5f)}) {
      const Vec3 expect = o->TransformPoint(local);
      const glm::vec4 got = WorldMatrix(*o) * glm::vec4(local, 1.0f);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], expect[k], 1e-4f) << o->name << " axis " << k;
    }
}

// The map shows the world from above with +z up and +x to the right, the radius reaching the edges.
TEST(ViewMath, TopDownMapIsNorthUpAndScaledToItsRadius) {
  const Vec3 centre{100, 3, -50};
  const glm::mat4 vp = TopDownViewProjection(centre, 40, 1.0f);
  const glm::vec3 c = Ndc(vp, centre);
  EXPECT_NEAR(c.x, 0.0f, 1e-4f);
  EXPECT_NEAR(c.y, 0.0f, 1e-4f);
  EXPECT_NEAR(Ndc(vp, centre + Vec3(0, 0, 40)).y, 1.0f, 1e-4f);
  EXPECT_NEAR(Ndc(vp, centre + Vec3(40, 0, 0)).x, 1.0f, 1e-4f);
  EXPECT_NEAR(Ndc(vp, centre + Vec3(-20, 0, 0)).x, -0.5f, 1e-4f);
  // A wide map keeps the radius to the nearer (top and bottom) edges.
  const glm::mat4 wide = TopDownViewProjection(centre, 40, 2.0f);
  EXPECT_NEAR(Ndc(wide, centre + Vec3(0, 0, 40)).y, 1.0f, 1e-4f);
  EXPECT_NEAR(Ndc(wide, centre + Vec3(40, 0, 0)).x, 0.5f, 1e-4f);
}
