#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "platform/engine/engine.h"
#include "platform/vehicle/car_grid.h"
#include "platform/vehicle/vehicle.h"

namespace zv {

namespace {

constexpr float kDefaultMass = 1200.0f;  // kg, a car without a body (a CarBody's default)

Vec2 RightOf(Vec2 dir) { return Vec2(dir.y, -dir.x); }

// A step's lists, shared by every driver on the thread: in a big field one list that stays in the
// cache, not one per car to be fetched again every step.
template <class T>
std::vector<T>& StepList() {
  thread_local std::vector<T> list;
  return list;
}

// PhysicsWorld::Of, remembering the last answer: asked by every driver every step, and a scene's
// world rarely changes. The answer stands while that world lives and is still the scene's physics.
const PhysicsWorld* WorldOf(const Scene* scene) {
  thread_local Ref<PhysicsWorld> last;
  if (scene) {
    const PhysicsWorld* w = last.get();
    if (w && static_cast<const Scene::Physics*>(w) == scene->physics()) return w;
  }
  const PhysicsWorld* w = PhysicsWorld::Of(scene);
  if (w) last = w;
  return w;
}

// The cars of one physics world as the drivers read them in one step: their places and velocities
// side by side, and filed by place, read once per step rather than once by every driver that looks at
// them (in a big field, each car's objects lie far apart in memory). A car put back onto the path by
// its driver is seen at its new place by the drivers after it, as the physics world's own neighbour
// query sees it; a car that game code moves otherwise is seen at its new place from the next step on.
struct TrafficView {
  struct Car {
    Vec2 xz;   // the object's x,z
    Vec2 vel;  // the body's velocity
  };
  Ref<PhysicsWorld> world;
  const Engine* engine = nullptr;
  long step = -1;
  std::vector<Car> cars;  // in cars() order
  std::vector<Vec2> places;
  CarGrid grid;
};

// The view of world `w` for this step (built on the first call in a step). Two worlds may take turns.
TrafficView& ViewOf(const PhysicsWorld& w) {
  thread_local TrafficView views[2];
  thread_local unsigned turn = 0;
  TrafficView* v = nullptr;
  for (TrafficView& c : views)
    if (c.world.get() == &w) v = &c;
  if (!v) {
    v = &views[turn++ % 2];
    v->world = &w;
    v->step = -1;
  }
  return *v;
}

const TrafficView& TrafficOf(const PhysicsWorld& w) {
  TrafficView& v = ViewOf(w);
  const Engine& e = Engine::Current();
  const std::vector<CarBody*>& cars = w.cars();
  if (v.engine == &e && v.step == e.fixedStepCount() && v.cars.size() == cars.size()) return v;
  v.engine = &e;
  v.step = e.fixedStepCount();
  v.cars.resize(cars.size());
  v.places.resize(cars.size());
  for (std::size_t k = 0; k < cars.size(); ++k) {
    const Vec3 p = cars[k]->gameObject().position();
    v.places[k] = Vec2(p.x, p.z);
    v.cars[k] = {v.places[k], cars[k]->Velocity()};
  }
  v.grid.Build(v.places);
  return v;
}

// A car was put somewhere else: the drivers after it in this step look again.
void TrafficMoved(const PhysicsWorld& w) { ViewOf(w).step = -1; }

}  // namespace

void AiDriver::CarMoved(const PhysicsWorld& world) { TrafficMoved(world); }

void AiDriver::Start() {
  st_.started = true;
  st_.preferredLane = Random::Value() * 2.0f - 1.0f;
  st_.pace = tuning.paceMin + tuning.paceSpread * Random::Value();
  st_.lookFactor = tuning.lookMin + tuning.lookSpread * Random::Value();
}

void AiDriver::DriveLikeAPlayer(float s) {
  s = std::clamp(s, 0.05f, 1.0f);
  skill = 1.0f - tuning.playerShareLoss * (1.0f - s);
  precision = s;
  pace = 1.0f;
  boostUse = s;
}

float AiDriver::Share() const { return std::clamp(skill * pace * st_.pace, tuning.shareMin, tuning.shareMax); }

float AiDriver::LaneMax(const WaypointPath& path) const {
  return std::max(0.0f, 0.5f * path.width - tuning.laneEdgeMargin);
}

void AiDriver::Init(VehicleController& /*vc*/, CarBody* /*body*/) {
  const WaypointPath& path = *waypointPath;
  const auto& l = path.line();
  const Vec3 pos = gameObject().position();
  // Only the first half of an open path: a lap's run-out may pass the grid again.
  const float reach = path.closedLoop ? l.length : std::max(tuning.gridSearchMin, 0.5f * l.length);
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
  const float share = Share();
  st_.profileShare = share;
  if (n == 0) return;
  // Every speed of the line is `share` times the limit's: the accelerations it asks for share^2 times.
  const float cap = vc.TopSpeedMs() * vc.boostSpeedFactor * share;
  const AiTuning& t = tuning;
  const float aLat = vc.maxLateralAccel * t.cornerGrip * share * share;
  const float aBrake = vc.BrakeDecel(mass) * t.brakeShare * share * share;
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
  return ProfileAt(waypointPath->LocateNear(s, st_.segment));
}

float AiDriver::ProfileAt(const WaypointPath::Spot& spot) const {
  const std::size_t n = st_.profile.size();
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
  if (!path.closedLoop) s = std::clamp(s, 0.0f, std::max(0.0f, l.length - tuning.endMargin));
  Vec2 dir;
  const Vec3 on = path.PointAt(s, &dir);
  const Vec2 r = RightOf(dir);
  const float laneMax = LaneMax(path);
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
    if (clear > bestClear + tuning.resetClearMargin) {
      bestClear = clear;
      bestLane = c;
    }
  }
  const Vec3 p(on.x + r.x * bestLane, on.y, on.z + r.y * bestLane);
  const float heading = glm::degrees(std::atan2(dir.x, dir.y));
  if (CarBody* body = gameObject().GetComponent<CarBody>()) {
    body->Teleport(p, heading);
    if (w) TrafficMoved(*w);
  } else
    gameObject().SetPositionAndRotation(p, EulerDeg(0.0f, heading));
  progress = s;
  lane = bestLane;
  st_.avoid = 0;
  st_.stuckTime = st_.recoverLeft = st_.noProgressTime = 0;
  st_.progressMark = s;
  ++resets;
}

