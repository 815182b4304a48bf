// The vehicle package: car controller, AI driver and its waypoint path, driving camera and the global
// choice of on-screen driving controls. Units: metres, seconds, km/h for reported speeds, N·m for torques.
//
// This header is the contract the game relies on; the physics behind it lives in this folder
// (physics.h: the world, colliders and the car body; track.h: surface heights and track data;
// tuning.h: the numbers of the driving model and of the AI driver; player_input.h: the player's input
// mapping).
//
// A car is a root object carrying, at least:
//   CarBody            its rigid body (size, mass); triggers it enters are reported for this object;
//   VehicleController  the driving physics and the boost; the game sets the tuning and canControl;
//   AiDriver           on AI cars (and, disabled unless the autopilot is on, on the player's car);
//   PlayerInputDriver  on the player's car, for real input.
// AssembleCar() below adds them. The scene needs one PhysicsWorld (and a TrackSurface for heights).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/scene.h"
#include "platform/vehicle/physics.h"
#include "platform/vehicle/track.h"
#include "platform/vehicle/tuning.h"

namespace zv {

class SceneObject;

// What a driver asks of a car this step, whoever the driver is (player input, AI, autopilot, nobody).
struct CarControls {
  float throttle = 0;  // 0..1
  float brake = 0;     // 0..1 (also reverse when the car is slow)
  float steer = 0;     // -1 (left) .. 1 (right)
  bool handbrake = false;
  bool boost = false;
};

// The on-screen boost control that the controller presses and releases while a boost runs.
class NosButton : public Component {
  ZV_COMPONENT(NosButton)
 public:
  bool pressed = false;
};

// Arcade driving on a CarBody. Each physics step, for a car whose controller is enabled and has
// canControl, the controls turn into forces, in four steps (the numbers are the DriveDef's, tuning.h):
//   - gearbox: an automatic gearbox of `gears` ratios sets the rpm from the speed;
//   - longitudinal: drive force = maxEngineTorque x torque curve(rpm) x driveRatio / wheelRadius; the
//     curve peaks at maxEngineTorqueAtRpm; the drive fades out towards the top speed, `maxspeed`,
//     which full throttle approaches and never exceeds without boost (a car above it, after a boost or
//     a shove, slows back down to it); brake force = brakeTorque x brakeGain / wheelRadius (all four
//     wheels); braking at a standstill (< standstill m/s) reverses, up to reverseSpeed;
//   - grip: the sideways velocity is removed by `grip` per step, up to maxLateralAccel (then the car
//     slides); the handbrake lowers the grip;
//   - yaw: the yaw rate of a bicycle model whose steering angle shrinks with speed (steerAngleLow at
//     rest to steerAngleHigh at maxspeed), limited by the grip.
// linearDrag is the body's linear damping (the race sets 5 to stop cars). A car without control
// (canControl false, or this component disabled) holds still with its brakes.
//
// Boost: while controls.boost is set, or the nosButton is pressed, and nitroReserve > 0, the car gets
// boostThrust extra drive and a top speed of maxspeed x boostSpeedFactor; the reserve drains by
// nitroDrainPerSecond. The boost step (FixedUpdate) also runs the activation flag: while nosActivate is
// set and nitroReserve > 5 it keeps the nosButton pressed (a boost as if held); once the reserve is 5 or
// less it clears nosActivate and releases the button.
//
// The tuning of the driving model is a DriveDef base, so that its fields read as the controller's own
// (vc.grip); drive() is the whole set, as the car data gives it.
class VehicleController : public Component, public DriveDef {
  ZV_COMPONENT(VehicleController)
 public:
  // --- what the game sets and reads ---
  bool canControl = false;      // driving-control flag: handed over when the countdown ends
  float speed = 0;              // reported speed, km/h, written each step while enabled (settable)
  float maxspeed = 220;         // top speed, km/h (without boost)
  float maxEngineTorque = 600;  // N·m
  float maxEngineTorqueAtRpm = 4500;
  float brakeTorque = 3000;     // N·m
  float nitroReserve = 0;       // boost reserve 0..100
  bool nosActivate = false;     // boost-activation flag (see FixedUpdate)
  Ref<NosButton> nosButton;     // pressed while a boost runs
  float linearDrag = 0.05f;     // the body's linear drag
  float cameraDistance = 6;     // the driving camera's follow distance for this car

