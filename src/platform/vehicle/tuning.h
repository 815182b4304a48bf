// The tuning numbers of the driving model (DriveDef) and of the AI driver (AiTuning), with their units.
// Units: metres, seconds, m/s for speeds unless a field says km/h, m/s^2 for decelerations, degrees for
// steering angles, radians where a field says so; a "share" is a plain factor (0.6 = 60 %).
//
// A car's file may override any field (data/cars.json, per car: "drive": {...}, "aiDriver": {...}); the
// defaults below are the shipped cars' values. ForEachDriveField and ForEachAiTuningField list every
// field with its name in the file and the range a file may give it, so that the reader and its
// messages stay in step with these structs.
#pragma once

namespace zv {

// The driving model of VehicleController::Drive (defaults suit a 1200 kg car). See vehicle.h for how
// the controls become forces.
struct DriveDef {
  // --- gearbox ---
  int gears = 6;                  // ratios of the automatic gearbox
  float idleRpm = 900.0f;         // rpm
  float redlineRpm = 7000.0f;     // rpm at the top of each gear
  float topGearShare = 1.02f;     // the top gear's top speed over the car's top speed
  float gearSpread = 0.7f;        // gear k of n tops out at (k/n)^gearSpread of the top gear's speed
  float upshiftShare = 0.92f;     // shifts up past this share of the gear's top speed
  float torqueFalloff = 0.5f;     // the torque curve drops by this x ((rpm - peak) / peak)^2 ...
  float torqueFloor = 0.55f;      // ... to no less than this share of the peak torque

  // --- longitudinal ---
  float driveRatio = 7.0f;        // overall gearing between engine torque and wheel torque
  float wheelRadius = 0.34f;      // m
  float brakeGain = 1.5f;         // brake force per unit of brakeTorque over the wheel radius
  float reverseSpeed = 30.0f;     // km/h
  float reverseDrive = 0.6f;      // reverse drive force, share of the engine's force at full brake
  float reverseThrottleOff = 0.05f;  // the brake reverses only with the throttle below this
  float standstill = 0.5f;        // m/s: below this, the brake pedal reverses
  float fadeBand = 0.025f;        // the drive fades over this share of the top speed below it
  float reverseFadeBands = 4.0f;  // ... and over this many fadeBands of the reverse speed
  float rollingDecel = 0.4f;      // m/s^2, always, while rolling
  float engineBrakeDecel = 1.2f;  // m/s^2 with neither throttle nor brake
  float overspeedDecel = 6.0f;    // m/s^2 back down to the top speed after a boost or a shove
  float handbrakeBrake = 0.5f;    // the handbrake's braking, share of the full brakes

  // --- boost ---
  float boostSpeedFactor = 1.25f;    // top speed while boosting, over maxspeed
  float boostThrust = 0.6f;          // extra drive while boosting, as a share of the peak drive force
  float nitroDrainPerSecond = 25.0f; // reserve (0..100) per second

  // --- grip ---
  float grip = 0.85f;             // share of the sideways velocity removed per step
  float maxLateralAccel = 28.0f;  // m/s^2 the tyres hold before sliding
  float handbrakeGrip = 0.35f;    // grip with the handbrake on ...
  float handbrakeLateral = 0.5f;  // ... and this share of maxLateralAccel

  // --- yaw ---
  float wheelbase = 2.6f;         // m
  float steerAngleLow = 32.0f;    // degrees, at rest
  float steerAngleHigh = 6.0f;    // degrees, at maxspeed
  float yawResponse = 0.35f;      // share of the yaw-rate error corrected per step
  float yawGripShare = 1.05f;     // the yaw rate is held to this x maxLateralAccel / speed
  float handbrakeYaw = 1.3f;      // the handbrake turns the car this much faster
};

// How an AiDriver drives (the same for the autopilot). Per-driver character (skill, aggression) is on
// the AiDriver itself; these are the numbers its steps share.
struct AiTuning {
  // --- start (random per driver, drawn when it starts) ---
  float paceMin = 0.96f, paceSpread = 0.04f;  // pace = paceMin + paceSpread x random: share of the corner speed
  float lookMin = 0.9f, lookSpread = 0.2f;    // look factor, the same way: share of the look-ahead distance

