#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/vehicle/player_input.h"
#include "platform/vehicle/vehicle.h"

namespace zv {

namespace {
constexpr float kRollingDecel = 0.4f;        // m/s^2, always, while rolling
constexpr float kEngineBrakeDecel = 1.2f;    // m/s^2 with neither throttle nor brake
constexpr float kOverspeedDecel = 6.0f;      // m/s^2 back down to the top speed after a boost or a shove
constexpr float kFadeBand = 0.025f;          // the drive fades over the last 2.5 % below the top speed
constexpr float kStandstill = 0.5f;          // m/s: below this, the brake pedal reverses
constexpr float kYawResponse = 0.35f;        // share of the yaw-rate error corrected per step
constexpr float kHandbrakeGrip = 0.35f;

float Sign(float v) { return v < 0 ? -1.0f : 1.0f; }
}  // namespace

void VehicleController::NosPickup() {
  nitroReserve += nitroReserve > 75.0f ? 100.0f : 25.0f;
  nitroReserve = std::min(nitroReserve, 100.0f);
}

float VehicleController::BrakeDecel(float mass) const {
  return brakeTorque * brakeGain / std::max(0.05f, wheelRadius) / std::max(1.0f, mass);
}

float VehicleController::TorqueCurve(float rpm) const {
  const float peak = std::clamp(maxEngineTorqueAtRpm, idleRpm + 100.0f, std::max(idleRpm + 100.0f, redlineRpm));
  const float x = (rpm - peak) / peak;
  return std::clamp(1.0f - 0.5f * x * x, 0.55f, 1.0f);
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

void VehicleController::Drive(CarBody& car, float dt) {
  b2Body* b = car.body();
  if (!b) return;
  b->SetLinearDamping(std::max(0.0f, linearDrag));
  const float m = b->GetMass();
  const float inertia = b->GetInertia();
  const float angle = b->GetAngle();
  const b2Vec2 fwd(-std::sin(angle), std::cos(angle));
  const b2Vec2 right(std::cos(angle), std::sin(angle));
  const b2Vec2 v = b->GetLinearVelocity();
  const float vF = b2Dot(v, fwd);
  const float vR = b2Dot(v, right);
  forwardSpeed = vF;

  const bool controlled = canControl && isActiveAndEnabled();
  CarControls c;
  if (controlled) {
    c = controls;
    c.throttle = std::clamp(c.throttle, 0.0f, 1.0f);
    c.brake = std::clamp(c.brake, 0.0f, 1.0f);
    c.steer = std::clamp(c.steer, -1.0f, 1.0f);
  } else {
    boosting = false;
  }

  const float top = std::max(1.0f, TopSpeedMs());
  const bool boostOn = controlled && boosting;
  const float limit = top * (boostOn ? boostSpeedFactor : 1.0f);

  // Gearbox and rpm: the lowest gear that is not near its top.
  const int g = std::max(1, gears);
  auto gearTop = [&](int k) { return top * 1.02f * std::pow(static_cast<float>(k) / static_cast<float>(g), 0.7f); };
  const float vAbs = std::abs(vF);
  gear = 1;
  while (gear < g && vAbs > 0.92f * gearTop(gear)) ++gear;
  engineRpm = std::max(idleRpm, redlineRpm * vAbs / gearTop(gear));

  const float fPeak = maxEngineTorque * driveRatio / std::max(0.05f, wheelRadius);
  const float fEngine = fPeak * TorqueCurve(engineRpm);
  const float brakeAccel = BrakeDecel(m);

  // Change of the forward speed this step, before Box2D integrates and damps.
  float dv = 0.0f;
  auto slowBy = [&](float decelTimesDt) {  // towards 0, never through it
    const float cur = vF + dv;
    dv -= Sign(cur) * std::min(std::abs(cur), decelTimesDt);
  };
  if (!controlled) {
    slowBy(brakeAccel * dt);  // holds still with the brakes
  } else {
    float drive = c.throttle * fEngine + (boostOn ? boostThrust * fPeak : 0.0f);
    if (drive > 0.0f) {
      if (vF < -kStandstill) {
        slowBy(brakeAccel * dt);  // rolling backwards: brake first
      } else {
        const float fade = std::clamp((limit - vF) / (kFadeBand * limit), 0.0f, 1.0f);
        dv += std::min(drive * fade / m * dt, std::max(0.0f, limit - vF));
      }
    }
    if (c.brake > 0.0f) {
      if (vF > kStandstill) {
        slowBy(c.brake * brakeAccel * dt);
      } else if (c.throttle < 0.05f) {
        const float rev = reverseSpeed / 3.6f;
        const float fade = std::clamp((rev + vF) / (kFadeBand * 4.0f * rev), 0.0f, 1.0f);
        dv -= std::min(c.brake * 0.6f * fEngine * fade / m * dt, std::max(0.0f, rev + vF));
      }
    }
    if (c.throttle <= 0.0f && c.brake <= 0.0f && !boostOn) slowBy(kEngineBrakeDecel * dt);
    if (c.handbrake) slowBy(0.5f * brakeAccel * dt);
    // Above the top speed of the moment (a boost ended, a shove): back down to it.
    if (vF + dv > limit) dv -= std::min(vF + dv - limit, kOverspeedDecel * dt);
    const float revLimit = reverseSpeed / 3.6f;
    if (vF + dv < -revLimit) dv += std::min(-revLimit - (vF + dv), kOverspeedDecel * dt);
  }
  slowBy(kRollingDecel * dt);

  // Grip: remove part of the sideways velocity, as far as the tyres hold.
  const float gripNow = (controlled && c.handbrake) ? kHandbrakeGrip : grip;
  float latDv = -vR * gripNow;
  const float latCap = maxLateralAccel * dt * ((controlled && c.handbrake) ? 0.5f : 1.0f);
  latDv = std::clamp(latDv, -latCap, latCap);

  b->ApplyLinearImpulseToCenter(m * (dv * fwd + latDv * right), true);

  // Yaw: the rate of a bicycle model with a speed-dependent steering angle, within the grip.
  const float t = std::clamp(vAbs / top, 0.0f, 1.0f);
  const float steerDeg = c.steer * (steerAngleLow + (steerAngleHigh - steerAngleLow) * t);
  float omegaTarget = -vF * std::tan(glm::radians(steerDeg)) / std::max(0.5f, wheelbase);
  const float omegaCap = 1.05f * maxLateralAccel / std::max(vAbs, 1.0f);
  omegaTarget = std::clamp(omegaTarget, -omegaCap, omegaCap);
  if (controlled && c.handbrake) omegaTarget *= 1.3f;
  const float omega = b->GetAngularVelocity();
  b->ApplyAngularImpulse(inertia * (omegaTarget - omega) * kYawResponse, true);

  if (isActiveAndEnabled()) speed = v.Length() * 3.6f;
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
