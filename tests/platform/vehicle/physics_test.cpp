#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vehicle_rig.h"

using namespace zv;
using zv::test::TriggerLog;
using zv::test::VehicleRig;

namespace {

using Tags = std::vector<std::string>;

// A car driving along +z through a gate across its way at z = 40.
struct TriggerTest : ::testing::Test {
  VehicleRig rig;
  VehicleController* car = rig.Car(Vec3(0.0f), 0.0f, "Player");
  BoxCollider* gate = rig.Box("Gate", Vec3(0, 0, 40), Vec3(20, 4, 2), true);
  TriggerLog* carLog = car->gameObject().AddComponent<TriggerLog>();
  TriggerLog* gateLog = gate->gameObject().AddComponent<TriggerLog>();
  void SetUp() override { gate->gameObject().tag = "Finish"; }
  void DriveThrough() {
    car->gameObject().GetComponent<CarBody>()->Teleport(Vec3(0.0f), 0.0f);
    car->controls.throttle = 1.0f;
    rig.Seconds(4.0f);
    ASSERT_GT(car->gameObject().position().z, 50.0f);
    car->controls.throttle = 0.0f;
  }
};

TEST_F(TriggerTest, OnePassReportsOnceToBothSidesWithTheOthersTag) {
  DriveThrough();
  EXPECT_EQ(gateLog->tags, Tags{"Player"});
  EXPECT_EQ(carLog->tags, Tags{"Finish"});
  DriveThrough();
  EXPECT_EQ(gateLog->tags, (Tags{"Player", "Player"})) << "once per entry";
}

TEST_F(TriggerTest, StandingInsideTheVolumeDoesNotRepeatTheEntry) {
  car->gameObject().GetComponent<CarBody>()->Teleport(Vec3(0, 0, 40), 0.0f);
  car->canControl = false;  // holds still inside the gate
  rig.Seconds(3.0f);
  EXPECT_EQ(gateLog->tags, Tags{"Player"});
  EXPECT_EQ(carLog->tags, Tags{"Finish"});
}

TEST_F(TriggerTest, ADeactivatedVolumeDoesNotTriggerAndWorksAgainWhenReactivated) {
  rig.Steps(1);
  const std::size_t bodies = rig.world->bodyCount();
  gate->gameObject().SetActive(false);
  EXPECT_EQ(rig.world->bodyCount(), bodies - 1) << "the body goes with the object";
  DriveThrough();
  EXPECT_TRUE(gateLog->tags.empty());
  EXPECT_TRUE(carLog->tags.empty());
  gate->gameObject().SetActive(true);
  DriveThrough();
  EXPECT_EQ(gateLog->tags, Tags{"Player"});
  // A disabled collider component is the same as no volume.
  gate->SetEnabled(false);
  DriveThrough();
  EXPECT_EQ(gateLog->tags, Tags{"Player"});
}

TEST_F(TriggerTest, AHandlerMayChangeTheWorld) {
  // The gate switches itself off on entry; another sensor further on is created by the handler.
  gateLog->onEnter = [this](SceneObject&) {
    gate->gameObject().SetActive(false);
    rig.Box("Later", Vec3(0, 0, 60), Vec3(20, 4, 2), true)->gameObject().tag = "Later";
  };
  DriveThrough();
  rig.Seconds(2.0f);
  EXPECT_EQ(gateLog->tags, Tags{"Player"});
  EXPECT_EQ(carLog->tags, (Tags{"Later"})) << "the gate went before the car heard of it; the new one reports";
}

TEST_F(TriggerTest, SolidBodiesBlockAndDoNotReportEntries) {
  gate->isTrigger = false;
  gate->SetEnabled(false);
  gate->SetEnabled(true);  // rebuilt as a solid wall
  car->controls.throttle = 1.0f;
  rig.Seconds(4.0f);
  EXPECT_LT(car->gameObject().position().z, 40.0f);
  EXPECT_TRUE(gateLog->tags.empty());
  EXPECT_TRUE(carLog->tags.empty());
}

TEST_F(TriggerTest, ACarKnowsWhereItTouchesAWallAndNotACar) {
  CarBody* body = car->gameObject().GetComponent<CarBody>();
  VehicleController* ai = rig.Car(Vec3(0, 0, 8), 0.0f, "AICar");
  ai->canControl = false;  // parked in the player's way: another car is no wall
  car->controls.throttle = 1.0f;
  rig.Seconds(2.0f);
  EXPECT_FALSE(body->TouchingWall());
  ai->gameObject().SetActive(false);
  gate->isTrigger = false;
  gate->SetEnabled(false);
  gate->SetEnabled(true);  // a solid wall across the way at z = 40 (its face at z = 39)
  rig.Seconds(4.0f);
  Vec2 at(0.0f), push(0.0f);
  ASSERT_TRUE(body->TouchingWall(&at, &push));
  EXPECT_NEAR(at.y, 39.0f, 0.3f) << "on the wall's face";
  EXPECT_NEAR(push.y, -1.0f, 0.05f) << "the wall pushes the car back the way it came";
  EXPECT_NEAR(push.x, 0.0f, 0.05f);
}

TEST_F(TriggerTest, CarsTouchingEachOtherHearOfItOncePerTouch) {
  VehicleController* ai = rig.Car(Vec3(0, 0, 20), 0.0f, "AICar");
  auto* aiLog = ai->gameObject().AddComponent<TriggerLog>();
  ai->canControl = false;  // parked in the player's way
  car->controls.throttle = 1.0f;
  rig.Seconds(3.0f);
  EXPECT_EQ(carLog->tags, Tags{"AICar"}) << "a push that keeps touching is one contact";
  EXPECT_EQ(aiLog->tags, Tags{"Player"});
}

TEST(PhysicsWorld, CollidersThatCameAliveBeforeTheWorldGetBodies) {
  Engine engine;
  const int idx = engine.RegisterScene("S", [](Scene& s) {
    SceneObject* wall = s.CreateObject("Wall");
    wall->AddComponent<BoxCollider>()->size = Vec3(10, 1, 1);
    s.CreateObject("Physics")->AddComponent<PhysicsWorld>();
  });
  engine.LoadSceneNow(idx);
  PhysicsWorld* w = PhysicsWorld::Of(engine.activeScene());
  ASSERT_NE(w, nullptr);
  engine.Frame(0.02f);
  EXPECT_EQ(w->bodyCount(), 1u);
  // Disabling the world unhooks it from the scene and drops every body.
  w->SetEnabled(false);
  EXPECT_EQ(engine.activeScene()->physics(), nullptr);
  EXPECT_EQ(w->bodyCount(), 0u);
  w->SetEnabled(true);
  engine.Frame(0.02f);
  EXPECT_EQ(w->bodyCount(), 1u);
}

TEST(PhysicsWorld, MovingAnObjectTeleportsItsBody) {
  VehicleRig rig;
  VehicleController* car = rig.Car(Vec3(0.0f));
  rig.Steps(2);
  car->gameObject().SetPositionAndRotation(Vec3(100, 0, 50), EulerDeg(0, 90));
  rig.Steps(1);
  EXPECT_NEAR(car->gameObject().position().x, 100.0f, 1e-3f);
  EXPECT_NEAR(car->gameObject().position().z, 50.0f, 1e-3f);
  EXPECT_NEAR(HeadingDeg(car->gameObject().rotation()), 90.0f, 1e-2f);
  car->controls.throttle = 1.0f;
  rig.Seconds(1.0f);
  EXPECT_GT(car->gameObject().position().x, 102.0f) << "drives along its new heading (+x)";
  EXPECT_NEAR(car->gameObject().position().z, 50.0f, 0.05f);
}

// Game code that moves several dynamic bodies in one frame, cars and others in between, while the
// cars drive: every body follows its object, and each car drives off from its new place.
TEST(PhysicsWorld, BodiesMovedTogetherAllFollowAndTheCarsDriveFromThere) {
  VehicleRig rig;
  VehicleController* a = rig.Car(Vec3(0.0f));
  BoxCollider* crate = rig.Box("Crate", Vec3(20, 0, 0), Vec3(1, 1, 1), false);
  crate->isStatic = false;
  VehicleController* b = rig.Car(Vec3(40, 0, 0));
  rig.Steps(2);
  a->controls.throttle = 1.0f;
  b->controls.throttle = 1.0f;
  struct Move {
    SceneObject* object;
    Vec3 to;
    float heading;
  };
  const Move moves[] = {{&a->gameObject(), Vec3(-200, 0, 0), 90.0f},
                        {&crate->gameObject(), Vec3(0, 0, 300), 0.0f},
                        {&b->gameObject(), Vec3(200, 0, 100), 180.0f}};
  for (const Move& m : moves) m.object->SetPositionAndRotation(m.to, EulerDeg(0, m.heading));
  rig.Steps(1);
  for (const Move& m : moves) {
    SCOPED_TRACE(m.object->name);
    EXPECT_NEAR(m.object->position().x, m.to.x, 0.5f);
    EXPECT_NEAR(m.object->position().z, m.to.z, 0.5f);
    EXPECT_NEAR(HeadingDeg(m.object->rotation()), m.heading, 0.5f);
  }
  rig.Seconds(1.0f);
  EXPECT_GT(a->gameObject().position().x, -198.0f) << "drives along +x from its new place";
  EXPECT_LT(b->gameObject().position().z, 98.0f) << "drives along -z from its new place";
  EXPECT_NEAR(crate->gameObject().position().z, 300.0f, 0.5f) << "nothing pushes the crate";
}

// The car body keeps its controller at hand, and asks again once it is gone: a destroyed controller
// drives nothing, and one added later drives the car. Destroying some other component changes nothing.
TEST(PhysicsWorld, ACarDrivesWithTheControllerItHasNow) {
  VehicleRig rig;
  VehicleController* vc = rig.Car(Vec3(0.0f));
  CarBody* body = vc->gameObject().GetComponent<CarBody>();
  VehicleController* other = rig.Car(Vec3(50, 0, 0));
  rig.Steps(2);
  ASSERT_EQ(body->controller(), vc);
  Destroy(other->gameObject().GetComponent<CarBody>());
  rig.Steps(1);
  EXPECT_EQ(body->controller(), vc);
  Destroy(vc);
  rig.Steps(1);
  EXPECT_EQ(body->controller(), nullptr);
  rig.Steps(5);  // no controller: nothing to drive, and nothing read of the old one
  auto* added = body->gameObject().AddComponent<VehicleController>();
  added->canControl = true;
  added->controls.throttle = 1.0f;
  EXPECT_EQ(body->controller(), added);
  rig.Seconds(1.0f);
  EXPECT_GT(body->gameObject().position().z, 2.0f);
  EXPECT_GT(added->speed, 10.0f);
}

TEST(TrackSurface, CarsSitOnTheSurfaceAndPitchWithIt) {
  VehicleRig rig;
  SceneObject* level = rig.scene->CreateObject("Level");
  auto* surface = level->AddComponent<TrackSurface>();
  surface->line = {Vec3(0, 0, 0), Vec3(0, 0, 50), Vec3(0, 10, 150), Vec3(0, 10, 300)};  // a 10 % climb
  surface->Rebuild();
  EXPECT_FLOAT_EQ(surface->Height(0, 25), 0.0f);
  EXPECT_FLOAT_EQ(surface->Height(3, 100), 5.0f) << "interpolated along the line, same across it";
  EXPECT_FLOAT_EQ(surface->Height(-500, 1000), 10.0f) << "far away: the nearest end";
  VehicleController* car = rig.Car(Vec3(0, 0, 90));
  rig.Steps(1);
  EXPECT_NEAR(car->gameObject().position().y, 4.0f, 1e-3f);
  EXPECT_NEAR(PitchDeg(car->gameObject().rotation()), -glm::degrees(std::atan(0.1f)), 0.05f) << "nose up";
  car->controls.throttle = 1.0f;
  rig.Seconds(3.0f);
  const Vec3 p = car->gameObject().position();
  EXPECT_NEAR(p.y, surface->Height(p.x, p.z), 1e-4f);
  // Without a surface the physics leaves the height alone.
  level->SetActive(false);
  car->gameObject().SetPosition(Vec3(0, 7, 10));
  rig.Steps(1);
  EXPECT_FLOAT_EQ(car->gameObject().position().y, 7.0f);
}

}  // namespace