  // Adds 25 to the boost reserve, or 100 when the reserve is above 75 before the pickup; the reserve
  // is then capped at 100 (so 80 -> 180 -> 100).
  void NosPickup();
  // The driving camera's current distance becomes this car's.
  void TakeCameraDistance(float d) { cameraDistance = d; }

  // --- driver input ---
  CarControls controls;  // written by whoever drives this car, read each physics step

  // --- tuning of the driving model (defaults suit a 1200 kg car) ---
  DriveDef& drive() { return *this; }
  const DriveDef& drive() const { return *this; }

  // Internal state for tests, HUD and tools.
  float engineRpm = 0;
  int gear = 1;
  bool boosting = false;
  float forwardSpeed = 0;  // m/s along the car's heading, signed

  void FixedUpdate() override;  // the boost step
  // Applies this step's forces to the car's body; run by the PhysicsWorld for every car body. A
  // controller that is disabled, or has no control, brakes the car to a stop.
  void Drive(CarBody& car, float dt);
  // Shared by the AI: top speed in m/s (without boost) and a safe braking deceleration in m/s^2.
  float TopSpeedMs() const { return maxspeed / 3.6f; }
  float BrakeDecel(float mass) const;
  // Relative engine torque at an rpm (1 at maxEngineTorqueAtRpm).
  float TorqueCurve(float rpm) const;

 private:
  // What Drive's steps share: the body's state at the start of the step and this step's controls.
  struct DriveStep;
  void Gearbox(DriveStep& s);
  float Longitudinal(const DriveStep& s, float dt) const;  // the change of the forward speed, m/s
  float Grip(const DriveStep& s, float dt) const;          // the change of the sideways speed, m/s
  void Yaw(const DriveStep& s) const;                      // turns the body towards the steered yaw rate

  bool nosHeld_ = false;  // the activation flag holds the boost
  // Each gear's top speed (index k-1 for gear k) for the top speed and gear tuning it was worked out
  // with: worked out again only when one of those changes.
  struct GearTops {
    float top = -1, share = 0, spread = 0;
    int gears = 0;
    std::vector<float> speed;
  } gearTops_;
};

// The AI drivers' line: the positions of its object's children, in order.
class WaypointPath : public Component {
  ZV_COMPONENT(WaypointPath)
 public:
  bool closedLoop = false;
  float width = 12.0f;  // road width around the line, m (the AI keeps its lanes inside it)
  std::vector<Vec3> Points() const;  // world positions of the active children, in child order

  // The line as the AI reads it, computed once from Points() (call Rebuild() after moving points).
  // Segment i runs from p[i] to p[(i + 1) % n]; its figures are kept side by side in seg[i], so that
  // a lookup reads one record and computes no root or square of its own.
  struct Segment {
    Vec3 a{0.0f};          // its start, p[i]
    float len = 0;         // its length along the line: s[i + 1] - s[i] (to `length` for the closing one)
    Vec3 d{0.0f};          // its end less its start
    Vec2 dir{0.0f, 1.0f};  // unit direction (x,z); (0,1) for a segment of no length
  };
  struct Line {
    std::vector<Vec3> p;         // points
    std::vector<float> s;        // distance along the line at each point
    std::vector<float> radius;   // radius of curvature at each point (large on straights)
    std::vector<Segment> seg;    // one per point (the last is the closing segment of a loop)
    float length = 0;
    bool ordered = false;        // every s a number and none smaller than the one before
    // An ordered line of some length is cut into equal spans, each naming the segment its start falls
    // on: a lookup starts there and steps a segment or two, wherever on the line it asks.
    std::vector<std::uint32_t> spanSegment;
    float spansPerMetre = 0;
  };
  const Line& line() const;
  void Rebuild() const;
  // Where distance `s` falls on a line of at least two points: segment i to j (the closing segment of a
  // loop runs from the last point to the first) and the fraction t along it; `s` is wrapped on a loop
  // and clamped otherwise, and pastEnd says it reached the end of an open line.
  struct Spot {
    std::size_t i = 0, j = 1;
    float t = 0;
    bool pastEnd = false;
  };
  Spot Locate(float s) const;
  // The same answer, searched outwards from segment `near` (cheaper when `s` falls on or close to it,
  // as this step's places do next to last step's).
  Spot LocateNear(float s, std::size_t near) const;
  // Position and unit direction (x,z) at distance `s` along the line (clamped, or wrapped on a loop).
  Vec3 PointAt(float s, Vec2* dir = nullptr) const;
  // The same, searched from segment `near` (LocateNear); `spot`, when given, receives where s fell.
  Vec3 PointAtNear(float s, std::size_t near, Vec2* dir, Spot* spot = nullptr) const;
  // PointAt for `count` distances at once: at[k] and dir[k] for s[k].
  void PointsAt(const float* s, std::size_t count, Vec3* at, Vec2* dir) const;
  // Nearest distance along the line to (x,z), searching segments whose start lies in [sFrom, sTo].
  float Project(Vec2 xz, float sFrom, float sTo, float* distance = nullptr) const;
  // The same answer, with the window's first segment searched outwards from segment `near`.
  float ProjectNear(Vec2 xz, float sFrom, float sTo, std::size_t near, float* distance = nullptr) const;

