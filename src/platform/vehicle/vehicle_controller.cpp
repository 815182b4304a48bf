#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/vehicle/player_input.h"
#include "platform/vehicle/vehicle.h"

namespace zv {

namespace {
// Guards of the model's divisions, whatever the tuning says.
constexpr float kMinWheelRadius = 0.05f;  // m
constexpr float kMinMass = 1.0f;          // kg
constexpr float kMinTopSpeed = 1.0f;      // m/s
constexpr float kMinWheelbase = 0.5f;     // m
constexpr float kMinYawSpeed = 1.0f;      // m/s: the yaw cap's speed, at least this
constexpr float kPeakAboveIdle = 100.0f;  // rpm: the torque peak lies at least this far above idle

float Sign(float v) { return v < 0 ? -1.0f : 1.0f; }
}  // namespace

void VehicleController::NosPickup() {
  nitroReserve += nitroReserve > 75.0f ? 100.0f : 25.0f;
  nitroReserve = std::min(nitroReserve, 100.0f);
}

float VehicleController::BrakeDecel(float mass) const {
  return brakeTorque * brakeGain / std::max(kMinWheelRadius, wheelRadius) / std::max(kMinMass, mass);
}

float VehicleController::TorqueCurve(float rpm) const {
  const float peak = std::clamp(maxEngineTorqueAtRpm, idleRpm + kPeakAboveIdle,
                                std::max(idleRpm + kPeakAboveIdle, redlineRpm));
  const float x = (rpm - peak) / peak;
  return std::clamp(1.0f - torqueFalloff * x * x, torqueFloor, 1.0f);
}

void VehicleController::FixedUpdate() {
  const float dt = Engine::Current().fixedDeltaTime();
  // The activation flag holds the boost until the reserve is (nearly) spent.
  if (nosActivate) {
    if (nitroReserve > 5.0f) {
      nosHeld_ = true;
      if (NosButton* b = nosButton.get()) b->pressed = true;
    } else {
      nosActivate = false;
      nosHeld_ = false;
      if (NosButton* b = nosButton.get()) b->pressed = false;
    }
  } else if (nosHeld_) {
    nosHeld_ = false;
    if (NosButton* b = nosButton.get()) b->pressed = false;
  }
  const NosButton* button = nosButton.get();
  const bool wanted = canControl && (controls.boost || nosHeld_ || (button && button->pressed));
  boosting = wanted && nitroReserve > 0.0f;
  if (boosting) nitroReserve = std::max(0.0f, nitroReserve - nitroDrainPerSecond * dt);
}

struct VehicleController::DriveStep {
  b2Body* b = nullptr;
  float m = 0, inertia = 0;
  b2Vec2 fwd, right;  // the car's heading and its right, in the physics plane
  b2Vec2 v;           // velocity
  float vF = 0, vR = 0, vAbs = 0;  // forward and sideways speed, m/s (signed), and the forward speed's size
  bool controlled = false;  // enabled and with control: the controls count
  CarControls c;            // this step's controls, within their ranges (none without control)
  bool boostOn = false;
  float top = 0;    // top speed, m/s
  float limit = 0;  // top speed of the moment (with boost), m/s
};

void VehicleController::Drive(CarBody& car, float dt) {
  DriveStep s;
  s.b = car.body();
  if (!s.b) return;
  b2Body* b = s.b;
  b->SetLinearDamping(std::max(0.0f, linearDrag));
  s.m = b->GetMass();
  s.inertia = b->GetInertia();
  const float angle = b->GetAngle();
  s.fwd = b2Vec2(-std::sin(angle), std::cos(angle));
  s.right = b2Vec2(std::cos(angle), std::sin(angle));
  s.v = b->GetLinearVelocity();
  s.vF = b2Dot(s.v, s.fwd);
  s.vR = b2Dot(s.v, s.right);
  forwardSpeed = s.vF;

  s.controlled = canControl && isActiveAndEnabled();
  if (s.controlled) {
    s.c = controls;
    s.c.throttle = std::clamp(s.c.throttle, 0.0f, 1.0f);
    s.c.brake = std::clamp(s.c.brake, 0.0f, 1.0f);
    s.c.steer = std::clamp(s.c.steer, -1.0f, 1.0f);
  } else {
    boosting = false;
  }
  s.top = std::max(kMinTopSpeed, TopSpeedMs());
  s.boostOn = s.controlled && boosting;
  s.limit = s.top * (s.boostOn ? boostSpeedFactor : 1.0f);
  s.vAbs = std::abs(s.vF);

  Gearbox(s);
  const float dv = Longitudinal(s, dt);
  const float latDv = Grip(s, dt);
  b->ApplyLinearImpulseToCenter(s.m * (dv * s.fwd + latDv * s.right), true);
  Yaw(s);

  if (isActiveAndEnabled()) speed = s.v.Length() * 3.6f;
}

// The lowest gear that is not near its top; the rpm from the speed in that gear.
void VehicleController::Gearbox(DriveStep& s) {
  const int g = std::max(1, gears);
  GearTops& t = gearTops_;
  if (t.top != s.top || t.share != topGearShare || t.spread != gearSpread || t.gears != g) {
    t = GearTops{s.top, topGearShare, gearSpread, g, std::vector<float>(static_cast<std::size_t>(g))};
    for (int k = 1; k <= g; ++k)
      t.speed[static_cast<std::size_t>(k - 1)] =
          s.top * topGearShare * std::pow(static_cast<float>(k) / static_cast<float>(g), gearSpread);
  }
  auto gearTop = [&t](int k) { return t.speed[static_cast<std::size_t>(k - 1)]; };
  gear = 1;
  while (gear < g && s.vAbs > upshiftShare * gearTop(gear)) ++gear;
  engineRpm = std::max(idleRpm, redlineRpm * s.vAbs / gearTop(gear));
}

// Drive, brakes, reverse, engine braking, the top speed and rolling resistance: the change of the
// forward speed this step, before Box2D integrates and damps.
float VehicleController::Longitudinal(const DriveStep& s, float dt) const {
  const CarControls& c = s.c;
  const float vF = s.vF, m = s.m, limit = s.limit;
  const float fPeak = maxEngineTorque * driveRatio / std::max(kMinWheelRadius, wheelRadius);
  const float fEngine = fPeak * TorqueCurve(engineRpm);
  const float brakeAccel = BrakeDecel(m);
  float dv = 0.0f;
  auto slowBy = [&](float decelTimesDt) {  // towards 0, never through it
    const float cur = vF + dv;
    dv -= Sign(cur) * std::min(std::abs(cur), decelTimesDt);
  };
  if (!s.controlled) {
    slowBy(brakeAccel * dt);  // holds still with the brakes
  } else {
    float drive = c.throttle * fEngine + (s.boostOn ? boostThrust * fPeak : 0.0f);
    if (drive > 0.0f) {
      if (vF < -standstill) {
        slowBy(brakeAccel * dt);  // rolling backwards: brake first
      } else {
        const float fade = std::clamp((limit - vF) / (fadeBand * limit), 0.0f, 1.0f);
        dv += std::min(drive * fade / m * dt, std::max(0.0f, limit - vF));
      }
    }
    if (c.brake > 0.0f) {
      if (vF > standstill) {
        slowBy(c.brake * brakeAccel * dt);
      } else if (c.throttle < reverseThrottleOff) {
        const float rev = reverseSpeed / 3.6f;
        const float fade = std::clamp((rev + vF) / (fadeBand * reverseFadeBands * rev), 0.0f, 1.0f);
        dv -= std::min(c.brake * reverseDrive * fEngine * fade / m * dt, std::max(0.0f, rev + vF));
      }
    }
    if (c.throttle <= 0.0f && c.brake <= 0.0f && !s.boostOn) slowBy(engineBrakeDecel * dt);
    if (c.handbrake) slowBy(handbrakeBrake * brakeAccel * dt);
    // Above the top speed of the moment (a boost ended, a shove): back down to it.
    if (vF + dv > limit) dv -= std::min(vF + dv - limit, overspeedDecel * dt);
    const float revLimit = reverseSpeed / 3.6f;
    if (vF + dv < -revLimit) dv += std::min(-revLimit - (vF + dv), overspeedDecel * dt);
  }
  slowBy(rollingDecel * dt);
  return dv;
}

// Part of the sideways velocity removed, as far as the tyres hold.
float VehicleController::Grip(const DriveStep& s, float dt) const {
  const bool handbrake = s.controlled && s.c.handbrake;
  const float gripNow = handbrake ? handbrakeGrip : grip;
  const float latDv = -s.vR * gripNow;
  const float latCap = maxLateralAccel * dt * (handbrake ? handbrakeLateral : 1.0f);
  return std::clamp(latDv, -latCap, latCap);
}

// The yaw rate of a bicycle model with a speed-dependent steering angle, within the grip.
void VehicleController::Yaw(const DriveStep& s) const {
  const float t = std::clamp(s.vAbs / s.top, 0.0f, 1.0f);
  const float steerDeg = s.c.steer * (steerAngleLow + (steerAngleHigh - steerAngleLow) * t);
  float omegaTarget = -s.vF * std::tan(glm::radians(steerDeg)) / std::max(kMinWheelbase, wheelbase);
  const float omegaCap = yawGripShare * maxLateralAccel / std::max(s.vAbs, kMinYawSpeed);
  omegaTarget = std::clamp(omegaTarget, -omegaCap, omegaCap);
  if (s.controlled && s.c.handbrake) omegaTarget *= handbrakeYaw;
  const float omega = s.b->GetAngularVelocity();
  s.b->ApplyAngularImpulse(s.inertia * (omegaTarget - omega) * yawResponse, true);
}

CarParts AssembleCar(SceneObject& root, bool aiCar) {
  CarParts parts;
  parts.body = root.AddComponent<CarBody>();
  parts.controller = root.AddComponent<VehicleController>();
  parts.ai = root.AddComponent<AiDriver>();
  if (!aiCar) {
    parts.ai->SetEnabled(false);
    root.AddComponent<PlayerInputDriver>();
  }
  return parts;
}

}  // namespace zv
