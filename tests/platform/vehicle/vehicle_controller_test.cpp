/*
 * Drives simulated cars through a physics rig and checks speed limits, braking, grip, collisions
 * and the boost reserve against bounds instead of exact paths. Tests set the controller's tuning
 * and controls, advance whole fixed steps of 0.02 s and read back speed, position and reserve.
 * Inputs persist between steps, so a throttle or brake stays applied until the test changes it.
 * The pickup arithmetic runs on a bare controller without a scene, while the activation tests add
 * a boost button to the driving fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "vehicle_rig.h"

using namespace zv;
using zv::test::VehicleRig;

namespace {

struct Tuning {
  // The speed is in km/h. The values are copied onto the controller before the first step, so the
  // whole run uses one tuning.
  float maxspeed, torque, rpm, brake;
};

class TopSpeed : public ::testing::TestWithParam<Tuning> {};

// Full throttle on a long straight: the speed climbs to the top speed and never passes it.
TEST_P(TopSpeed, FullThrottleApproachesTopSpeedAndNeverPassesIt) {
  const Tuning t = GetParam();
  VehicleRig rig;
  VehicleController* vc = rig.Car(Vec3(0.0f));
  vc->maxspeed = t.maxspeed;
  vc->maxEngineTorque = t.torque;
  vc->maxEngineTorqueAtRpm = t.rpm;
  vc->brakeTorque = t.brake;
  vc->controls.throttle = 1.0f;
  float highest = 0.0f;
  // 40 seconds at 50 steps each. The maximum is taken at every step, so a brief overshoot in the
  // middle of the run fails too, even if the final speed is within bounds.
  for (int i = 0; i < 40 * 50; ++i) {
    rig.Steps(1);
    highest = std::max(highest, vc->speed);
  }
  EXPECT_LE(highest, t.maxspeed) << "never above the top speed without boost";
  EXPECT_GE(vc->speed, 0.97f * t.maxspeed) << "full throttle gets close to the top speed";
  EXPECT_GT(vc->gear, 1);
  EXPECT_NEAR(vc->gameObject().position().x, 0.0f, 1e-3f) << "straight on";
}

INSTANTIATE_TEST_SUITE_P(Tunings, TopSpeed,
                         ::testing::Values(Tuning{220, 600, 4500, 3000}, Tuning{120, 900, 5000, 3000},
                                           Tuning{260, 450, 3800, 2500}));

struct DrivingTest : ::testing::Test {
  VehicleRig rig;
  // The initializer uses rig, so this member must stay declared after it.
  VehicleController* vc = rig.Car(Vec3(0.0f));
  // Full throttle until the top speed is (nearly) reached.
  void ToTopSpeed() {
    // Clears steering, brake and boost left by earlier code, so the run is a straight one on
    // throttle alone.
    vc->controls = CarControls{};
    vc->controls.throttle = 1.0f;
    rig.Seconds(30.0f);
    ASSERT_GT(vc->speed, 0.95f * vc->maxspeed);
  }
};

TEST_F(DrivingTest, BoostExceedsTopSpeedWhileTheReserveLastsThenSettlesBack) {
  ToTopSpeed();
  vc->nitroReserve = 100.0f;
  vc->controls.boost = true;
  float highest = 0.0f;
  // Three seconds at 25 per second use 75 of the 100 points, so the boost lasts through the whole
  // loop and about 25 remain.
  for (int i = 0; i < 3 * 50; ++i) {
    rig.Steps(1);
    highest = std::max(highest, vc->speed);
  }
  EXPECT_GT(highest, vc->maxspeed * 1.05f);
  EXPECT_LE(highest, vc->maxspeed * vc->boostSpeedFactor + 0.01f);
  EXPECT_NEAR(vc->nitroReserve, 100.0f - 3.0f * vc->nitroDrainPerSecond, 1.0f) << "drains 25 per second";
  // The remaining 25 points last one more second. The boost control stays on, so it is the empty
  // reserve that ends the boost.
  rig.Seconds(3.0f);
  EXPECT_FLOAT_EQ(vc->nitroReserve, 0.0f);
  EXPECT_FALSE(vc->boosting) << "an empty reserve boosts no more";
  rig.Seconds(10.0f);
  EXPECT_LE(vc->speed, vc->maxspeed + 0.01f) << "back down to the top speed after the boost";
}

TEST_F(DrivingTest, BrakingStopsTheCarThenHoldingTheBrakeReverses) {
  ToTopSpeed();
  vc->controls = CarControls{};
  vc->controls.brake = 1.0f;
  const float startZ = vc->gameObject().position().z;
  int steps = 0;
  // The 20-second cap makes the loop end even if the brakes do nothing; the time check below then
  // fails.
  while (vc->forwardSpeed > 0.5f && steps < 50 * 20) {
    rig.Steps(1);
    ++steps;
  }
  const float decel = vc->BrakeDecel(1200.0f);
  // Speeds in km/h are divided by 3.6 to get m/s, so 220 becomes about 61.1. At constant
  // deceleration a stop takes v0 / decel seconds and v0 * v0 / (2 * decel) metres; the checks
  // allow an extra second and 10 percent.
  const float v0 = vc->maxspeed / 3.6f;
  EXPECT_LT(steps * 0.02f, v0 / decel + 1.0f) << "stops about as fast as the brakes allow";
  EXPECT_LT(vc->gameObject().position().z - startZ, v0 * v0 / (2.0f * decel) * 1.1f);
  // The brake is still fully held from before, so the same input that stopped the car now drives
  // it backwards.
  rig.Seconds(6.0f);
  EXPECT_LT(vc->forwardSpeed, -1.0f) << "braking at a standstill reverses";
  EXPECT_GE(vc->forwardSpeed, -vc->reverseSpeed / 3.6f - 0.01f);
}

TEST_F(DrivingTest, ACarWithoutControlHoldsStill) {
  vc->controls.throttle = 1.0f;
  vc->canControl = false;
  rig.Seconds(2.0f);
  EXPECT_NEAR(glm::length(vc->gameObject().position()), 0.0f, 1e-4f) << "no control: throttle ignored";
  // Given control, it drives; a disabled controller (the race stopping the car) brakes to a halt.
  vc->canControl = true;
  rig.Seconds(4.0f);
  EXPECT_GT(vc->speed, 60.0f);
  vc->SetEnabled(false);
  // The throttle is still at 1 here, so the halt shows that a disabled controller does not go on
  // driving.
  vc->linearDrag = 5.0f;
  rig.Seconds(2.0f);
  const Vec3 p = vc->gameObject().position();
  rig.Seconds(1.0f);
  // Compares two positions a second apart, after two seconds for stopping, so it tests rest and
  // not the stopping distance.
  EXPECT_NEAR(glm::length(vc->gameObject().position() - p), 0.0f, 1e-3f);
}

TEST_F(DrivingTest, LinearDragSlowsACoastingCar) {
  ToTopSpeed();
  vc->controls = CarControls{};
  rig.Seconds(1.0f);
  const float coastLight = vc->speed;
  VehicleRig other;
  VehicleController* heavy = other.Car(Vec3(0.0f));
  heavy->controls.throttle = 1.0f;
  // The same 30 seconds of full throttle as the first car had, so both start coasting at equal
  // speed and differ only in drag.
  other.Seconds(30.0f);
  heavy->controls = CarControls{};
  heavy->linearDrag = 5.0f;
  other.Seconds(1.0f);
  EXPECT_LT(heavy->speed, coastLight * 0.1f);
}

// At full lock the car turns within its grip: it neither spins nor slides off its heading.
TEST_F(DrivingTest, FullLockAtSpeedTurnsWithinTheGrip) {
  ToTopSpeed();
  vc->controls.steer = 1.0f;
  CarBody* body = vc->gameObject().GetComponent<CarBody>();
  Vec2 lastV = body->Velocity();
  float worstLateral = 0.0f, worstSlip = 0.0f;
  for (int i = 0; i < 3 * 50; ++i) {
    rig.Steps(1);
    const Vec2 v = body->Velocity();
    // The change of the velocity vector over one step, divided by the step time. It includes any
    // slowing along the heading, so it can only overstate the sideways part.
    const float accel = glm::length(v - lastV) / 0.02f;
    lastV = v;
    // Turns the heading into a unit vector in the (x, z) plane: 0 degrees gives (0, 1) and 90
    // gives (1, 0).
    const float h = glm::radians(HeadingDeg(vc->gameObject().rotation()));
    const Vec2 fwd(std::sin(h), std::cos(h));
    // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN;
    // the clamp prevents that.
    const float slip = std::acos(std::clamp(glm::dot(glm::normalize(v), fwd), -1.0f, 1.0f));
    // Skips the first 11 steps, about 0.2 s, so that only the established turn is measured.
    if (i > 10) {
      worstLateral = std::max(worstLateral, accel);
      worstSlip = std::max(worstSlip, glm::degrees(slip));
    }
  }
  EXPECT_LT(worstLateral, vc->maxLateralAccel * 1.2f);
  EXPECT_LT(worstSlip, 15.0f);
  EXPECT_GT(HeadingDeg(vc->gameObject().rotation()), 0.0f) << "steer right turns right";
}

TEST_F(DrivingTest, SteeringIsSharperAtLowSpeed) {
  // Heading change over one second at full lock, slow and fast.
  auto turnAt = [](float throttleSeconds) {
    // Each call builds its own rig, so the slow and the fast run share no state.
    VehicleRig r;
    VehicleController* c = r.Car(Vec3(0.0f));
    c->controls.throttle = 1.0f;
    r.Seconds(throttleSeconds);
    c->controls.throttle = 0.0f;
    c->controls.steer = -1.0f;
    const Vec3 p0 = c->gameObject().position();
    r.Seconds(1.0f);
    const float travelled = glm::length(c->gameObject().position() - p0);
    // A left turn may read as -10 or as 350; the wrapped difference gives 10 in both cases.
    const float turned = std::abs(DeltaAngleDeg(0.0f, HeadingDeg(c->gameObject().rotation())));
    // Dividing by distance matters because the fast car covers far more ground in the same second;
    // degrees alone would not show how tight the turn is.
    return turned / travelled;  // degrees per metre: the tighter, the higher
  };
  EXPECT_GT(turnAt(0.5f), 3.0f * turnAt(8.0f));
}

TEST_F(DrivingTest, WallsStopACar) {
  rig.Box("Wall", Vec3(0, 0, 60), Vec3(40, 2, 1), false);
  vc->controls.throttle = 1.0f;
  // The throttle stays down throughout, so a car that slowly pushed through the wall would be
  // caught as well.
  rig.Seconds(8.0f);
  EXPECT_LT(vc->gameObject().position().z, 60.0f - 2.0f) << "the car stays on its side of the wall";
  EXPECT_LT(vc->speed, 10.0f);
}

TEST_F(DrivingTest, CarsCollideWithEachOther) {
  VehicleController* parked = rig.Car(Vec3(0, 0, 40));
  // Without control the parked car does not drive off, yet its body can still be pushed, so any
  // movement comes from the impact.
  parked->canControl = false;
  vc->controls.throttle = 1.0f;
  rig.Seconds(5.0f);
  const float gap = parked->gameObject().position().z - vc->gameObject().position().z;
  // The bound of 4.0 lets the solver press the bodies 0.4 m into each other.
  EXPECT_GT(gap, 4.0f) << "the cars never overlap (4.4 m long)";
  EXPECT_GT(parked->gameObject().position().z, 40.5f) << "the parked car is shoved";
}

// ---------------------------------------------------------------- boost reserve

struct PickupCase {
  float before, after;
};
class NosPickupArithmetic : public ::testing::TestWithParam<PickupCase> {};

TEST_P(NosPickupArithmetic, AddsTwentyFiveOrAHundredAboveSeventyFiveCappedAtAHundred) {
  // A bare controller with no scene is enough, because NosPickup needs nothing but the reserve.
  VehicleController vc;
  vc.nitroReserve = GetParam().before;
  vc.NosPickup();
  EXPECT_FLOAT_EQ(vc.nitroReserve, GetParam().after);
}

// 75 is the last value that gets 25. Above it the cap hides the amount added: 75.5 reaches 100
// whether 25 or 100 is added.
INSTANTIATE_TEST_SUITE_P(Reserves, NosPickupArithmetic,
                         ::testing::Values(PickupCase{0, 25}, PickupCase{50, 75}, PickupCase{75, 100},
                                           PickupCase{80, 100} /* 180 capped */, PickupCase{100, 100},
                                           PickupCase{75.5f, 100}, PickupCase{60, 85}));