struct AiDriver::Step {
  VehicleController* vc = nullptr;
  CarBody* body = nullptr;
  WaypointPath* path = nullptr;
  const WaypointPath::Line* line = nullptr;
  bool loop = false;
  float dt = 0;
  // The car.
  Vec3 pos{0.0f};
  Vec2 xz{0.0f}, fwd{0.0f}, right{0.0f}, vel{0.0f};
  float v = 0;     // forward speed, m/s (signed)
  float vAbs = 0;  // speed, m/s
  float top = 0;   // top speed without boost, m/s
  bool boostingNow = false;
  // The road.
  Vec2 dirAt{0.0f, 1.0f};  // the path's direction where the car is on it
  float actualLane = 0;  // where the car is across the road (it may lag behind the lane it aims for)
  float laneMax = 0;
  float laneGoal = 0;    // the lane it would keep without traffic
  float want = 0;        // target speed, m/s
  float cap = 0;         // the driver's top speed of the moment, m/s
  bool follow = false;   // following a car ahead (no boost)
  std::size_t nearCount = 0;  // the traffic that matters: this many of the step's list of cars around
};

bool AiDriver::Prepare(Step& s) {
  VehicleController* vc = st_.vcRaw;
  CarBody* body = st_.bodyRaw;
  if (const std::uint64_t now = Component::Removals(); !vc || st_.partsStamp != now) {
    if (!st_.vc) {
      st_.vc = gameObject().GetComponent<VehicleController>();
      st_.body = gameObject().GetComponent<CarBody>();
    }
    vc = st_.vcRaw = st_.vc.get();
    body = st_.bodyRaw = st_.body.get();
    st_.partsStamp = now;
  }
  if (!vc) return false;
  WaypointPath* path = waypointPath.get();
  if (!path) {
    // The autopilot on the player's car finds the active level's path itself.
    path = Engine::Current().FindObjectOfType<WaypointPath>();
    if (!path) return false;
    waypointPath = path;
  }
  const auto& l = path->line();
  if (l.p.size() < 2) return false;
  if (!vc->canControl || !vc->isActiveAndEnabled()) {
    vc->controls = CarControls{};
    st_.stuckTime = st_.recoverLeft = st_.noProgressTime = 0;
    return false;
  }
  const float mass = body ? body->mass : kDefaultMass;
  if (!st_.init) Init(*vc, body);
  if (st_.profileTop != vc->maxspeed || st_.profileMass != mass || st_.profile.size() != l.p.size() ||
      st_.profileShare != Share())
    BuildProfile(*vc, mass);
  // The target speed is read a little ahead of last step's segment: in a big field each car's profile
  // has left the cache since its last step, so ask for it now, while the car is located.
  if (const std::size_t n = st_.profile.size(); n > 0) {
    const std::size_t at = std::min(st_.segment, n - 1);
    __builtin_prefetch(st_.profile.data() + at);
    __builtin_prefetch(st_.profile.data() + std::min(at + 12, n - 1));
  }

  s.vc = vc;
  s.body = body;
  s.path = path;
  s.line = &l;
  s.loop = path->closedLoop;
  s.dt = Engine::Current().fixedDeltaTime();
  SceneObject& car = gameObject();
  s.pos = car.position();
  s.xz = Vec2(s.pos.x, s.pos.z);
  const float hd = glm::radians(HeadingDeg(car.rotation()));
  s.fwd = Vec2(std::sin(hd), std::cos(hd));
  s.right = RightOf(s.fwd);
  s.vel = body ? body->Velocity() : Vec2(0.0f);
  s.v = glm::dot(s.vel, s.fwd);
  s.vAbs = glm::length(s.vel);
  s.top = vc->TopSpeedMs();
  s.boostingNow = vc->boosting;
  return true;
}

