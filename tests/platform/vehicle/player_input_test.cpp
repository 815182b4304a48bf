/*
 * Checks how raw input becomes car controls, and how the chase camera behaves behind a moving car.
 * The direct tests write the static state of Input, TouchDriveControls and MobileControlScheme and
 * then call the driver's Read. The rig tests attach the component to a simulated car and let fixed
 * steps carry the same state into the car's controls. Since the state is static, the fixture
 * clears it around its tests.
 */
#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/vehicle/player_input.h"
#include "vehicle_rig.h"

using namespace zv;
using zv::test::VehicleRig;

namespace {

struct DriveInputTest : ::testing::Test {
  void SetUp() override {
    Input::Reset();
    TouchDriveControls::Reset();
    MobileControlScheme::Set(0);
  }
  // Clearing again here keeps a held pedal or a changed scheme from reaching suites that do not
  // use this fixture, such as the camera test.
  void TearDown() override { SetUp(); }
  PlayerInputDriver driver;
};

struct SchemeCase {
  int scheme;
  float expectedSteer;
};
class SteeringBySchemeTest : public DriveInputTest, public ::testing::WithParamInterface<SchemeCase> {};

// The same on-screen state (wheel at half lock to the right, the left button held, tilt 0.2) steers by
// whatever the chosen scheme reads.
TEST_P(SteeringBySchemeTest, TheSchemePicksTheOnScreenSteering) {
  auto& t = TouchDriveControls::State();
  t.wheelAngle = 60;
  t.wheelMaxAngle = 120;
  t.left = true;
  Input::State().tilt = 0.2f;
  Input::State().tiltSensor = true;
  MobileControlScheme::Set(GetParam().scheme);
  EXPECT_FLOAT_EQ(driver.Read().steer, GetParam().expectedSteer);
}

// Scheme 0 reads the wheel, 60 / 120 = 0.5; scheme 1 reads the held left button, -1; scheme 2
// turns the tilt of 0.2 into 0.3.
INSTANTIATE_TEST_SUITE_P(Schemes, SteeringBySchemeTest,
                         ::testing::Values(SchemeCase{0, 0.5f}, SchemeCase{1, -1.0f}, SchemeCase{2, 0.3f}));

TEST_F(DriveInputTest, AnUnknownSchemeChangesNothing) {
  // Starts from 2 rather than the default 0, so that falling back to 0 on a bad index would be
  // noticed.
  MobileControlScheme::Set(2);
  MobileControlScheme::Set(3);
  MobileControlScheme::Set(-1);
  EXPECT_EQ(MobileControlScheme::Current(), MobileControlScheme::Tilt);
}

TEST_F(DriveInputTest, AxesKeysAndPedalsWorkWithEveryScheme) {
  for (int scheme = 0; scheme < 3; ++scheme) {
    MobileControlScheme::Set(scheme);
    Input::Reset();
    TouchDriveControls::Reset();
    Input::State().axes["Horizontal"] = -0.4f;
    Input::State().axes["Vertical"] = 0.7f;
    CarControls c = driver.Read();
    EXPECT_FLOAT_EQ(c.steer, -0.4f) << scheme;
    EXPECT_FLOAT_EQ(c.throttle, 0.7f);
    EXPECT_FLOAT_EQ(c.brake, 0.0f);
    // A negative vertical axis becomes brake instead of negative throttle: -1 gives throttle 0 and
    // brake 1.
    Input::State().axes["Vertical"] = -1.0f;
    Input::State().keys["LeftShift"] = true;
    Input::State().keys["Space"] = true;
    c = driver.Read();
    EXPECT_FLOAT_EQ(c.throttle, 0.0f);
    EXPECT_FLOAT_EQ(c.brake, 1.0f);
    EXPECT_TRUE(c.boost);
    EXPECT_TRUE(c.handbrake);
    // Drops the axes and keys, so the throttle and boost checked next can come only from the touch
    // state.
    Input::Reset();
    TouchDriveControls::State().gas = true;
    TouchDriveControls::State().boost = true;
    TouchDriveControls::State().wheelAngle = 500;  // beyond full lock: limited
    c = driver.Read();
    EXPECT_FLOAT_EQ(c.throttle, 1.0f);
    EXPECT_TRUE(c.boost);
    EXPECT_LE(c.steer, 1.0f);
  }
}

TEST_F(DriveInputTest, ThePlayersInputDrivesTheCar) {
  VehicleRig rig;
  VehicleController* vc = rig.Car(Vec3(0.0f));
  vc->gameObject().AddComponent<PlayerInputDriver>();
  TouchDriveControls::State().gas = true;
  rig.Seconds(2.0f);
  EXPECT_FLOAT_EQ(vc->controls.throttle, 1.0f);
  EXPECT_GT(vc->speed, 40.0f);
}

TEST(VehicleCameraTest, FollowsFromBehindAndLooksAtTheCar) {
  VehicleRig rig;
  VehicleController* vc = rig.Car(Vec3(0.0f), 90.0f);
  SceneObject* camObj = rig.scene->CreateObject("Driving Camera");
  auto* cam = camObj->AddComponent<VehicleCamera>();
  EXPECT_EQ(VehicleCamera::instance, cam);
  // No target set: it finds the car tagged "Player".
  vc->controls.throttle = 1.0f;
  rig.Seconds(3.0f);
  vc->controls.throttle = 0.0f;
  vc->canControl = false;
  rig.Seconds(4.0f);  // stopped: the camera settles behind the car
  const Vec3 car = vc->gameObject().position();
  const Vec3 c = camObj->position();
  EXPECT_NEAR(c.x, car.x - cam->distance, 0.1f) << "behind a car heading along +x";
  EXPECT_NEAR(c.z, car.z, 0.1f);
  EXPECT_NEAR(c.y, car.y + cam->height, 0.1f);
  const Vec3 toCar = glm::normalize(car + Vec3(0, cam->lookHeight, 0) - c);
  // A dot product above 0.999 means the view is less than about 2.6 degrees off the aim point.
  EXPECT_GT(glm::dot(camObj->forward(), toCar), 0.999f);
  EXPECT_EQ(cam->target.get(), &vc->gameObject());
  rig.engine.Destroy(camObj);
  // Destroy is deferred, so a step has to run before the static instance is expected to be null.
  rig.Steps(1);
  EXPECT_EQ(VehicleCamera::instance, nullptr);
}

}  // namespace