TEST(NosPickupSequence, FiftyThenSeventyFiveThenAHundred) {
  VehicleController vc;
  vc.nitroReserve = 50;
  vc.NosPickup();
  EXPECT_FLOAT_EQ(vc.nitroReserve, 75);
  vc.NosPickup();  // exactly 75 is not above 75: +25
  EXPECT_FLOAT_EQ(vc.nitroReserve, 100);
}

struct ActivationTest : DrivingTest {
  // The base fixture is constructed first, so rig and its scene already exist when this
  // initializer runs.
  NosButton* button = rig.scene->CreateObject("Boost Button")->AddComponent<NosButton>();
  void SetUp() override {
    vc->nosButton = button;
    vc->controls.throttle = 1.0f;
  }
};

TEST_F(ActivationTest, TheFlagHoldsTheButtonUntilTheReserveIsFiveOrLess) {
  vc->nitroReserve = 50;
  vc->nosActivate = true;
  rig.Steps(1);
  EXPECT_TRUE(button->pressed);
  EXPECT_TRUE(vc->boosting);
  // Someone lets go of the button: the next step presses it again.
  button->pressed = false;
  rig.Steps(1);
  EXPECT_TRUE(button->pressed);
  // Starts at 2 because two steps have already drained the reserve; the time check below counts
  // them.
  int steps = 2;
  while (vc->nosActivate && steps < 500) {
    EXPECT_TRUE(button->pressed) << "step " << steps;
    rig.Steps(1);
    ++steps;
  }
  EXPECT_FALSE(vc->nosActivate);
  EXPECT_FALSE(button->pressed);
  EXPECT_LE(vc->nitroReserve, 5.0f);
  // One step drains 25 * 0.02 = 0.5, so the first value at or below 5 lies just above 4.5 at the
  // lowest.
  EXPECT_GT(vc->nitroReserve, 4.0f) << "stops at the first step at or below 5";
  EXPECT_NEAR(steps * 0.02f, 45.0f / 25.0f, 0.1f) << "45 points at 25 per second";
  const float left = vc->nitroReserve;
  rig.Seconds(1.0f);
  EXPECT_FLOAT_EQ(vc->nitroReserve, left) << "released: no more boost";
}