// How far along the path the car is (searched near where it was), and how far across.
void AiDriver::LocateOnPath(Step& s) {
  const AiTuning& t = tuning;
  const WaypointPath& path = *s.path;
  float dist = 0.0f;
  float along = path.ProjectNear(s.xz, progress - t.searchBehind, progress + t.searchAhead, st_.segment, &dist);
  if (dist > path.width)
    along = path.ProjectNear(s.xz, progress - t.wideSearchBehind, progress + t.wideSearchAhead, st_.segment, &dist);
  progress = along;
  atEnd = !s.loop && progress >= s.line->length - t.endMargin;
  WaypointPath::Spot spot;
  const Vec3 at = path.PointAtNear(progress, st_.segment, &s.dirAt, &spot);
  st_.segment = spot.i;
  s.actualLane = glm::dot(Vec2(s.pos.x - at.x, s.pos.z - at.z), RightOf(s.dirAt));
}

// The speed the line ahead allows (traffic may lower it while the lane is planned).
void AiDriver::TargetSpeed(Step& s) {
  const float prof = ProfileAt(progress + std::max(0.0f, s.v) * tuning.profileLookSeconds);
  s.cap = Share() * (s.boostingNow ? s.top * s.vc->boostSpeedFactor : s.top);
  s.want = std::min(prof, s.cap);
}

// Traffic, in road terms: how far along (ds) and across (lat) each nearby car is, and its speed.
void AiDriver::LookAtTraffic(Step& s) {
  const float range = tuning.trafficRange;
  // Cars at or behind this (ds) are neither blocking, nor in a passing lane, nor alongside.
  const float behind = std::min(-std::max(tuning.freeBehind, tuning.driftBehind), tuning.blockMinAhead);
  // The cars around, as far as they matter (s.nearCount of the step's list; the list only grows).
  std::vector<State::Near>& near = StepList<State::Near>();
  s.nearCount = 0;
  const PhysicsWorld* w = WorldOf(gameObject().scene());
  if (!w) return;
  const WaypointPath& path = *s.path;
  const Vec2 dirMe = s.dirAt;
  // The step's view of the traffic gives the cars within range, in no particular order; each keeps
  // its place in creation order.
  std::vector<int>& around = StepList<int>();
  const TrafficView& view = TrafficOf(*w);
  view.grid.QueryWithin(s.xz, range, around);
  const std::vector<CarBody*>& cars = w->cars();
  std::vector<float>& along = StepList<float>();  // each one's distance along the path
  std::vector<Vec3>& onPath = StepList<Vec3>();
  std::vector<Vec2>& dirs = StepList<Vec2>();
  // Each car is written down and then kept or not (this car itself, and a car this far behind, which
  // plays no part in planning the lane, see PlanLane), without a branch: in a pack, whether the next
  // car is ahead or behind is anyone's guess.
  if (near.size() < around.size()) near.resize(around.size());
  if (along.size() < around.size()) along.resize(around.size());
  std::size_t kept = 0;
  for (const int k : around) {
    const TrafficView::Car& o = view.cars[static_cast<std::size_t>(k)];
    const Vec2 op = o.xz;
    const Vec2 rel(op.x - s.pos.x, op.y - s.pos.z);
    const float so = progress + glm::dot(rel, dirMe);
    near[kept] = {so - progress, 0.0f, 0.0f, k};
    along[kept] = so;
    kept += static_cast<std::size_t>((cars[static_cast<std::size_t>(k)] != s.body) & !(so - progress <= behind));
  }
  s.nearCount = kept;
  // Where each of them is on the path, all in one pass over the line; then across and along it.
  if (onPath.size() < kept) onPath.resize(kept);
  if (dirs.size() < kept) dirs.resize(kept);
  path.PointsAt(along.data(), kept, onPath.data(), dirs.data());
  for (std::size_t i = 0; i < kept; ++i) {
    const TrafficView::Car& o = view.cars[static_cast<std::size_t>(near[i].order)];
    const Vec3& on = onPath[i];
    near[i].lat = glm::dot(Vec2(o.xz.x - on.x, o.xz.y - on.z), RightOf(dirs[i]));
    near[i].v = glm::dot(o.vel, dirs[i]);
  }
}

