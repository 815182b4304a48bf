// The tuning numbers of the driving model (DriveDef) and of the AI driver (AiTuning), with their units.
// Units: metres, seconds, m/s for speeds unless a field says km/h, m/s^2 for decelerations, degrees for
// steering angles, radians where a field says so; a "share" is a plain factor (0.6 = 60 %).
//
// A car's file may override any field (data/cars.json, per car: "drive": {...}, "aiDriver": {...}); the
// defaults below are the shipped cars' values. Each field is listed once, in ZV_DRIVE_FIELDS or
// ZV_AI_TUNING_FIELDS: X(type, name, default, lo, hi), its name being the file's and lo..hi the range a
// file may give it (the fields that divide or count are kept from zero). The structs and
// ForEachDriveField / ForEachAiTuningField, through which the car file's reader and its messages reach
// every field, are made from those lists, so a new field is one line there.
#pragma once

namespace zv {

// The driving model of VehicleController::Drive (defaults suit a 1200 kg car). See vehicle.h for how
// the controls become forces.
// clang-format off
#define ZV_DRIVE_FIELDS(X)                                                                                         \
  /* --- gearbox --- */                                                                                            \
  X(int, gears, 6, 1, 12)                          /* ratios of the automatic gearbox */                           \
  X(float, idleRpm, 900.0f, 100.0f, 5000.0f)       /* rpm */                                                       \
  X(float, redlineRpm, 7000.0f, 1000.0f, 20000.0f) /* rpm at the top of each gear */                               \
  X(float, topGearShare, 1.02f, 0.5f, 2.0f)        /* the top gear's top speed over the car's top speed */         \
  /* gear k of n tops out at (k/n)^gearSpread of the top gear's speed */                                           \
  X(float, gearSpread, 0.7f, 0.1f, 3.0f)                                                                           \
  X(float, upshiftShare, 0.92f, 0.1f, 1.0f)        /* shifts up past this share of the gear's top speed */         \
  /* the torque curve drops by this x ((rpm - peak) / peak)^2 ... */                                               \
  X(float, torqueFalloff, 0.5f, 0.0f, 10.0f)                                                                       \
  X(float, torqueFloor, 0.55f, 0.0f, 1.0f)         /* ... to no less than this share of the peak torque */         \
                                                                                                                   \
  /* --- longitudinal --- */                                                                                       \
  X(float, driveRatio, 7.0f, 0.5f, 50.0f)          /* overall gearing between engine torque and wheel torque */    \
  X(float, wheelRadius, 0.34f, 0.1f, 1.5f)         /* m */                                                         \
  X(float, brakeGain, 1.5f, 0.0f, 10.0f)           /* brake force per unit of brakeTorque over the wheel radius */ \
  X(float, reverseSpeed, 30.0f, 1.0f, 100.0f)      /* km/h */                                                      \
  /* reverse drive force, share of the engine's force at full brake */                                             \
  X(float, reverseDrive, 0.6f, 0.0f, 2.0f)                                                                         \
  X(float, reverseThrottleOff, 0.05f, 0.0f, 1.0f)  /* the brake reverses only with the throttle below this */      \
  X(float, standstill, 0.5f, 0.0f, 5.0f)           /* m/s: below this, the brake pedal reverses */                 \
  X(float, fadeBand, 0.025f, 0.001f, 0.5f)         /* the drive fades over this share of the top speed below it */ \
  X(float, reverseFadeBands, 4.0f, 0.1f, 20.0f)    /* ... and over this many fadeBands of the reverse speed */     \
  X(float, rollingDecel, 0.4f, 0.0f, 10.0f)        /* m/s^2, always, while rolling */                              \
  X(float, engineBrakeDecel, 1.2f, 0.0f, 20.0f)    /* m/s^2 with neither throttle nor brake */                     \
  X(float, overspeedDecel, 6.0f, 0.0f, 50.0f)      /* m/s^2 back down to the top speed after a boost or a shove */ \
  X(float, handbrakeBrake, 0.5f, 0.0f, 2.0f)       /* the handbrake's braking, share of the full brakes */         \
                                                                                                                   \
  /* --- boost --- */                                                                                              \
  X(float, boostSpeedFactor, 1.25f, 1.0f, 2.0f)    /* top speed while boosting, over maxspeed */                   \
  /* extra drive while boosting, as a share of the peak drive force */                                             \
  X(float, boostThrust, 0.6f, 0.0f, 5.0f)                                                                          \
  X(float, nitroDrainPerSecond, 25.0f, 0.0f, 1000.0f) /* reserve (0..100) per second */                            \
                                                                                                                   \
  /* --- grip --- */                                                                                               \
  X(float, grip, 0.85f, 0.0f, 1.0f)                /* share of the sideways velocity removed per step */           \
  X(float, maxLateralAccel, 28.0f, 1.0f, 60.0f)    /* m/s^2 the tyres hold before sliding */                       \
  X(float, handbrakeGrip, 0.35f, 0.0f, 1.0f)       /* grip with the handbrake on ... */                            \
  X(float, handbrakeLateral, 0.5f, 0.0f, 1.0f)     /* ... and this share of maxLateralAccel */                     \
                                                                                                                   \
  /* --- yaw --- */                                                                                                \
  X(float, wheelbase, 2.6f, 1.0f, 6.0f)            /* m */                                                         \
  X(float, steerAngleLow, 32.0f, 1.0f, 60.0f)      /* degrees, at rest */                                          \
  X(float, steerAngleHigh, 6.0f, 0.5f, 60.0f)      /* degrees, at maxspeed */                                      \
  X(float, yawResponse, 0.35f, 0.01f, 1.0f)        /* share of the yaw-rate error corrected per step */            \
  X(float, yawGripShare, 1.05f, 0.1f, 3.0f)        /* the yaw rate is held to this x maxLateralAccel / speed */    \
  X(float, handbrakeYaw, 1.3f, 0.5f, 3.0f)         /* the handbrake turns the car this much faster */
// clang-format on

struct DriveDef {
#define ZV_TUNING_FIELD(type, name, value, lo, hi) type name = value;
  ZV_DRIVE_FIELDS(ZV_TUNING_FIELD)
#undef ZV_TUNING_FIELD
};

// How an AiDriver drives (the same for the autopilot). Per-driver character (skill, aggression) is on
// the AiDriver itself; these are the numbers its steps share.
// clang-format off
#define ZV_AI_TUNING_FIELDS(X)                                                                                       \
  /* --- start (random per driver, drawn when it starts) --- */                                                      \
  X(float, paceMin, 0.96f, 0.5f, 1.2f)                                                                               \
  /* pace = paceMin + paceSpread x random: share of the corner speed */                                              \
  X(float, paceSpread, 0.04f, 0.0f, 0.5f)                                                                            \
  X(float, lookMin, 0.9f, 0.3f, 3.0f)                                                                                \
  X(float, lookSpread, 0.2f, 0.0f, 2.0f)           /* look factor, the same way: share of the look-ahead distance */ \
                                                                                                                     \
  /* --- locate on the path --- */                                                                                   \
  X(float, searchBehind, 15.0f, 0.0f, 500.0f)                                                                        \
  X(float, searchAhead, 40.0f, 1.0f, 500.0f)       /* m of path around the last place searched ... */                \
  X(float, wideSearchBehind, 80.0f, 0.0f, 2000.0f)                                                                   \
  X(float, wideSearchAhead, 150.0f, 1.0f, 2000.0f) /* ... or these, when the car is off the road */                  \
  /* m: on an open path the grid is looked for in its first half, or this much */                                    \
  X(float, gridSearchMin, 60.0f, 0.0f, 2000.0f)                                                                      \
  X(float, endMargin, 8.0f, 0.0f, 100.0f)          /* m: an open path's drivers stop this far before its end */      \
                                                                                                                     \
  /* --- plan the lane --- */                                                                                        \
  X(float, laneEdgeMargin, 1.7f, 0.0f, 10.0f)      /* m between the outermost lane and the road's edge */            \
  /* the driver's own lane: its preference (-1..1) x this x the outermost lane */                                    \
  X(float, ownLaneShare, 0.6f, 0.0f, 1.0f)                                                                           \
  X(float, gridBlendMetres, 200.0f, 1.0f, 5000.0f) /* m from the grid slot's lane to the driver's own */             \
  X(float, laneRate, 2.5f, 0.0f, 50.0f)            /* m/s of drift between lanes */                                  \
  X(float, avoidLaneRate, 4.0f, 0.0f, 50.0f)       /* m/s when moving over for a car ahead */                        \
  X(float, laneDeadband, 1e-3f, 0.0f, 1.0f)        /* m: a lane this close to its target counts as reached */        \
                                                                                                                     \
  /* --- traffic --- */                                                                                              \
  X(float, trafficRange, 70.0f, 0.0f, 500.0f)      /* m: cars further away are not looked at */                      \
  X(float, corridor, 2.2f, 0.0f, 10.0f)            /* m: half-width of "my lane" ahead (car width + a margin) */     \
  X(float, blockMinAhead, 0.5f, 0.0f, 50.0f)       /* m: a car blocks from this far ahead ... */                     \
  X(float, blockGap, 12.0f, 0.0f, 200.0f)          /* ... to this far ... */                                         \
  X(float, blockSeconds, 2.2f, 0.0f, 20.0f)        /* ... plus this many seconds at the closing speed */             \
  X(float, passGap, 3.0f, 0.0f, 10.0f)             /* m kept sideways to a car being passed */                       \
  X(float, freeBehind, 6.0f, 0.0f, 100.0f)         /* m: a passing lane is free of cars from this far behind ... */  \
  X(float, freeBeyond, 3.0f, 0.0f, 100.0f)         /* ... to this far beyond the car being passed */                 \
  /* s an avoidance lane is kept, x (avoidHoldBase + avoidHoldAggression x aggression) */                            \
  X(float, avoidHold, 1.2f, 0.0f, 20.0f)                                                                             \
  X(float, avoidHoldBase, 0.6f, 0.0f, 5.0f)                                                                          \
  X(float, avoidHoldAggression, 0.8f, 0.0f, 5.0f)                                                                    \
  /* s: still passing, the avoidance lane is kept at least this long */                                              \
  X(float, avoidKeep, 0.5f, 0.0f, 20.0f)                                                                             \
  X(float, followGap, 7.0f, 0.0f, 100.0f)          /* m: closer than this behind the blocking car, it follows */     \
  X(float, followSlack, 1.0f, 0.0f, 20.0f)         /* m/s: ... when it is faster than the car ahead less this */     \
  /* 1/s: the follow speed is the car ahead's + (gap - followGap) x this */                                          \
  X(float, followGain, 0.8f, 0.0f, 10.0f)                                                                            \
  X(float, driftBehind, 6.0f, 0.0f, 100.0f)        /* m: a car from this far behind ... */                           \
  X(float, driftAhead, 6.0f, 0.0f, 100.0f)         /* ... to this far ahead ... */                                   \
  X(float, driftSeconds, 1.5f, 0.0f, 20.0f)        /* ... plus this many seconds at the closing speed ... */         \
  /* ... and within passGap + this sideways stops a drift towards it */                                              \
  X(float, driftMargin, 0.3f, 0.0f, 10.0f)                                                                           \
  /* a driver this aggressive covers the line of a car closing from behind ... */                                    \
  X(float, defendAggression, 0.6f, 0.0f, 2.0f)                                                                       \
  X(float, defendMin, 2.5f, 0.0f, 100.0f)          /* ... from this far behind (to freeBehind) ... */                \
  X(float, defendClosing, 0.5f, 0.0f, 20.0f)       /* ... when it is faster by more than this, m/s */                \
                                                                                                                     \
  /* --- target speed --- */                                                                                         \
  /* A driver at full share (skill x pace = 1) corners at cornerGrip of the car's maxLateralAccel and */             \
  /* brakes at brakeShare of its brakes; a lower share s scales every speed of the line by s (the */                 \
  /* accelerations by s^2) and holds the car to s x its top speed. */                                                \
  /* share of the car's maxLateralAccel used in corners at full share */                                             \
  X(float, cornerGrip, 0.95f, 0.05f, 2.0f)                                                                           \
  X(float, brakeShare, 0.8f, 0.05f, 2.0f)          /* share of the car's braking used at full share */               \
  X(float, shareMin, 0.3f, 0.05f, 2.0f)                                                                              \
  X(float, shareMax, 1.1f, 0.05f, 2.0f)            /* skill x pace, clamped */                                       \
  /* s: the target speed is read this far ahead at the car's speed */                                                \
  X(float, profileLookSeconds, 0.3f, 0.0f, 5.0f)                                                                     \
                                                                                                                     \
  /* --- steer (pure pursuit of a point ahead on the lane) --- */                                                    \
  X(float, lookBase, 6.0f, 0.0f, 100.0f)           /* m of look-ahead at rest ... */                                 \
  X(float, lookPerSpeed, 0.5f, 0.0f, 5.0f)         /* ... plus this many m per m/s ... */                            \
  /* ... times this while moving over (the lane change comes through sooner) */                                      \
  X(float, lookAvoidShare, 0.75f, 0.1f, 2.0f)                                                                        \
  X(float, lookNear, 6.0f, 1.0f, 100.0f)                                                                             \
  X(float, lookFar, 40.0f, 1.0f, 300.0f)           /* m: the look-ahead's limits */                                  \
  X(float, fullLockAngle, 1.57f, 0.1f, 3.1416f)    /* rad: an aim further round than this is behind: full lock */    \
                                                                                                                     \
  /* --- throttle, brake and boost --- */                                                                            \
  X(float, throttleBelow, 0.3f, 0.0f, 10.0f)       /* m/s under the target: throttle ... */                          \
  X(float, throttleGain, 0.6f, 0.0f, 10.0f)        /* ... of (target - speed) x this ... */                          \
  X(float, throttleBase, 0.2f, 0.0f, 1.0f)         /* ... + this */                                                  \
  /* m/s over the target (and faster than brakeMinSpeed): brake ... */                                               \
  X(float, brakeAbove, 1.0f, 0.0f, 20.0f)                                                                            \
  X(float, brakeMinSpeed, 1.0f, 0.0f, 20.0f)       /* m/s */                                                         \
  X(float, brakeResponse, 0.25f, 0.0f, 10.0f)      /* ... of (speed - target) x this ... */                          \
  X(float, brakeMin, 0.1f, 0.0f, 1.0f)             /* ... at least this */                                           \
  X(float, cruiseThrottle, 0.2f, 0.0f, 1.0f)       /* in between, with a target above cruiseMinSpeed */              \
  X(float, cruiseMinSpeed, 1.0f, 0.0f, 20.0f)      /* m/s */                                                         \
  /* boost reserve needed: this - boostReserveAggression x aggression ... */                                         \
  X(float, boostReserve, 60.0f, 0.0f, 100.0f)                                                                        \
  X(float, boostReserveAggression, 40.0f, 0.0f, 100.0f)                                                              \
  /* ... with the aggression counted this many times while already boosting */                                       \
  X(float, boostKeepFactor, 2.0f, 0.0f, 10.0f)                                                                       \
  X(float, boostMinShare, 0.6f, 0.0f, 1.5f)        /* boosts only above this share of the top speed ... */           \
  X(float, boostClearSeconds, 4.0f, 0.0f, 30.0f)   /* ... with the next this many seconds of the line ... */         \
  X(float, boostStraightShare, 0.999f, 0.0f, 1.5f) /* ... fit for this share of the top speed */                     \
                                                                                                                     \
  /* --- recover --- */                                                                                              \
  X(float, moveMinSpeed, 3.0f, 0.0f, 30.0f)        /* m/s: a target above this means the car should move */          \
  X(float, stuckKmh, 3.0f, 0.0f, 50.0f)            /* km/h: slower than this while it should move counts as stuck */ \
  X(float, movingKmh, 6.0f, 0.0f, 100.0f)          /* km/h: faster than this clears the stuck clock */               \
  X(float, stuckSeconds, 2.0f, 0.0f, 60.0f)        /* s stuck, then back out ... */                                  \
  X(float, backOutSeconds, 1.0f, 0.0f, 60.0f)      /* ... for this long */                                           \
  X(float, resetSeconds, 5.0f, 0.0f, 600.0f)       /* s without progress: back onto the path */                      \
  X(float, progressStep, 3.0f, 0.0f, 100.0f)       /* m along the path that count as progress */                     \
  /* m: a lane further across must be this much clearer of cars to be chosen */                                      \
  X(float, resetClearMargin, 0.5f, 0.0f, 50.0f)                                                                      \
                                                                                                                     \
  /* --- precision (1 drives exactly) --- */                                                                         \
  /* s: at precision 0 the controls follow their aim this late (a lag) */                                            \
  X(float, reactionSeconds, 0.5f, 0.0f, 5.0f)                                                                        \
  /* m: at precision 0 the line wanders up to this far across ... */                                                 \
  X(float, wanderMetres, 5.0f, 0.0f, 20.0f)                                                                          \
  X(float, wanderSeconds, 1.5f, 0.1f, 60.0f)       /* ... picking a new place about this often */                    \
  /* a player of skill S drives at 1 - this x (1 - S) of the car's limit */                                          \
  X(float, playerShareLoss, 0.4f, 0.0f, 1.0f)
// clang-format on

struct AiTuning {
#define ZV_TUNING_FIELD(type, name, value, lo, hi) type name = value;
  ZV_AI_TUNING_FIELDS(ZV_TUNING_FIELD)
#undef ZV_TUNING_FIELD
};

// Calls f(name, field, lo, hi) for every field of `d`, in the order above; lo..hi is the range a car
// file may give it (the fields that divide or count are kept from zero). D is DriveDef, const or not.
template <class D, class F>
void ForEachDriveField(D& d, F&& f) {
#define ZV_TUNING_FIELD(type, name, value, lo, hi) f(#name, d.name, lo, hi);
  ZV_DRIVE_FIELDS(ZV_TUNING_FIELD)
#undef ZV_TUNING_FIELD
}

// The same for AiTuning.
template <class T, class F>
void ForEachAiTuningField(T& t, F&& f) {
#define ZV_TUNING_FIELD(type, name, value, lo, hi) f(#name, t.name, lo, hi);
  ZV_AI_TUNING_FIELDS(ZV_TUNING_FIELD)
#undef ZV_TUNING_FIELD
}

}  // namespace zv