TEST_F(ActivationTest, AReserveOfFiveOrLessClearsTheFlagAtOnce) {
  vc->nitroReserve = 5;
  vc->nosActivate = true;
  button->pressed = true;
  rig.Steps(1);
  EXPECT_FALSE(vc->nosActivate);
  EXPECT_FALSE(button->pressed);
  // The limit includes 5 itself and is tested before draining, so not even one step's worth is
  // used.
  EXPECT_FLOAT_EQ(vc->nitroReserve, 5.0f);
}

TEST_F(ActivationTest, WithoutAButtonTheFlagStillBoosts) {
  vc->nosButton = nullptr;
  vc->nitroReserve = 30;
  vc->nosActivate = true;
  rig.Steps(1);
  EXPECT_TRUE(vc->boosting);
  // Going from 30 to 5 takes one second at 25 per second, so two seconds leave ample room.
  rig.Seconds(2.0f);
  EXPECT_FALSE(vc->nosActivate);
  EXPECT_LE(vc->nitroReserve, 5.0f);
}

TEST_F(ActivationTest, NoBoostWithoutControl) {
  vc->canControl = false;
  vc->nitroReserve = 50;
  vc->controls.boost = true;
  rig.Seconds(1.0f);
  EXPECT_FALSE(vc->boosting);
  // Refusing the boost must also leave the reserve whole; a drain without a boost would waste it.
  EXPECT_FLOAT_EQ(vc->nitroReserve, 50.0f);
}

}  // namespace