// Lanes: the grid slot's at first, the driver's own later; a car close ahead in this car's lane makes
// it move over to the freer side, or follow (which lowers the target speed); never a drift towards a
// car alongside, or one being closed on.
void AiDriver::PlanLane(Step& s) {
  using Near = State::Near;
  const AiTuning& t = tuning;
  const std::span<const Near> near(StepList<Near>().data(), s.nearCount);
  const float v = s.v, actualLane = s.actualLane, laneMax = s.laneMax;
  // The nearest car ahead in this car's corridor, close enough to matter: within blockGap, or
  // blockSeconds at the closing speed.
  // Taken in creation order, the first candidate stays unless a later one is strictly nearer, so: the
  // nearest, ties to the older car (and a first candidate whose distance is not a number stays).
  // (The loops below test every condition of a car at once, `&` rather than `&&`: the same answer,
  // with fewer branches to guess in a pack.)
  const float blockMinAhead = t.blockMinAhead, corridor = t.corridor, blockGap = t.blockGap, blockSeconds = t.blockSeconds;
  const Near* block = nullptr;
  const Near* first = nullptr;
  for (const Near& n : near) {
    const float closing = std::max(0.0f, v - n.v);
    const bool candidate = !(n.ds <= blockMinAhead) & !(std::abs(n.lat - actualLane) > corridor) &
                           !(n.ds > blockGap + blockSeconds * closing);
    if (!candidate) continue;
    if (!first || n.order < first->order) first = &n;
    if (std::isnan(n.ds)) continue;
    if (!block || n.ds < block->ds || (n.ds == block->ds && n.order < block->order)) block = &n;
  }
  if (first && (std::isnan(first->ds) || !block)) block = first;
  if (block) {
    // A pass under way goes on only while its lane stays clear of the car now in the way; a new car in
    // that lane (or the one being passed drifting into it) means a new plan.
    if (st_.avoid > 0.0f && std::abs(st_.avoidLane - block->lat) < corridor) st_.avoid = 0.0f;
    if (st_.avoid <= 0.0f) {
      // Move over to the freer side, if there is one.
      const float options[2] = {block->lat - t.passGap, block->lat + t.passGap};
      float best = 0.0f;
      bool found = false;
      for (float opt : options) {
        if (opt < -laneMax || opt > laneMax) continue;
        bool taken = false;
        const float from = -t.freeBehind, to = block->ds + t.freeBeyond;
        for (const Near& n : near) taken |= (n.ds > from) & (n.ds < to) & (std::abs(n.lat - opt) < corridor);
        const bool free = !taken;
        if (free && (!found || std::abs(opt - actualLane) < std::abs(best - actualLane))) {
          best = opt;
          found = true;
        }
      }
      if (found) {
        st_.avoidLane = best;
        st_.avoid = t.avoidHold * (t.avoidHoldBase + t.avoidHoldAggression * aggression);
      }
    } else {
      st_.avoid = std::max(st_.avoid, t.avoidKeep);  // still passing: keep the lane
    }
    s.follow = st_.avoid <= 0.0f || block->ds < t.followGap;
    if (s.follow && v > block->v - t.followSlack)
      s.want = std::min(s.want, std::max(0.0f, block->v + (block->ds - t.followGap) * t.followGain));
  }
  // Defending: a driver aggressive enough, with a faster car close behind, covers that car's line
  // (the drift check below still keeps it from moving into a car alongside).
  float laneGoal = s.laneGoal;
  if (st_.avoid <= 0.0f && aggression >= t.defendAggression) {
    const Near* chaser = nullptr;
    for (const Near& n : near)
      if (n.ds < -t.defendMin && n.ds > -t.freeBehind && n.v > v + t.defendClosing && (!chaser || n.ds > chaser->ds))
        chaser = &n;
    if (chaser) laneGoal = std::clamp(chaser->lat, -laneMax, laneMax);
  }
  float laneTarget = st_.avoid > 0.0f ? st_.avoidLane : laneGoal;
  if (std::abs(laneTarget - lane) > t.laneDeadband) {
    const float towards = laneTarget > lane ? 1.0f : -1.0f;
    const float from = -t.driftBehind, driftAhead = t.driftAhead, driftSeconds = t.driftSeconds;
    const float across = t.passGap + t.driftMargin;
    bool alongside = false;
    for (const Near& n : near) {
      const float ahead = driftAhead + driftSeconds * std::max(0.0f, v - n.v);
      const float dl = n.lat - actualLane;
      alongside |= (n.ds > from) & (n.ds < ahead) & (dl * towards > 0.0f) & (std::abs(dl) < across);
    }
    if (alongside) laneTarget = lane;
  }
  const float rate = (st_.avoid > 0.0f ? t.avoidLaneRate : t.laneRate) * s.dt;
  lane += std::clamp(laneTarget - lane, -rate, rate);
  lane = std::clamp(lane, -laneMax, laneMax);
  if (st_.avoid > 0.0f) st_.avoid -= s.dt;
}

