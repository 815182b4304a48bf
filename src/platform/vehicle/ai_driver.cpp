#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/engine.h"
#include "platform/vehicle/vehicle.h"

namespace zv {

namespace {

constexpr float kStuckKmh = 3.0f;          // slower than this while it should move counts as stuck
constexpr float kMovingKmh = 6.0f;         // faster than this clears the stuck clock
constexpr float kStuckSeconds = 2.0f;      // then back out ...
constexpr float kBackOutSeconds = 1.0f;    // ... for this long
constexpr float kResetSeconds = 5.0f;      // no progress for this long: back onto the path
constexpr float kProgressStep = 3.0f;      // metres along the path that count as progress
constexpr float kCorridor = 2.2f;          // half-width of "my lane" ahead (car width + a margin)
constexpr float kPassGap = 3.0f;           // lateral distance kept to a car being passed
constexpr float kGridBlendMetres = 200.0f; // from the grid slot's lane to the driver's own
constexpr float kLaneRate = 2.5f;          // m/s of drift between lanes
constexpr float kAvoidLaneRate = 4.0f;     // m/s when moving over for a car ahead
constexpr float kAvoidHold = 1.2f;         // s an avoidance lane is kept
constexpr float kEndMargin = 8.0f;         // an open path's drivers stop this far before its end
constexpr float kTrafficRange = 70.0f;     // cars further away are not looked at

Vec2 RightOf(Vec2 dir) { return Vec2(dir.y, -dir.x); }

}  // namespace

void AiDriver::Start() {
  st_.started = true;
  st_.preferredLane = Random::Value() * 2.0f - 1.0f;
  st_.pace = 0.96f + 0.04f * Random::Value();
  st_.lookFactor = 0.9f + 0.2f * Random::Value();
}

void AiDriver::Init(VehicleController& /*vc*/, CarBody* /*body*/) {
  const WaypointPath& path = *waypointPath;
  const auto& l = path.line();
  const Vec3 pos = gameObject().position();
  // Only the first half of an open path: a lap's run-out may pass the grid again.
  const float reach = path.closedLoop ? l.length : std::max(60.0f, 0.5f * l.length);
  progress = path.Project(Vec2(pos.x, pos.z), 0.0f, reach);
  Vec2 dir;
  const Vec3 on = path.PointAt(progress, &dir);
  st_.gridLane = glm::dot(Vec2(pos.x - on.x, pos.z - on.z), RightOf(dir));
  lane = st_.gridLane;
  st_.gridBlend = progress;
  st_.progressMark = progress;
  st_.init = true;
}

void AiDriver::BuildProfile(VehicleController& vc, float mass) {
  const WaypointPath& path = *waypointPath;
  const auto& l = path.line();
  const std::size_t n = l.p.size();
  st_.profile.assign(n, 0.0f);
  st_.profileTop = vc.maxspeed;
  st_.profileMass = mass;
  if (n == 0) return;
  const float cap = vc.TopSpeedMs() * vc.boostSpeedFactor;
  const float aLat = vc.maxLateralAccel * cornerGrip * std::clamp(skill, 0.5f, 1.1f) * st_.pace;
  const float aBrake = vc.BrakeDecel(mass) * (0.5f + 0.3f * std::clamp(skill, 0.5f, 1.0f));
  for (std::size_t i = 0; i < n; ++i) st_.profile[i] = std::min(cap, std::sqrt(aLat * l.radius[i]));
  const bool loop = path.closedLoop && n > 2;
  if (!loop) st_.profile[n - 1] = 0.0f;
  // Backwards: slow enough to brake for every later point.
  for (int pass = 0; pass < (loop ? 2 : 1); ++pass) {
    for (std::size_t k = n; k-- > 0;) {
      if (!loop && k == n - 1) continue;
      const std::size_t next = (k + 1) % n;
      const float ds = (k + 1 < n ? l.s[k + 1] : l.length) - l.s[k];
      const float reachable = std::sqrt(st_.profile[next] * st_.profile[next] + 2.0f * aBrake * std::max(0.0f, ds));
      st_.profile[k] = std::min(st_.profile[k], reachable);
    }
  }
}

float AiDriver::ProfileAt(float s) const {
  const auto& l = waypointPath->line();
  const std::size_t n = l.p.size();
  if (n == 0 || st_.profile.size() != n) return 0.0f;
  if (n == 1) return st_.profile[0];
  const WaypointPath::Spot spot = waypointPath->Locate(s);
  if (spot.pastEnd) return st_.profile[n - 1];
  const std::size_t i = spot.i, j = spot.j;
  const float t = spot.t;
  return st_.profile[i] + (st_.profile[j] - st_.profile[i]) * t;
}

float AiDriver::MinProfile(float s0, float s1) const {
  float m = std::min(ProfileAt(s0), ProfileAt(s1));
  const auto& l = waypointPath->line();
  const std::size_t n = l.p.size();
  if (st_.profile.size() != n || n == 0) return m;
  const bool loop = waypointPath->closedLoop && n > 2 && l.length > 0;
  // The points in between; a loop's window is walked lap by lap.
  for (float base = loop ? std::floor(s0 / l.length) * l.length : 0.0f; base <= s1;
       base += loop ? l.length : std::numeric_limits<float>::max()) {
    auto i = std::lower_bound(l.s.begin(), l.s.end(), s0 - base);
    for (; i != l.s.end() && *i + base <= s1; ++i) m = std::min(m, st_.profile[static_cast<std::size_t>(i - l.s.begin())]);
    if (!loop) break;
  }
  return m;
}

void AiDriver::ResetOntoPath(VehicleController& /*vc*/) {
  const WaypointPath& path = *waypointPath;
  const auto& l = path.line();
  float s = progress;
  if (!path.closedLoop) s = std::clamp(s, 0.0f, std::max(0.0f, l.length - kEndMargin));
  Vec2 dir;
  const Vec3 on = path.PointAt(s, &dir);
  const Vec2 r = RightOf(dir);
  const float laneMax = std::max(0.0f, 0.5f * path.width - 1.7f);
  // The free-est of a few lanes across the road.
  const float candidates[] = {std::clamp(lane, -laneMax, laneMax), 0.0f, -0.5f * laneMax, 0.5f * laneMax,
                              -laneMax, laneMax};
  float bestLane = 0.0f, bestClear = -1.0f;
  const PhysicsWorld* w = PhysicsWorld::Of(gameObject().scene());
  const CarBody* self = gameObject().GetComponent<CarBody>();
  for (float c : candidates) {
    const Vec2 at(on.x + r.x * c, on.z + r.y * c);
    float clear = std::numeric_limits<float>::max();
    if (w)
      for (const CarBody* o : w->cars()) {
        if (o == self) continue;
        const Vec3 op = o->gameObject().position();
        clear = std::min(clear, glm::length(Vec2(op.x, op.z) - at));
      }
    if (clear > bestClear + 0.5f) {
      bestClear = clear;
      bestLane = c;
    }
  }
  const Vec3 p(on.x + r.x * bestLane, on.y, on.z + r.y * bestLane);
  const float heading = glm::degrees(std::atan2(dir.x, dir.y));
  if (CarBody* body = gameObject().GetComponent<CarBody>())
    body->Teleport(p, heading);
  else
    gameObject().SetPositionAndRotation(p, EulerDeg(0.0f, heading));
  progress = s;
  lane = bestLane;
  st_.avoid = 0;
  st_.stuckTime = st_.recoverLeft = st_.noProgressTime = 0;
  st_.progressMark = s;
  ++resets;
}

void AiDriver::FixedUpdate() {
  if (!st_.vc) {
    st_.vc = gameObject().GetComponent<VehicleController>();
    st_.body = gameObject().GetComponent<CarBody>();
  }
  VehicleController* vc = st_.vc.get();
  if (!vc) return;
  WaypointPath* path = waypointPath.get();
  if (!path) {
    // The autopilot on the player's car finds the active level's path itself.
    path = Engine::Current().FindObjectOfType<WaypointPath>();
    if (!path) return;
    waypointPath = path;
  }
  const auto& l = path->line();
  if (l.p.size() < 2) return;
  if (!vc->canControl || !vc->isActiveAndEnabled()) {
    vc->controls = CarControls{};
    st_.stuckTime = st_.recoverLeft = st_.noProgressTime = 0;
    return;
  }
  CarBody* body = st_.body.get();
  const float mass = body ? body->mass : 1200.0f;
  if (!st_.init) Init(*vc, body);
  if (st_.profileTop != vc->maxspeed || st_.profileMass != mass || st_.profile.size() != l.p.size())
    BuildProfile(*vc, mass);

  const float dt = Engine::Current().fixedDeltaTime();
  SceneObject& car = gameObject();
  const Vec3 pos = car.position();
  const Vec2 xz(pos.x, pos.z);
  const float hd = glm::radians(HeadingDeg(car.rotation()));
  const Vec2 fwd(std::sin(hd), std::cos(hd));
  const Vec2 right = RightOf(fwd);
  const Vec2 vel = body ? body->Velocity() : Vec2(0.0f);
  const float v = glm::dot(vel, fwd);
  const float vAbs = glm::length(vel);
  const float top = vc->TopSpeedMs();
  const bool loop = path->closedLoop;

  // Where along the path the car is.
  float dist = 0.0f;
  float s = path->Project(xz, progress - 15.0f, progress + 40.0f, &dist);
  if (dist > path->width) s = path->Project(xz, progress - 80.0f, progress + 150.0f, &dist);
  progress = s;
  atEnd = !loop && progress >= l.length - kEndMargin;

  // Where the car is across the road (it may lag behind the lane it aims for).
  float actualLane = lane;
  {
    Vec2 d;
    const Vec3 at = path->PointAt(progress, &d);
    actualLane = glm::dot(Vec2(pos.x - at.x, pos.z - at.z), RightOf(d));
  }

  // Lanes: the grid slot's at first, the driver's own later.
  const float laneMax = std::max(0.0f, 0.5f * path->width - 1.7f);
  const float blend = std::clamp((progress - st_.gridBlend) / kGridBlendMetres, 0.0f, 1.0f);
  const float own = st_.preferredLane * laneMax * 0.6f;
  const float laneGoal = st_.gridLane + (own - st_.gridLane) * blend;

  // Speed from the line ahead.
  const bool boostingNow = vc->boosting;
  const float prof = ProfileAt(progress + std::max(0.0f, v) * 0.3f);
  float want = std::min(prof, boostingNow ? top * vc->boostSpeedFactor : top);

  // Traffic, in road terms: how far along (ds) and across (lat) each nearby car is, and its speed.
  const PhysicsWorld* w = PhysicsWorld::Of(car.scene());
  using Near = State::Near;
  std::vector<Near>& near = st_.near;
  near.clear();
  if (w) {
    Vec2 dirMe;
    path->PointAt(progress, &dirMe);
    for (const CarBody* o : w->cars()) {
      if (o == body) continue;
      const Vec3 op = o->gameObject().position();
      const Vec2 rel(op.x - pos.x, op.z - pos.z);
      if (glm::dot(rel, rel) > kTrafficRange * kTrafficRange) continue;
      const float so = progress + glm::dot(rel, dirMe);
      Vec2 dirO;
      const Vec3 on = path->PointAt(so, &dirO);
      near.push_back({so - progress, glm::dot(Vec2(op.x - on.x, op.z - on.z), RightOf(dirO)),
                      glm::dot(o->Velocity(), dirO)});
    }
  }
  // The nearest car ahead in this car's corridor, close enough to matter: within 12 m, or 2.2 s at the
  // closing speed.
  const Near* block = nullptr;
  for (const Near& n : near) {
    if (n.ds <= 0.5f || std::abs(n.lat - actualLane) > kCorridor) continue;
    if (n.ds > 12.0f + 2.2f * std::max(0.0f, v - n.v)) continue;
    if (!block || n.ds < block->ds) block = &n;
  }
  bool follow = false;
  if (block) {
    if (st_.avoid <= 0.0f) {
      // Move over to the freer side, if there is one.
      const float options[2] = {block->lat - kPassGap, block->lat + kPassGap};
      float best = 0.0f;
      bool found = false;
      for (float opt : options) {
        if (opt < -laneMax || opt > laneMax) continue;
        bool free = true;
        for (const Near& n : near)
          if (n.ds > -6.0f && n.ds < block->ds + 3.0f && std::abs(n.lat - opt) < kCorridor) free = false;
        if (free && (!found || std::abs(opt - actualLane) < std::abs(best - actualLane))) {
          best = opt;
          found = true;
        }
      }
      if (found) {
        st_.avoidLane = best;
        st_.avoid = kAvoidHold * (0.6f + 0.8f * aggression);
      }
    } else {
      st_.avoid = std::max(st_.avoid, 0.5f);  // still passing: keep the lane
    }
    follow = st_.avoid <= 0.0f || block->ds < 7.0f;
    if (follow && v > block->v - 1.0f) want = std::min(want, std::max(0.0f, block->v + (block->ds - 7.0f) * 0.8f));
  }
  float laneTarget = st_.avoid > 0.0f ? st_.avoidLane : laneGoal;
  // Never drift towards a car alongside, or one being closed on.
  if (std::abs(laneTarget - lane) > 1e-3f) {
    const float towards = laneTarget > lane ? 1.0f : -1.0f;
    for (const Near& n : near) {
      const float ahead = 6.0f + 1.5f * std::max(0.0f, v - n.v);
      const float dl = n.lat - actualLane;
      if (n.ds > -6.0f && n.ds < ahead && dl * towards > 0.0f && std::abs(dl) < kPassGap + 0.3f) laneTarget = lane;
    }
  }
  const float rate = (st_.avoid > 0.0f ? kAvoidLaneRate : kLaneRate) * dt;
  lane += std::clamp(laneTarget - lane, -rate, rate);
  lane = std::clamp(lane, -laneMax, laneMax);
  if (st_.avoid > 0.0f) st_.avoid -= dt;

  if (atEnd) want = 0.0f;
  targetSpeed = want;

  // Steering: pure pursuit of a point ahead on the lane.
  // A shorter look while moving over for a car ahead: the lane change comes through sooner.
  const float look = std::clamp(st_.lookFactor * (6.0f + 0.5f * vAbs) * (st_.avoid > 0.0f ? 0.75f : 1.0f), 6.0f, 40.0f);
  float sLook = progress + look;
  if (!loop) sLook = std::min(sLook, l.length);
  Vec2 dir;
  const Vec3 on = path->PointAt(sLook, &dir);
  const Vec2 rr = RightOf(dir);
  const Vec2 aim(on.x + rr.x * lane - pos.x, on.z + rr.y * lane - pos.z);
  const float xl = glm::dot(aim, right), yl = glm::dot(aim, fwd);
  const float ld = std::max(1.0f, glm::length(aim));
  const float alpha = std::atan2(xl, yl);
  float steer = 0.0f;
  {
    const float kappa = 2.0f * std::sin(alpha) / ld;
    const float delta = glm::degrees(std::atan(kappa * vc->wheelbase));
    const float t = std::clamp(vAbs / std::max(1.0f, top), 0.0f, 1.0f);
    const float maxDeg = vc->steerAngleLow + (vc->steerAngleHigh - vc->steerAngleLow) * t;
    steer = std::clamp(delta / std::max(0.5f, maxDeg), -1.0f, 1.0f);
    if (std::abs(alpha) > 1.57f) steer = alpha > 0 ? 1.0f : -1.0f;  // the aim is behind: full lock
  }

  CarControls c;
  c.steer = steer;
  if (v < want - 0.3f) {
    c.throttle = std::clamp((want - v) * 0.6f + 0.2f, 0.0f, 1.0f);
  } else if (v > want + 1.0f && v > 1.0f) {
    c.brake = std::clamp((v - want) * 0.25f, 0.1f, 1.0f);
  } else if (want > 1.0f) {
    c.throttle = 0.2f;
  }
  // Boost on a long clear straight, if the reserve allows.
  if (useBoost && !follow && vc->nitroReserve > 60.0f - 40.0f * aggression * (boostingNow ? 2.0f : 1.0f) &&
      v > 0.6f * top && MinProfile(progress, progress + 4.0f * std::max(v, 1.0f)) >= top * 0.999f)
    c.boost = true;

  // Stuck: back out, then start over on the path.
  const bool shouldMove = want > 3.0f && !atEnd;
  if (st_.recoverLeft > 0.0f) {
    st_.recoverLeft -= dt;
    c = CarControls{};
    c.brake = 1.0f;  // reverse at a standstill
    c.steer = st_.lastSteer >= 0.0f ? -1.0f : 1.0f;
    if (st_.recoverLeft <= 0.0f) st_.stuckTime = 0.0f;
  } else {
    if (shouldMove && vAbs * 3.6f < kStuckKmh)
      st_.stuckTime += dt;
    else if (vAbs * 3.6f > kMovingKmh)
      st_.stuckTime = 0.0f;
    if (st_.stuckTime > kStuckSeconds) {
      st_.recoverLeft = kBackOutSeconds;
      st_.stuckTime = 0.0f;
      st_.lastSteer = steer;
      ++recoveries;
    }
  }
  if (shouldMove) {
    if (progress > st_.progressMark + kProgressStep) {
      st_.progressMark = progress;
      st_.noProgressTime = 0.0f;
    } else {
      st_.noProgressTime += dt;
    }
  } else {
    st_.progressMark = progress;
    st_.noProgressTime = 0.0f;
  }
  vc->controls = c;
  if (st_.noProgressTime > kResetSeconds) ResetOntoPath(*vc);
}

}  // namespace zv