  // --- locate on the path ---
  float searchBehind = 15.0f, searchAhead = 40.0f;        // m of path around the last place searched ...
  float wideSearchBehind = 80.0f, wideSearchAhead = 150.0f;  // ... or these, when the car is off the road
  float gridSearchMin = 60.0f;  // m: on an open path the grid is looked for in its first half, or this much
  float endMargin = 8.0f;       // m: an open path's drivers stop this far before its end

  // --- plan the lane ---
  float laneEdgeMargin = 1.7f;  // m between the outermost lane and the road's edge
  float ownLaneShare = 0.6f;    // the driver's own lane: its preference (-1..1) x this x the outermost lane
  float gridBlendMetres = 200.0f;  // m from the grid slot's lane to the driver's own
  float laneRate = 2.5f;        // m/s of drift between lanes
  float avoidLaneRate = 4.0f;   // m/s when moving over for a car ahead
  float laneDeadband = 1e-3f;   // m: a lane this close to its target counts as reached

  // --- traffic ---
  float trafficRange = 70.0f;   // m: cars further away are not looked at
  float corridor = 2.2f;        // m: half-width of "my lane" ahead (car width + a margin)
  float blockMinAhead = 0.5f;   // m: a car blocks from this far ahead ...
  float blockGap = 12.0f;       // ... to this far ...
  float blockSeconds = 2.2f;    // ... plus this many seconds at the closing speed
  float passGap = 3.0f;         // m kept sideways to a car being passed
  float freeBehind = 6.0f;      // m: a passing lane is free of cars from this far behind ...
  float freeBeyond = 3.0f;      // ... to this far beyond the car being passed
  float avoidHold = 1.2f;       // s an avoidance lane is kept, x (avoidHoldBase + avoidHoldAggression x aggression)
  float avoidHoldBase = 0.6f, avoidHoldAggression = 0.8f;
  float avoidKeep = 0.5f;       // s: still passing, the avoidance lane is kept at least this long
  float followGap = 7.0f;       // m: closer than this behind the blocking car, it follows
  float followSlack = 1.0f;     // m/s: ... when it is faster than the car ahead less this
  float followGain = 0.8f;      // 1/s: the follow speed is the car ahead's + (gap - followGap) x this
  float driftBehind = 6.0f;     // m: a car from this far behind ...
  float driftAhead = 6.0f;      // ... to this far ahead ...
  float driftSeconds = 1.5f;    // ... plus this many seconds at the closing speed ...
  float driftMargin = 0.3f;     // ... and within passGap + this sideways stops a drift towards it
  float defendAggression = 0.6f;  // a driver this aggressive covers the line of a car closing from behind ...
  float defendMin = 2.5f;         // ... from this far behind (to freeBehind) ...
  float defendClosing = 0.5f;     // ... when it is faster by more than this, m/s

  // --- target speed ---
  // A driver at full share (skill x pace = 1) corners at cornerGrip of the car's maxLateralAccel and
  // brakes at brakeShare of its brakes; a lower share s scales every speed of the line by s (the
  // accelerations by s^2) and holds the car to s x its top speed.
  float cornerGrip = 0.95f;                // share of the car's maxLateralAccel used in corners at full share
  float brakeShare = 0.8f;                 // share of the car's braking used at full share
  float shareMin = 0.3f, shareMax = 1.1f;  // skill x pace, clamped
  float profileLookSeconds = 0.3f;  // s: the target speed is read this far ahead at the car's speed