// Pure pursuit of a point ahead on the lane; a shorter look while moving over for a car ahead, so that
// the lane change comes through sooner.
float AiDriver::Steer(const Step& s) const {
  const AiTuning& t = tuning;
  const float look = std::clamp(st_.lookFactor * (t.lookBase + t.lookPerSpeed * s.vAbs) * (st_.avoid > 0.0f ? t.lookAvoidShare : 1.0f),
                                t.lookNear, t.lookFar);
  float sLook = progress + look;
  if (!s.loop) sLook = std::min(sLook, s.line->length);
  Vec2 dir;
  const Vec3 on = s.path->PointAtNear(sLook, st_.segment, &dir);
  const Vec2 rr = RightOf(dir);
  // A less precise driver's line wanders, up to the road's edge.
  const float edge = std::max(0.0f, 0.5f * s.path->width - 1.0f);
  const float aimLane = std::clamp(lane + st_.wander, -edge, edge);
  const Vec2 aim(on.x + rr.x * aimLane - s.pos.x, on.z + rr.y * aimLane - s.pos.z);
  const float xl = glm::dot(aim, s.right), yl = glm::dot(aim, s.fwd);
  const float ld = std::max(1.0f, glm::length(aim));
  const float alpha = std::atan2(xl, yl);
  const VehicleController& vc = *s.vc;
  const float kappa = 2.0f * std::sin(alpha) / ld;
  const float delta = glm::degrees(std::atan(kappa * vc.wheelbase));
  const float speedShare = std::clamp(s.vAbs / std::max(1.0f, s.top), 0.0f, 1.0f);
  const float maxDeg = vc.steerAngleLow + (vc.steerAngleHigh - vc.steerAngleLow) * speedShare;
  float steer = std::clamp(delta / std::max(0.5f, maxDeg), -1.0f, 1.0f);
  if (std::abs(alpha) > t.fullLockAngle) steer = alpha > 0 ? 1.0f : -1.0f;  // the aim is behind: full lock
  return steer;
}

// Throttle or brake towards the target speed; boost on a long clear straight, if the reserve allows.
CarControls AiDriver::Throttle(const Step& s, float steer) const {
  const AiTuning& t = tuning;
  const float v = s.v, want = s.want, top = s.top * Share();
  CarControls c;
  c.steer = steer;
  if (want >= 0.995f * s.cap && v < want) {
    c.throttle = 1.0f;  // flat out: the drive itself fades at the top speed
  } else if (v < want - t.throttleBelow) {
    c.throttle = std::clamp((want - v) * t.throttleGain + t.throttleBase, 0.0f, 1.0f);
  } else if (v > want + t.brakeAbove && v > t.brakeMinSpeed) {
    c.brake = std::clamp((v - want) * t.brakeResponse, t.brakeMin, 1.0f);
  } else if (want > t.cruiseMinSpeed) {
    c.throttle = t.cruiseThrottle;
  }
  // The reserve it keeps back: all of it at boostUse 0, the tuning's at 1.
  const float keep =
      t.boostReserve - t.boostReserveAggression * aggression * (s.boostingNow ? t.boostKeepFactor : 1.0f);
  const float use = std::clamp(boostUse, 0.0f, 1.0f);
  if (useBoost && use > 0.0f && !s.follow && s.vc->nitroReserve > 100.0f - use * (100.0f - keep) &&
      v > t.boostMinShare * top &&
      MinProfile(progress, progress + t.boostClearSeconds * std::max(v, 1.0f)) >= top * t.boostStraightShare)
    c.boost = true;
  return c;
}

