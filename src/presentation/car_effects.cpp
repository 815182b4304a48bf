/*
 * Turns a car's driving state into brake lights, a boost flame, sparks, skid marks and smoke.
 * Physics steps feed CarEffects with velocity and position, from which it works out hits and
 * scrapes; each frame it then samples the controller, poses the flame and sparks, and hands marks
 * and puffs to a TyreMarks that cars can share. TyreMarks collects these during Update and writes
 * its two meshes in LateUpdate. The flame and spark shapes are built once, hidden, and afterwards
 * only shown, moved and scaled. Spark places are kept in the look's frame, skid marks and smoke in
 * world space.
 */
#include "presentation/car_effects.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/vehicle/physics.h"
#include "platform/vehicle/vehicle.h"
#include "presentation/triangle_soup.h"

namespace zv {

namespace {

constexpr float kPi = 3.14159265f;

// A steady flicker from a clock: 0..1, the same for the same time (no draw on the game's random numbers,
// which the races' replays depend on).
float Flicker(float t, float salt) {
  // The three weights add up to 1 (0.5 + 0.3 + 0.2), so v stays within -1..1 and the result within
  // 0..1. Different salts shift the waves, so two effects on one clock do not pulse together.
  const float v = std::sin(t * 37.0f + salt) * 0.5f + std::sin(t * 91.0f + 2.3f * salt) * 0.3f +
                  std::sin(t * 13.0f + 5.1f * salt) * 0.2f;
  return 0.5f + 0.5f * v;
}

Color Rgb(float r, float g, float b) { return {r, g, b, 1.0f}; }

// A flame along -z from each exhaust, rising a little so that it shows over the bumper: an orange cone
// round a hot yellow core, and a star of flame at the mouth that a camera behind the car sees face on.
void Flames(TriangleSoup& s, const std::vector<Vec3>& exhausts, Vec3 origin) {
  constexpr int kSides = 6, kSpikes = 8;
  // Brighter than white: the flame is lit like everything else, and must glow even in shade.
  const Color hot = Rgb(1.8f, 1.7f, 1.2f), orange = Rgb(1.8f, 0.85f, 0.15f), red = Rgb(1.3f, 0.2f, 0.05f);
  for (const Vec3& e : exhausts) {
    // Points are taken relative to `origin`, where AddCarEffects puts the mesh, so scaling the
    // object in Advance stretches the flame from its mouths and not from the middle of the car.
    const Vec3 at = e - origin;
    struct Cone {
      float radius, length;
      Color base, tip;
    };
    const Cone cones[] = {{0.22f, 1.7f, orange, red}, {0.13f, 1.0f, hot, Rgb(1.8f, 1.2f, 0.3f)}};
    for (const Cone& c : cones)
      for (int i = 0; i < kSides; ++i) {
        const float a0 = 2.0f * kPi * static_cast<float>(i) / kSides, a1 = 2.0f * kPi * static_cast<float>(i + 1) / kSides;
        s.Tri(at + Vec3(c.radius * std::cos(a0), c.radius * std::sin(a0), 0.0f),
              at + Vec3(c.radius * std::cos(a1), c.radius * std::sin(a1), 0.0f), at + Vec3(0.0f, 0.18f * c.length, -c.length),
              c.base, c.base, c.tip);
      }
    for (int i = 0; i < kSpikes; ++i) {
      // Eight spikes stand 45 degrees apart and each is 22.5 degrees wide to either side, so their
      // bases meet in a closed ring; long and short tips alternate.
      const float a = 2.0f * kPi * static_cast<float>(i) / kSpikes, half = kPi / kSpikes;
      const float reach = i % 2 == 0 ? 0.64f : 0.38f;
      const Vec3 mouth = at + Vec3(0.0f, 0.0f, -0.06f);
      s.Tri(mouth + Vec3(0.12f * std::cos(a - half), 0.12f * std::sin(a - half), 0.0f),
            mouth + Vec3(0.12f * std::cos(a + half), 0.12f * std::sin(a + half), 0.0f),
            mouth + Vec3(reach * std::cos(a), reach * std::sin(a), -0.12f), hot, hot, orange);
    }
  }
}

// Thin streaks fanning out along +x (the object is turned to face away from what was hit).
void SparkBurst(TriangleSoup& s) {
  constexpr int kStreaks = 18;
  for (int i = 0; i < kStreaks; ++i) {
    const float f = static_cast<float>(i) / kStreaks;
    // Yaw starts at -1.3 rad and stays below 1.3, short of a quarter turn, so each streak has a
    // positive x and leaves the obstacle. The fmod terms scatter rise and length without random
    // numbers.
    const float yaw = (f - 0.5f) * 2.6f;                     // across the face, wide
    const float rise = 0.15f + 0.9f * std::fmod(f * 7.3f, 1.0f);  // mostly up
    const float len = 0.6f + 0.7f * std::fmod(f * 3.7f, 1.0f);
    const Vec3 dir = glm::normalize(Vec3(std::cos(yaw), rise, std::sin(yaw) - 0.6f));
    const Vec3 side = glm::normalize(glm::cross(dir, Vec3(0, 1, 0.3f))) * 0.045f;
    s.Tri(-side, side, dir * len, Rgb(1.8f, 1.75f, 1.4f), Rgb(1.8f, 1.6f, 0.9f), Rgb(1.8f, 0.8f, 0.1f));
  }
}

}  // namespace

// --- brake lights ---

bool CarLights::Lit(const CarControls& controls, bool canControl) { return canControl && controls.brake > 0.05f; }

void CarLights::Show(bool lit) {
  MeshRenderer* m = brake.get();
  if (m && m->enabled() != lit) m->SetEnabled(lit);
}

void CarLights::Update() {
  const SceneObject* car = gameObject().parent();
  VehicleController* vc = controller_.get();
  // The cached controller counts only while it sits on the present parent; a look copied or moved
  // to another car looks its controller up again.
  if (car && (!vc || &vc->gameObject() != car)) {
    vc = car->GetComponent<VehicleController>();
    controller_ = vc;
  }
  if (vc) Show(Lit(vc->controls, vc->canControl));
}

// --- skid marks and smoke ---

void TyreMarks::Mark(Vec3 a0, Vec3 a1, Vec3 b1, Vec3 b0) {
  // The whole ring (1440 points) is sized on the first mark, so later marks overwrite in place.
  if (st_.points.size() < kMaxQuads * 6) st_.points.resize(kMaxQuads * 6);
  const Vec3 q[6] = {a0, a1, b1, a0, b1, b0};
  std::copy(std::begin(q), std::end(q), st_.points.begin() + static_cast<std::ptrdiff_t>(st_.next * 6));
  // `next` wraps while `count` stops at kMaxQuads: mark 241 lands in slot 0, over the oldest.
  st_.next = (st_.next + 1) % kMaxQuads;
  if (st_.count < kMaxQuads) ++st_.count;
  st_.marksChanged = true;
}

void TyreMarks::Puff(Vec3 at, float size) {
  // Puffs are appended in order of birth, so the front one is the oldest.
  if (st_.puffs.size() >= kMaxPuffs) st_.puffs.erase(st_.puffs.begin());
  st_.puffs.push_back({at, size, 0.0f});
}

void TyreMarks::Advance(float dt) {
  if (st_.marksChanged) {
    st_.marksChanged = false;
    // Until the ring wraps, the quads in use are the first `count`; after that all slots are, so a
    // prefix copy is right in both cases. The flag limits this to one copy a frame, however many
    // marks were laid.
    if (MeshRenderer* m = skid.get()) m->path.assign(st_.points.begin(), st_.points.begin() + static_cast<std::ptrdiff_t>(st_.count * 6));
  }
  MeshRenderer* m = smoke.get();
  // With no puffs left but a shape still in the mesh, the work goes on once more, so that the last
  // puff's triangles are replaced.
  if (!m || (st_.puffs.empty() && m->path.empty())) return;
  for (PuffState& p : st_.puffs) p.age += dt;
  std::erase_if(st_.puffs, [&](const PuffState& p) { return p.age >= puffSeconds; });
  if (dt <= 0.0f && !m->path.empty()) return;  // paused: the smoke hangs where it is
  // Each puff a low double pyramid, swelling and rising as it ages, shrinking away at the end.
  TriangleSoup s;
  constexpr int kSides = 6;
  for (const PuffState& p : st_.puffs) {
    const float t = p.age / puffSeconds;
    // For size 1 the radius starts at 0.45, is 0.875 at half its life (1.0 * 0.875) and falls to 0
    // at the end. Expired puffs are already gone, so t stays below 1.
    const float r = p.size * (0.45f + 1.1f * t) * (1.0f - t * t * t);
    const Vec3 c = p.at + Vec3(0.0f, 0.9f * t, 0.0f);
    const Vec3 top = c + Vec3(0, 0.8f * r, 0), bottom = c - Vec3(0, 0.5f * r, 0);
    const Color light{0.95f, 0.95f, 0.96f, 1.0f}, mid{0.78f, 0.79f, 0.8f, 1.0f}, dark{0.6f, 0.61f, 0.63f, 1.0f};
    for (int i = 0; i < kSides; ++i) {
      const float a0 = 2.0f * kPi * static_cast<float>(i) / kSides + t, a1 = a0 + 2.0f * kPi / kSides;
      const Vec3 e0 = c + Vec3(r * std::cos(a0), 0, r * std::sin(a0)), e1 = c + Vec3(r * std::cos(a1), 0, r * std::sin(a1));
      s.Tri(top, e0, e1, light, mid, mid);
      s.Tri(bottom, e0, e1, dark, mid, mid);
    }
  }
  // The colour is put back after the move, so the smoke keeps its translucent tint whatever
  // MoveInto sets.
  const Color tint = m->color;
  s.MoveInto(*m);
  m->color = tint;
}

void TyreMarks::LateUpdate() { Advance(Time::deltaTime()); }

TyreMarks* AddTyreMarks(Scene& scene) {
  SceneObject* o = scene.CreateObject("Tyre Marks");
  auto* marks = o->AddComponent<TyreMarks>();
  // The points are world positions, so both meshes sit at the origin with unit scale; moving the
  // object would shift marks already laid.
  MeshRenderer* skid = AddMesh(*o, "Skid Marks", MeshRenderer::Shape::Triangles, Vec3(0), Vec3(1),
                               Color{0.06f, 0.06f, 0.065f, 0.6f});
  skid->layer = 6;  // over the road and its lines
  MeshRenderer* smoke =
      AddMesh(*o, "Tyre Smoke", MeshRenderer::Shape::Triangles, Vec3(0), Vec3(1), Color{0.92f, 0.92f, 0.94f, 0.5f});
  marks->skid = skid;
  marks->smoke = smoke;
  return marks;
}

// --- the car's effects ---

float CarEffects::SlideAmount(const Motion& m) {
  // The strongest of three causes counts, not their sum. Sideways 4.25 m/s gives (4.25 - 2.5) /
  // 3.5 = 0.5.
  float amount = std::clamp((std::fabs(m.sideways) - 2.5f) / 3.5f, 0.0f, 1.0f);
  if (m.handbrake) amount = std::max(amount, std::clamp((std::fabs(m.forward) - 8.0f) / 12.0f, 0.0f, 1.0f));
  const float kmh = std::fabs(m.forward) * 3.6f;
  const float lock = std::clamp((std::fabs(m.steer) - 0.65f) / 0.35f, 0.0f, 1.0f);
  // Steering and speed multiply, so both are needed: 0.825 of the lock at 90 km/h gives 0.5 * 0.5
  // = 0.25.
  amount = std::max(amount, lock * std::clamp((kmh - 70.0f) / 40.0f, 0.0f, 1.0f));
  return amount;
}

void CarEffects::NoteStep(Vec2 velocity, Vec2 position) {
  State& s = st_;
  const bool jumped = glm::length(position - s.position) > 4.0f;  // put somewhere else, not hit
  const Vec2 change = velocity - s.velocity;
  // The first step has no earlier velocity to compare with, so it cannot be a hit.
  if (s.stepped && !jumped && glm::length(change) > hitFrom) {
    ++s.hits;
    s.lastHit = glm::length(change);
    // The change points away from what was hit: the contact is on the body's edge the other way.
    const Quat toLook = glm::inverse(gameObject().rotation());
    Vec3 away = toLook * Vec3(change.x, 0.0f, change.y);
    away.y = 0.0f;
    away = glm::length(away) > 1e-4f ? glm::normalize(away) : Vec3(1, 0, 0);
    const Vec3 towards = -away;
    const float halfLength = 0.5f * (place.front - place.back), middle = 0.5f * (place.front + place.back);
    // Scales `towards` until it meets the nearer of the body's side and end. With the default
    // extents, towards (0.6, 0, 0.8) gives min(1.58, 2.75), a contact at x 0.95, z 1.27. The floor
    // of 1e-3 keeps a zero component from dividing by zero.
    const float t = std::min(place.halfWidth / std::max(std::fabs(towards.x), 1e-3f),
                             halfLength / std::max(std::fabs(towards.z), 1e-3f));
    s.hitAt = Vec3(towards.x * t, -0.15f, middle + towards.z * t);
    s.hitAway = away;
    s.sparkLeft = sparkSeconds;
    s.sparkAge = 0.0f;
  }
  // Stored after a jump too, so the next step compares with the new place.
  s.stepped = true;
  s.velocity = velocity;
  s.position = position;
}

void CarEffects::NoteScrape(Vec2 point, Vec2 push) {
  State& s = st_;
  const SceneObject& look = gameObject();
  const Quat toLook = glm::inverse(look.rotation());
  const Vec3 at = look.position();
  // The wall point is given the look's own height before it is turned into the look's frame, as
  // physics supplies only x and z.
  Vec3 local = toLook * (Vec3(point.x, at.y, point.y) - at);
  local.y = -0.15f;
  Vec3 away = toLook * Vec3(push.x, 0.0f, push.y);
  away.y = 0.0f;
  s.hitAt = local;
  s.hitAway = glm::length(away) > 1e-4f ? glm::normalize(away) : Vec3(1, 0, 0);
  // A scrape keeps the sparks going a moment past each step that touches; a fresh hit's burst stays.
  s.sparkLeft = std::max(s.sparkLeft, 0.1f);
}

void CarEffects::Advance(const Motion& m, float dt) {
  State& s = st_;
  s.clock += std::max(dt, 0.0f);

  if (SceneObject* f = flame.get()) {
    if (f->activeSelf() != m.boosting) f->SetActive(m.boosting);
    if (m.boosting) {
      const float k = Flicker(s.clock, 0.0f);
      f->localScale = Vec3(0.85f + 0.3f * k, 0.85f + 0.3f * k, 0.6f + 0.8f * Flicker(s.clock, 1.7f));
    }
  }

  if (SceneObject* sp = sparks.get()) {
    // Decided before the time is taken off, so even a burst shorter than one frame is shown once.
    const bool on = s.sparkLeft > 0.0f;
    if (sp->activeSelf() != on) sp->SetActive(on);
    if (on) {
      s.sparkLeft -= dt;
      s.sparkAge += dt;
      sp->localPosition = s.hitAt;
      const float yaw = std::atan2(-s.hitAway.z, s.hitAway.x) * 57.29578f;  // turns +x onto `away`
      // The roll, in radians, is applied first and about the burst's own +x, so the streaks spin
      // without changing where the burst points.
      sp->localRotation = EulerDeg(0.0f, yaw, 0.0f) * glm::angleAxis(6.0f * Flicker(s.clock, 4.2f), Vec3(1, 0, 0));
      // A burst swells as it flies; a scrape flickers at the size of a fresh burst.
      const float age = std::fmod(s.sparkAge, sparkSeconds);
      // Only a hit resets sparkAge, so during a long scrape the remainder makes the swelling start
      // over every sparkSeconds, from 0.7 towards 2.9 before the flicker.
      sp->localScale = Vec3(0.7f + 2.2f * age / std::max(sparkSeconds, 0.01f)) * (0.8f + 0.4f * Flicker(s.clock, 2.9f));
    }
  }

  s.slide = SlideAmount(m);
  TyreMarks* tm = marks.get();
  if (!tm) return;
  const bool sliding = s.slide > 0.1f;
  const SceneObject& look = gameObject();
  const Vec3 across = look.right() * 0.13f;
  for (std::size_t w = 0; w < 2; ++w) {
    if (!sliding) {
      // Forgetting the start makes the next slide begin a new strip, not one joined to the last.
      s.marking[w] = false;
      continue;
    }
    const Vec3 at = look.TransformPoint(place.rearWheels[w]) + look.up() * 0.03f;
    // A gap over 6 m also starts afresh, so a car put elsewhere draws no streak across the scene.
    if (!s.marking[w] || glm::length(at - s.markFrom[w]) > 6.0f) {
      s.marking[w] = true;
      s.markFrom[w] = at;
      s.markAcross[w] = across;
    } else if (glm::length(at - s.markFrom[w]) >= 0.9f) {
      // The far edge becomes the next quad's near edge, so strips join without gaps through a
      // bend. Below 0.9 m the start is kept and the distance builds up over frames.
      tm->Mark(s.markFrom[w] - s.markAcross[w], s.markFrom[w] + s.markAcross[w], at + across, at - across);
      s.markFrom[w] = at;
      s.markAcross[w] = across;
    }
  }
  if (!sliding) return;
  // Between 4 and 14 puffs a second: a slide of 0.5 gives 9, or 0.15 a frame at 60 frames a
  // second. The fraction carries over, making the rate independent of the frame rate.
  s.puffClock += dt * (4.0f + 10.0f * s.slide);
  while (s.puffClock >= 1.0f) {
    s.puffClock -= 1.0f;
    // The clock picks the wheel, so the smoke changes sides without a random draw.
    const std::size_t w = static_cast<std::size_t>(s.hits + static_cast<int>(s.clock * 50.0f)) % 2;
    tm->Puff(look.TransformPoint(place.rearWheels[w]) + Vec3(0.0f, 0.3f, 0.0f), 0.45f + 0.55f * s.slide);
  }
}

bool CarEffects::Parts(VehicleController*& vc, CarBody*& body) {
  const SceneObject* car = gameObject().parent();
  if (!car) return false;
  vc = controller_.get();
  body = body_.get();
  // Controller and body are fetched together, so they come from the same car.
  if (!vc || &vc->gameObject() != car) {
    vc = car->GetComponent<VehicleController>();
    body = car->GetComponent<CarBody>();
    controller_ = vc;
    body_ = body;
  }
  return vc && body;
}

void CarEffects::FixedUpdate() {
  VehicleController* vc = nullptr;
  CarBody* body = nullptr;
  if (!Parts(vc, body)) return;
  const Vec3 at = body->gameObject().position();
  const Vec2 v = body->Velocity();
  // Must run before NoteScrape: on a step with both, the hit sets the full burst time, then the
  // scrape moves the sparks to the actual contact.
  NoteStep(v, Vec2(at.x, at.z));
  Vec2 point, push;
  if (glm::length(v) > scrapeFrom && body->TouchingWall(&point, &push)) NoteScrape(point, push);
}

void CarEffects::Update() {
  VehicleController* vc = nullptr;
  CarBody* body = nullptr;
  if (!Parts(vc, body)) return;
  const Vec2 v = body->Velocity();
  const Vec3 right = body->gameObject().right();
  Motion m;
  m.boosting = vc->boosting;
  m.forward = vc->forwardSpeed;
  // The velocity's share along the car's right; v.y holds world z.
  m.sideways = v.x * right.x + v.y * right.z;
  // Without control the driver's inputs count as released, so a handbrake held before the start
  // leaves no marks.
  m.handbrake = vc->canControl && vc->controls.handbrake;
  m.steer = vc->canControl ? vc->controls.steer : 0.0f;
  Advance(m, Time::deltaTime());
}

CarEffects* AddCarEffects(SceneObject& identity, const CarEffectsDef& place) {
  auto* fx = identity.AddComponent<CarEffects>();
  fx->place = place;
  if (!place.exhausts.empty()) {
    Vec3 origin(0.0f);
    for (const Vec3& e : place.exhausts) origin += e;
    // The mean of the mouths is the flame's pivot. A look without exhausts gets no flame, and
    // Advance skips it.
    origin /= static_cast<float>(place.exhausts.size());
    TriangleSoup s;
    Flames(s, place.exhausts, origin);
    MeshRenderer* flame = AddSoup(identity, "Boost Flame", s, origin);
    flame->gameObject().SetActive(false);
    fx->flame = &flame->gameObject();
  }
  TriangleSoup s;
  SparkBurst(s);
  MeshRenderer* sparks = AddSoup(identity, "Sparks", s);
  sparks->gameObject().SetActive(false);
  fx->sparks = &sparks->gameObject();
  // `marks` is still unset here; until the caller gives it the scene's TyreMarks, the car leaves
  // no marks or smoke.
  return fx;
}

}  // namespace zv