 private:
  struct Cache {
    bool built = false;
    Line line;
    Cache() = default;
    Cache(const Cache&) {}
    Cache& operator=(const Cache&) { return *this; }
  };
  mutable Cache cache_;
};

// Drives its car along a waypoint path by writing the car's controls each physics step.
// On the player's car it is the autopilot (enabled only when the race asks for it).
// A step, in order (the numbers are the AiTuning's, tuning.h):
//   - locate on the path: how far along it the car is, and how far across;
//   - target speed: from the curvature ahead (cornering at the driver's share of the tyres' grip) and
//     the distance it needs to brake, and its share of the top speed; at the end of an open path it
//     pulls up and stops;
//   - plan the lane: each car keeps the lane of its grid slot at first and drifts to its own lane
//     later; a car close ahead in its lane makes it move over to the freer side (planning again when
//     another car takes that lane), or follow; an aggressive driver covers the line of a faster car
//     close behind; it never drifts towards a car alongside;
//   - steer: pure pursuit of a point ahead on the path (further ahead at speed), shifted by the lane;
//   - throttle: towards the target speed (flat out where the line allows its top speed), and boost on
//     a long clear straight, as readily as boostUse says;
//   - precision: below 1, the controls follow their aim with a lag and the line wanders across the
//     road (a weaker player, for the autopilot's skill);
//   - recover: under stuckKmh for stuckSeconds while it should move, it backs out for backOutSeconds
//     with the opposite steering; without progress for resetSeconds it is put back onto the path,
//     facing along it.
// It acts only while its car's controller has control; random choices (lane, pace) come from the
// engine's shared generator when it starts. The cars it looks at come from one view of the physics
// world's cars per step, shared by every driver (their places and velocities, filed by place as
// CarGrid files them): a car its driver puts back onto the path is seen at its new place by the
// drivers after it, and so is a car reported with CarMoved; a car moved otherwise from the next
// step on. Where two cars would do as well
// (equally near ahead), the older one counts, so their order makes no difference.
class AiDriver : public Component {
  ZV_COMPONENT(AiDriver)
 public:
  Ref<WaypointPath> waypointPath;
  float skill = 1.0f;       // 0.5 .. 1: the driver's own share of the pace (its talent)
  float pace = 1.0f;        // share of what the car can do that the race asks for (its difficulty)
  float precision = 1.0f;   // 0 .. 1: 1 drives exactly; lower reacts later and wanders off the line
  float aggression = 0.5f;  // 0..1: how readily it boosts and overtakes
  float boostUse = 1.0f;    // 0..1: how readily it spends its boost reserve (0: never)
  bool useBoost = true;

  // Drives as a player of skill S would (0 < S <= 1): at 1 as well as the car allows, lower slower
  // (1 - playerShareLoss x (1 - S) of the limit), later to react and less on the line. For the autopilot.
  void DriveLikeAPlayer(float s);
  AiTuning tuning;          // the numbers of its steps (the car data may set them)

  void Start() override;
  void FixedUpdate() override;

  // Game code that moves a car of `world` within a step, other than by this driver's own reset (a
  // replay's reset, say), calls this so that the drivers after it in the step see the car at its new
  // place, as they see a car that its driver put back onto the path.
  static void CarMoved(const PhysicsWorld& world);

  // State for tests and tools.
  float progress = 0;  // distance along the path
  float lane = 0;      // current lateral offset from the path, m (+ right)
  int recoveries = 0;  // back-outs started
  int resets = 0;      // put back onto the path
  bool atEnd = false;  // reached the end of an open path
  float targetSpeed = 0;  // m/s