// A less precise driver: its controls follow their aim with a lag, and its line wanders across the road.
void AiDriver::Imprecise(const Step& s, CarControls& c) {
  const AiTuning& t = tuning;
  const float miss = 1.0f - std::clamp(precision, 0.0f, 1.0f);
  if (miss <= 0.0f) {
    st_.lagged = c;
    st_.wander = 0.0f;
    return;
  }
  const float a = s.dt / (t.reactionSeconds * miss + s.dt);
  st_.lagged.steer += (c.steer - st_.lagged.steer) * a;
  st_.lagged.throttle += (c.throttle - st_.lagged.throttle) * a;
  st_.lagged.brake += (c.brake - st_.lagged.brake) * a;
  c.steer = st_.lagged.steer;
  c.throttle = st_.lagged.throttle;
  c.brake = st_.lagged.brake;
  st_.wanderLeft -= s.dt;
  if (st_.wanderLeft <= 0.0f) {
    st_.wanderTarget = (2.0f * Random::Value() - 1.0f) * t.wanderMetres * miss;
    st_.wanderLeft = t.wanderSeconds * (0.5f + Random::Value());
  }
  const float rate = t.laneRate * s.dt;
  st_.wander += std::clamp(st_.wanderTarget - st_.wander, -rate, rate);
}

// Stuck: back out, then start over on the path. Runs the stuck and progress clocks.
void AiDriver::Recover(const Step& s, CarControls& c, float steer) {
  const AiTuning& t = tuning;
  const bool shouldMove = s.want > t.moveMinSpeed && !atEnd;
  const float kmh = s.vAbs * 3.6f;
  if (st_.recoverLeft > 0.0f) {
    st_.recoverLeft -= s.dt;
    c = CarControls{};
    c.brake = 1.0f;  // reverse at a standstill
    c.steer = st_.lastSteer >= 0.0f ? -1.0f : 1.0f;
    if (st_.recoverLeft <= 0.0f) st_.stuckTime = 0.0f;
  } else {
    if (shouldMove && kmh < t.stuckKmh)
      st_.stuckTime += s.dt;
    else if (kmh > t.movingKmh)
      st_.stuckTime = 0.0f;
    if (st_.stuckTime > t.stuckSeconds) {
      st_.recoverLeft = t.backOutSeconds;
      st_.stuckTime = 0.0f;
      st_.lastSteer = steer;
      ++recoveries;
    }
  }
  if (shouldMove) {
    if (progress > st_.progressMark + t.progressStep) {
      st_.progressMark = progress;
      st_.noProgressTime = 0.0f;
    } else {
      st_.noProgressTime += s.dt;
    }
  } else {
    st_.progressMark = progress;
    st_.noProgressTime = 0.0f;
  }
}

void AiDriver::FixedUpdate() {
  Step s;
  if (!Prepare(s)) return;
  LocateOnPath(s);
  // The lane it would keep without traffic: the grid slot's at first, the driver's own later.
  s.laneMax = LaneMax(*s.path);
  const float blend = std::clamp((progress - st_.gridBlend) / tuning.gridBlendMetres, 0.0f, 1.0f);
  const float own = st_.preferredLane * s.laneMax * tuning.ownLaneShare;
  s.laneGoal = st_.gridLane + (own - st_.gridLane) * blend;
  TargetSpeed(s);
  LookAtTraffic(s);
  PlanLane(s);
  if (atEnd) s.want = 0.0f;
  targetSpeed = s.want;
  const float steer = Steer(s);
  CarControls c = Throttle(s, steer);
  Imprecise(s, c);
  Recover(s, c, steer);
  s.vc->controls = c;
  if (st_.noProgressTime > tuning.resetSeconds) ResetOntoPath(*s.vc);
}

}  // namespace zv