  // --- steer (pure pursuit of a point ahead on the lane) ---
  float lookBase = 6.0f;        // m of look-ahead at rest ...
  float lookPerSpeed = 0.5f;    // ... plus this many m per m/s ...
  float lookAvoidShare = 0.75f; // ... times this while moving over (the lane change comes through sooner)
  float lookNear = 6.0f, lookFar = 40.0f;  // m: the look-ahead's limits
  float fullLockAngle = 1.57f;  // rad: an aim further round than this is behind: full lock

  // --- throttle, brake and boost ---
  float throttleBelow = 0.3f;   // m/s under the target: throttle ...
  float throttleGain = 0.6f;    // ... of (target - speed) x this ...
  float throttleBase = 0.2f;    // ... + this
  float brakeAbove = 1.0f;      // m/s over the target (and faster than brakeMinSpeed): brake ...
  float brakeMinSpeed = 1.0f;   // m/s
  float brakeResponse = 0.25f;  // ... of (speed - target) x this ...
  float brakeMin = 0.1f;        // ... at least this
  float cruiseThrottle = 0.2f;  // in between, with a target above cruiseMinSpeed
  float cruiseMinSpeed = 1.0f;  // m/s
  float boostReserve = 60.0f;   // boost reserve needed: this - boostReserveAggression x aggression ...
  float boostReserveAggression = 40.0f;
  float boostKeepFactor = 2.0f; // ... with the aggression counted this many times while already boosting
  float boostMinShare = 0.6f;   // boosts only above this share of the top speed ...
  float boostClearSeconds = 4.0f;      // ... with the next this many seconds of the line ...
  float boostStraightShare = 0.999f;   // ... fit for this share of the top speed

  // --- recover ---
  float moveMinSpeed = 3.0f;    // m/s: a target above this means the car should move
  float stuckKmh = 3.0f;        // km/h: slower than this while it should move counts as stuck
  float movingKmh = 6.0f;       // km/h: faster than this clears the stuck clock
  float stuckSeconds = 2.0f;    // s stuck, then back out ...
  float backOutSeconds = 1.0f;  // ... for this long
  float resetSeconds = 5.0f;    // s without progress: back onto the path
  float progressStep = 3.0f;    // m along the path that count as progress
  float resetClearMargin = 0.5f;  // m: a lane further across must be this much clearer of cars to be chosen