 private:
  struct State {
    bool init = false;
    bool started = false;
    float preferredLane = 0;
    float gridLane = 0;
    float gridBlend = 0;
    float pace = 1;  // this race's form: a share of the driver's pace, drawn at the start
    float lookFactor = 1;
    float profileShare = -1;                             // the share the profile was built for
    CarControls lagged;                                  // the controls as a less precise driver applies them
    float wander = 0, wanderTarget = 0, wanderLeft = 0;  // m across: the line's error
    float stuckTime = 0, recoverLeft = 0, noProgressTime = 0, progressMark = 0;
    float lastSteer = 0;
    float avoid = 0, avoidLane = 0;
    float profileTop = -1, profileMass = -1;
    std::vector<float> profile;  // target speed at each path point, m/s
    struct Near {
      float ds, lat, v;
      int order;  // the car's place in the world's creation order (ties go to the older car)
    };
    std::size_t segment = 0;  // the path segment the car was on last step (where the search starts)
    Ref<VehicleController> vc;  // this car's parts, looked up once
    Ref<CarBody> body;
    // The same parts as plain pointers, while no component has been destroyed since
    // (Component::Removals): read every step without reaching for their life tokens.
    VehicleController* vcRaw = nullptr;
    CarBody* bodyRaw = nullptr;
    std::uint64_t partsStamp = 0;
    State() = default;
    State(const State&) {}
    State& operator=(const State&) { return *this; }
  };
  // This step's view of the car, shared by the steps below.
  struct Step;
  bool Prepare(Step& s);        // parts, path, control; false: nothing to drive this step
  void LocateOnPath(Step& s);
  void TargetSpeed(Step& s);
  void LookAtTraffic(Step& s);
  void PlanLane(Step& s);
  float Steer(const Step& s) const;
  CarControls Throttle(const Step& s, float steer) const;
  void Recover(const Step& s, CarControls& c, float steer);

  void Init(VehicleController& vc, CarBody* body);
  void BuildProfile(VehicleController& vc, float mass);
  float ProfileAt(float s) const;
  float ProfileAt(const WaypointPath::Spot& spot) const;
  float MinProfile(float s0, float s1) const;
  float LaneMax(const WaypointPath& path) const;  // the outermost lane, m either side of the line
  float Share() const;  // skill x pace x form, clamped: the share of the car's limit it drives at
  void Imprecise(const Step& s, CarControls& c);  // reaction lag and the line's wander
  void ResetOntoPath(VehicleController& vc);
  State st_;
};

// The driving camera: follows its target (without one, the car tagged "Player") from behind, `distance`
// back along the car's heading and `height` above it, closing on that place at `smoothing` per second,
// and looks at the car.
class VehicleCamera : public Component {
  ZV_COMPONENT(VehicleCamera)
 public:
  static inline VehicleCamera* instance = nullptr;
  // The tag of the car it follows when given no target (the game's core/tags.h names the same tag).
  static constexpr std::string_view kDefaultTargetTag = "Player";
  Ref<SceneObject> target;
  float distance = 6.0f;
  float height = 2.2f;
  float smoothing = 6.0f;  // 1/s: how fast the camera closes on its place behind the car
  float lookHeight = 1.0f; // looks at this height above the car
  float lookAhead = 0.0f;  // ... and this far ahead of it, along its heading
  // Added to the camera's place and aim after the smoothing, this frame only (a jolt, a shake): the
  // next frame closes on its place from where the smoothing alone had put it.
  Vec3 shake{0.0f};
  void Awake() override;
  void OnDestroy() override;
  void OnEnable() override;
  void LateUpdate() override;

 private:
  bool snapped_ = false;
  Vec3 shaken_{0.0f};  // the shake this frame added
};

// Global choice of the on-screen driving controls. Set keeps the choice in the vehicle package's own
// settings (vehicle_settings.h), so the next run starts with it; it is no part of the saved progress.
struct MobileControlScheme {
  enum Scheme { SteeringWheel = 0, TouchButtons = 1, Tilt = 2 };
  static Scheme& Current();
  // 0 wheel, 1 buttons, 2 tilt, kept for the next run; any other value changes nothing.
  static void Set(int x);
};

// What AssembleCar adds and returns.
struct CarParts {
  CarBody* body = nullptr;
  VehicleController* controller = nullptr;
  AiDriver* ai = nullptr;
};
// Makes `root` a car: CarBody, VehicleController and AiDriver (enabled for AI cars; on the player's car
// it is the autopilot and starts disabled). The player's car also gets a PlayerInputDriver.
CarParts AssembleCar(SceneObject& root, bool aiCar);

}  // namespace zv