  // --- precision (1 drives exactly) ---
  float reactionSeconds = 0.5f;  // s: at precision 0 the controls follow their aim this late (a lag)
  float wanderMetres = 5.0f;     // m: at precision 0 the line wanders up to this far across ...
  float wanderSeconds = 1.5f;    // ... picking a new place about this often
  float playerShareLoss = 0.4f;  // a player of skill S drives at 1 - this x (1 - S) of the car's limit
};

// Calls f(name, field, lo, hi) for every field of `d`, in the order above; lo..hi is the range a car
// file may give it (the fields that divide or count are kept from zero). D is DriveDef, const or not.
template <class D, class F>
void ForEachDriveField(D& d, F&& f) {
  f("gears", d.gears, 1, 12);
  f("idleRpm", d.idleRpm, 100.0f, 5000.0f);
  f("redlineRpm", d.redlineRpm, 1000.0f, 20000.0f);
  f("topGearShare", d.topGearShare, 0.5f, 2.0f);
  f("gearSpread", d.gearSpread, 0.1f, 3.0f);
  f("upshiftShare", d.upshiftShare, 0.1f, 1.0f);
  f("torqueFalloff", d.torqueFalloff, 0.0f, 10.0f);
  f("torqueFloor", d.torqueFloor, 0.0f, 1.0f);
  f("driveRatio", d.driveRatio, 0.5f, 50.0f);
  f("wheelRadius", d.wheelRadius, 0.1f, 1.5f);
  f("brakeGain", d.brakeGain, 0.0f, 10.0f);
  f("reverseSpeed", d.reverseSpeed, 1.0f, 100.0f);
  f("reverseDrive", d.reverseDrive, 0.0f, 2.0f);
  f("reverseThrottleOff", d.reverseThrottleOff, 0.0f, 1.0f);
  f("standstill", d.standstill, 0.0f, 5.0f);
  f("fadeBand", d.fadeBand, 0.001f, 0.5f);
  f("reverseFadeBands", d.reverseFadeBands, 0.1f, 20.0f);
  f("rollingDecel", d.rollingDecel, 0.0f, 10.0f);
  f("engineBrakeDecel", d.engineBrakeDecel, 0.0f, 20.0f);
  f("overspeedDecel", d.overspeedDecel, 0.0f, 50.0f);
  f("handbrakeBrake", d.handbrakeBrake, 0.0f, 2.0f);
  f("boostSpeedFactor", d.boostSpeedFactor, 1.0f, 2.0f);
  f("boostThrust", d.boostThrust, 0.0f, 5.0f);
  f("nitroDrainPerSecond", d.nitroDrainPerSecond, 0.0f, 1000.0f);
  f("grip", d.grip, 0.0f, 1.0f);
  f("maxLateralAccel", d.maxLateralAccel, 1.0f, 60.0f);
  f("handbrakeGrip", d.handbrakeGrip, 0.0f, 1.0f);
  f("handbrakeLateral", d.handbrakeLateral, 0.0f, 1.0f);
  f("wheelbase", d.wheelbase, 1.0f, 6.0f);
  f("steerAngleLow", d.steerAngleLow, 1.0f, 60.0f);
  f("steerAngleHigh", d.steerAngleHigh, 0.5f, 60.0f);
  f("yawResponse", d.yawResponse, 0.01f, 1.0f);
  f("yawGripShare", d.yawGripShare, 0.1f, 3.0f);
  f("handbrakeYaw", d.handbrakeYaw, 0.5f, 3.0f);
}

// The same for AiTuning.
template <class T, class F>
void ForEachAiTuningField(T& t, F&& f) {
  f("paceMin", t.paceMin, 0.5f, 1.2f);
  f("paceSpread", t.paceSpread, 0.0f, 0.5f);
  f("lookMin", t.lookMin, 0.3f, 3.0f);
  f("lookSpread", t.lookSpread, 0.0f, 2.0f);
  f("searchBehind", t.searchBehind, 0.0f, 500.0f);
  f("searchAhead", t.searchAhead, 1.0f, 500.0f);
  f("wideSearchBehind", t.wideSearchBehind, 0.0f, 2000.0f);
  f("wideSearchAhead", t.wideSearchAhead, 1.0f, 2000.0f);
  f("gridSearchMin", t.gridSearchMin, 0.0f, 2000.0f);
  f("endMargin", t.endMargin, 0.0f, 100.0f);
  f("laneEdgeMargin", t.laneEdgeMargin, 0.0f, 10.0f);
  f("ownLaneShare", t.ownLaneShare, 0.0f, 1.0f);
  f("gridBlendMetres", t.gridBlendMetres, 1.0f, 5000.0f);
  f("laneRate", t.laneRate, 0.0f, 50.0f);
  f("avoidLaneRate", t.avoidLaneRate, 0.0f, 50.0f);
  f("laneDeadband", t.laneDeadband, 0.0f, 1.0f);
  f("trafficRange", t.trafficRange, 0.0f, 500.0f);
  f("corridor", t.corridor, 0.0f, 10.0f);
  f("blockMinAhead", t.blockMinAhead, 0.0f, 50.0f);
  f("blockGap", t.blockGap, 0.0f, 200.0f);
  f("blockSeconds", t.blockSeconds, 0.0f, 20.0f);
  f("passGap", t.passGap, 0.0f, 10.0f);
  f("freeBehind", t.freeBehind, 0.0f, 100.0f);
  f("freeBeyond", t.freeBeyond, 0.0f, 100.0f);
  f("avoidHold", t.avoidHold, 0.0f, 20.0f);
  f("avoidHoldBase", t.avoidHoldBase, 0.0f, 5.0f);
  f("avoidHoldAggression", t.avoidHoldAggression, 0.0f, 5.0f);
  f("avoidKeep", t.avoidKeep, 0.0f, 20.0f);
  f("followGap", t.followGap, 0.0f, 100.0f);
  f("followSlack", t.followSlack, 0.0f, 20.0f);
  f("followGain", t.followGain, 0.0f, 10.0f);
  f("driftBehind", t.driftBehind, 0.0f, 100.0f);
  f("driftAhead", t.driftAhead, 0.0f, 100.0f);
  f("driftSeconds", t.driftSeconds, 0.0f, 20.0f);
  f("driftMargin", t.driftMargin, 0.0f, 10.0f);
  f("defendAggression", t.defendAggression, 0.0f, 2.0f);
  f("defendMin", t.defendMin, 0.0f, 100.0f);
  f("defendClosing", t.defendClosing, 0.0f, 20.0f);
  f("cornerGrip", t.cornerGrip, 0.05f, 2.0f);
  f("brakeShare", t.brakeShare, 0.05f, 2.0f);
  f("shareMin", t.shareMin, 0.05f, 2.0f);
  f("shareMax", t.shareMax, 0.05f, 2.0f);
  f("profileLookSeconds", t.profileLookSeconds, 0.0f, 5.0f);
  f("lookBase", t.lookBase, 0.0f, 100.0f);
  f("lookPerSpeed", t.lookPerSpeed, 0.0f, 5.0f);
  f("lookAvoidShare", t.lookAvoidShare, 0.1f, 2.0f);
  f("lookNear", t.lookNear, 1.0f, 100.0f);
  f("lookFar", t.lookFar, 1.0f, 300.0f);
  f("fullLockAngle", t.fullLockAngle, 0.1f, 3.1416f);
  f("throttleBelow", t.throttleBelow, 0.0f, 10.0f);
  f("throttleGain", t.throttleGain, 0.0f, 10.0f);
  f("throttleBase", t.throttleBase, 0.0f, 1.0f);
  f("brakeAbove", t.brakeAbove, 0.0f, 20.0f);
  f("brakeMinSpeed", t.brakeMinSpeed, 0.0f, 20.0f);
  f("brakeResponse", t.brakeResponse, 0.0f, 10.0f);
  f("brakeMin", t.brakeMin, 0.0f, 1.0f);
  f("cruiseThrottle", t.cruiseThrottle, 0.0f, 1.0f);
  f("cruiseMinSpeed", t.cruiseMinSpeed, 0.0f, 20.0f);
  f("boostReserve", t.boostReserve, 0.0f, 100.0f);
  f("boostReserveAggression", t.boostReserveAggression, 0.0f, 100.0f);
  f("boostKeepFactor", t.boostKeepFactor, 0.0f, 10.0f);
  f("boostMinShare", t.boostMinShare, 0.0f, 1.5f);
  f("boostClearSeconds", t.boostClearSeconds, 0.0f, 30.0f);
  f("boostStraightShare", t.boostStraightShare, 0.0f, 1.5f);
  f("moveMinSpeed", t.moveMinSpeed, 0.0f, 30.0f);
  f("stuckKmh", t.stuckKmh, 0.0f, 50.0f);
  f("movingKmh", t.movingKmh, 0.0f, 100.0f);
  f("stuckSeconds", t.stuckSeconds, 0.0f, 60.0f);
  f("backOutSeconds", t.backOutSeconds, 0.0f, 60.0f);
  f("resetSeconds", t.resetSeconds, 0.0f, 600.0f);
  f("progressStep", t.progressStep, 0.0f, 100.0f);
  f("resetClearMargin", t.resetClearMargin, 0.0f, 50.0f);
  f("reactionSeconds", t.reactionSeconds, 0.0f, 5.0f);
  f("wanderMetres", t.wanderMetres, 0.0f, 20.0f);
  f("wanderSeconds", t.wanderSeconds, 0.1f, 60.0f);
  f("playerShareLoss", t.playerShareLoss, 0.0f, 1.0f);
}

}  // namespace zv
