#include "platform/vehicle/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <typeinfo>

#include "platform/engine/engine.h"
#include "platform/vehicle/track.h"
#include "platform/vehicle/vehicle.h"

#if defined(__linux__)
// Box2D times each step for its profile (b2World::GetProfile), which the game never reads, and its
// clock asks for the time of day about a dozen times a step: 6 % of a whole headless race. The library
// calls its timer through its symbol table, so these definitions, linked into the program, take the
// place of that clock. (Elsewhere the library keeps its own; the profile is all it feeds.)
b2Timer::b2Timer() : m_start_sec(0), m_start_usec(0) {}
void b2Timer::Reset() {}
float b2Timer::GetMilliseconds() const { return 0.0f; }
#endif

namespace zv {

namespace {

b2Vec2 ToB2(Vec2 v) { return b2Vec2(v.x, v.y); }
float HeadingToAngle(float headingDeg) { return -glm::radians(headingDeg); }
float AngleToHeading(float angle) {
  float h = -glm::degrees(angle);
  h = std::fmod(h, 360.0f);
  if (h < 0) h += 360.0f;
  return h;
}

Collider* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider*>(f->GetUserData().pointer); }

}  // namespace

// ---------------------------------------------------------------- contacts

// Counts the overlaps of every pair of objects (an object may carry several fixtures) and queues an
// entry when a pair starts overlapping. Never changes the world.
class PhysicsWorld::Contacts : public b2ContactListener {
 public:
  // Cars touching each other count as entries too: a car's body is its own touch volume, so the game
  // hears of car-to-car contacts (the collision cue) the same way it hears of pickups and gates.
  static bool Reported(b2Fixture* fa, b2Fixture* fb, Collider* a, Collider* b) {
    if (fa->IsSensor() || fb->IsSensor()) return true;
    return a->IsCar() && b->IsCar();
  }
  void BeginContact(b2Contact* contact) override {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    Collider* a = ColliderOf(fa);
    Collider* b = ColliderOf(fb);
    if (!a || !b || !Reported(fa, fb, a, b)) return;
    const auto key = Key(a, b);
    if (++overlaps[key] != 1) return;
    // The sensor's object first, then the visitor.
    if (!fa->IsSensor()) std::swap(a, b);
    Engine::Current().QueueTriggerEnter(a->owner(), b->owner());
  }
  void EndContact(b2Contact* contact) override {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    Collider* a = ColliderOf(fa);
    Collider* b = ColliderOf(fb);
    if (!a || !b || !Reported(fa, fb, a, b)) return;
    auto it = overlaps.find(Key(a, b));
    if (it != overlaps.end() && --it->second <= 0) overlaps.erase(it);
  }
  // Forgets every pair of a collider whose body goes.
  void Forget(int id) {
    std::erase_if(overlaps, [id](const auto& kv) { return kv.first.first == id || kv.first.second == id; });
  }
  static std::pair<int, int> Key(const Collider* a, const Collider* b) {
    const int ia = a->slot_.id, ib = b->slot_.id;
    return ia < ib ? std::make_pair(ia, ib) : std::make_pair(ib, ia);
  }
  std::map<std::pair<int, int>, int> overlaps;
};

// ---------------------------------------------------------------- colliders

void Collider::OnEnable() {
  if (PhysicsWorld* w = PhysicsWorld::Of(owner()->scene())) w->Enlist(this);
}

void Collider::OnDisable() {
  if (PhysicsWorld* w = slot_.world.get()) w->Withdraw(this);
}

void Collider::OnDestroy() {
  if (PhysicsWorld* w = slot_.world.get()) w->Withdraw(this);
}

Vec2 Collider::Velocity() const {
  if (!slot_.body) return Vec2(0.0f);
  const b2Vec2 v = slot_.body->GetLinearVelocity();
  return Vec2(v.x, v.y);
}

void Collider::Teleport(Vec3 position, float headingDeg) {
  SceneObject& o = gameObject();
  const float pitch = PitchDeg(o.rotation());
  o.SetPosition(position);
  o.SetRotation(EulerDeg(pitch, headingDeg));
  if (b2Body* b = slot_.body) {
    b->SetTransform(b2Vec2(position.x, position.z), HeadingToAngle(headingDeg));
    b->SetLinearVelocity(b2Vec2(0, 0));
    b->SetAngularVelocity(0);
    b->SetAwake(true);
    if (PhysicsWorld* w = slot_.world.get()) {
      w->WriteBack(*this);
      if (IsCar()) w->CarMoved();
    }
  }
}

void Collider::AddFixture(b2Body& body, const b2Shape& shape, float fixtureDensity) const {
  b2FixtureDef fd;
  fd.shape = &shape;
  fd.isSensor = isTrigger;
  fd.friction = friction;
  fd.restitution = restitution;
  fd.density = fixtureDensity;
  fd.userData.pointer = reinterpret_cast<uintptr_t>(this);
  body.CreateFixture(&fd);
}

void BoxCollider::AddShapes(b2Body& body) const {
  b2PolygonShape shape;
  const SceneObject& o = gameObject();
  const float hx = std::max(0.01f, 0.5f * size.x * std::abs(o.localScale.x));
  const float hy = std::max(0.01f, 0.5f * size.z * std::abs(o.localScale.z));
  shape.SetAsBox(hx, hy, b2Vec2(center.x, center.y), 0.0f);
  AddFixture(body, shape, density);
}

void CircleCollider::AddShapes(b2Body& body) const {
  b2CircleShape shape;
  shape.m_p = b2Vec2(center.x, center.y);
  shape.m_radius = std::max(0.01f, radius);
  AddFixture(body, shape, density);
}

void ChainCollider::AddShapes(b2Body& body) const {
  // Box2D refuses vertices closer than its linear slop: drop near-duplicates.
  std::vector<b2Vec2> v;
  v.reserve(points.size());
  for (const Vec2& p : points) {
    const b2Vec2 q = ToB2(p + center);
    if (!v.empty() && b2DistanceSquared(v.back(), q) < 0.01f) continue;
    v.push_back(q);
  }
  if (loop && v.size() > 2 && b2DistanceSquared(v.front(), v.back()) < 0.01f) v.pop_back();
  if (v.size() < (loop ? 3u : 2u)) return;
  b2ChainShape shape;
  const int n = static_cast<int>(v.size());
  if (loop) {
    shape.CreateLoop(v.data(), n);
  } else {
    const b2Vec2 prev = v[0] + (v[0] - v[1]);
    const b2Vec2 next = v[n - 1] + (v[n - 1] - v[n - 2]);
    shape.CreateChain(v.data(), n, prev, next);
  }
  AddFixture(body, shape, 0.0f);  // a chain has no mass
}

VehicleController* CarBody::controller() const {
  const std::uint64_t now = Component::Removals();
  if (cached_.raw && cached_.stamp == now) return cached_.raw;
  VehicleController* vc = cached_.vc.get();
  if (!vc) {
    vc = gameObject().GetComponent<VehicleController>();
    cached_.vc = vc;
  }
  cached_.raw = vc;
  cached_.stamp = now;
  return vc;
}

bool CarBody::TouchingWall(Vec2* point, Vec2* push) const {
  const b2Body* self = slot_.body;
  if (!self) return false;
  for (const b2ContactEdge* e = self->GetContactList(); e; e = e->next) {
    const b2Contact* c = e->contact;
    if (!c->IsTouching() || c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor()) continue;
    if (e->other->GetType() != b2_staticBody) continue;
    b2WorldManifold m;
    c->GetWorldManifold(&m);
    // The manifold's normal points from A to B: from the car to the wall when the car is A.
    const float towardsCar = c->GetFixtureA()->GetBody() == self ? -1.0f : 1.0f;
    if (point) *point = Vec2(m.points[0].x, m.points[0].y);
    if (push) *push = Vec2(m.normal.x, m.normal.y) * towardsCar;
    return true;
  }
  return false;
}

void CarBody::AddShapes(b2Body& body) const {
  b2PolygonShape shape;
  shape.SetAsBox(0.5f * width, 0.5f * length, b2Vec2(center.x, center.y), 0.0f);
  AddFixture(body, shape, mass / std::max(0.01f, width * length));
}

// ---------------------------------------------------------------- world

PhysicsWorld::PhysicsWorld() = default;
PhysicsWorld::PhysicsWorld(const PhysicsWorld& o)
    : Component(o),
      Scene::Physics(o),
      velocityIterations(o.velocityIterations),
      positionIterations(o.positionIterations),
      timeSteps(o.timeSteps) {}
PhysicsWorld::~PhysicsWorld() { DestroyAll(); }

PhysicsWorld* PhysicsWorld::Of(const Scene* s) {
  if (!s) return nullptr;
  Scene::Physics* p = s->physics();
  // Asked several times a step for every car: the usual case without a dynamic_cast's search.
  if (p && typeid(*p) == typeid(PhysicsWorld)) return static_cast<PhysicsWorld*>(p);
  return dynamic_cast<PhysicsWorld*>(p);
}

void PhysicsWorld::OnEnable() {
  Scene* s = owner()->scene();
  if (!s) return;
  if (!world_) {
    world_ = std::make_unique<b2World>(b2Vec2(0.0f, 0.0f));
    contacts_ = std::make_unique<Contacts>();
    world_->SetContactListener(contacts_.get());
  }
  s->SetPhysics(this);
  registered_ = true;
  // Colliders and surfaces that came alive before the world.
  for (Component* c : s->registry()) {
    if (!c || !c->isActiveAndEnabled()) continue;
    if (auto* col = dynamic_cast<Collider*>(c)) Enlist(col);
    if (auto* surf = dynamic_cast<TrackSurface*>(c)) AddSurface(surf);
  }
}

void PhysicsWorld::OnDisable() {
  DestroyAll();
  if (registered_ && owner()->scene() && owner()->scene()->physics() == this) owner()->scene()->SetPhysics(nullptr);
  registered_ = false;
}

void PhysicsWorld::OnDestroy() { OnDisable(); }

void PhysicsWorld::DestroyAll() {
  for (Collider* c : pending_) c->slot_.Reset();
  pending_.clear();
  for (Collider* c : bodies_) {
    if (world_ && c->slot_.body) world_->DestroyBody(c->slot_.body);
    c->slot_.Reset();
  }
  bodies_.clear();
  cars_.clear();
  near_.stale = true;
  surfaces_.clear();
  if (contacts_) contacts_->overlaps.clear();
}

void PhysicsWorld::Enlist(Collider* c) {
  if (!world_ || c->slot_.body || c->slot_.pending) return;
  c->slot_.world = this;
  c->slot_.pending = true;
  pending_.push_back(c);
}

void PhysicsWorld::Withdraw(Collider* c) {
  if (c->slot_.pending) std::erase(pending_, c);
  if (c->slot_.body) DestroyBody(*c);
  c->slot_.Reset();
}

void PhysicsWorld::AddSurface(TrackSurface* s) {
  std::erase_if(surfaces_, [s](const Ref<TrackSurface>& r) { return !r || r.get() == s; });
  surfaces_.emplace_back(s);
}

void PhysicsWorld::RemoveSurface(TrackSurface* s) {
  std::erase_if(surfaces_, [s](const Ref<TrackSurface>& r) { return !r || r.get() == s; });
}

TrackSurface* PhysicsWorld::surface() const {
  for (auto it = surfaces_.rbegin(); it != surfaces_.rend(); ++it)
    if (TrackSurface* s = it->get(); s && s->isActiveAndEnabled()) return s;
  return nullptr;
}

void PhysicsWorld::CreateBody(Collider& c) {
  SceneObject& o = c.gameObject();
  const Vec3 p = o.position();
  b2BodyDef bd;
  bd.type = c.isStatic ? b2_staticBody : b2_dynamicBody;
  bd.position = b2Vec2(p.x, p.z);
  bd.angle = HeadingToAngle(HeadingDeg(o.rotation()));
  bd.linearDamping = 0.0f;
  bd.angularDamping = c.IsCar() ? 1.0f : 0.5f;
  bd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
  b2Body* body = world_->CreateBody(&bd);
  c.AddShapes(*body);
  c.slot_.body = body;
  c.slot_.world = this;
  c.slot_.id = nextId_++;
  c.slot_.pending = false;
  c.slot_.lastPos = p;
  c.slot_.lastRot = o.rotation();
  bodies_.push_back(&c);
  if (c.IsCar()) {
    cars_.push_back(static_cast<CarBody*>(&c));
    near_.stale = true;
  }
  if (!c.isStatic) WriteBack(c);
}

void PhysicsWorld::DestroyBody(Collider& c) {
  // Box2D reports the end of the body's contacts here; the pairs are then forgotten.
  if (world_) world_->DestroyBody(c.slot_.body);
  if (contacts_) contacts_->Forget(c.slot_.id);
  c.slot_.body = nullptr;
  std::erase(bodies_, &c);
  if (c.IsCar()) {
    std::erase(cars_, static_cast<CarBody*>(&c));
    near_.stale = true;
  }
}

void PhysicsWorld::FlushPending() {
  if (pending_.empty()) return;
  std::vector<Collider*> todo;
  todo.swap(pending_);
  for (Collider* c : todo)
    if (c->isActiveAndEnabled())
      CreateBody(*c);
    else
      c->slot_.Reset();
}

void PhysicsWorld::SyncTeleport(Collider& c) {
  SceneObject& o = c.gameObject();
  const Vec3 p = o.position();
  const Quat r = o.rotation();
  if (p == c.slot_.lastPos && r == c.slot_.lastRot) return;
  // Game code moved the object: the body follows (keeping its velocity).
  b2Body* b = c.slot_.body;
  b->SetTransform(b2Vec2(p.x, p.z), HeadingToAngle(HeadingDeg(r)));
  b->SetAwake(true);
  c.slot_.lastPos = p;
  c.slot_.lastRot = r;
}

void PhysicsWorld::WriteBack(Collider& c) {
  b2Body* b = c.slot_.body;
  if (!b) return;
  SceneObject& o = c.gameObject();
  const b2Vec2 bp = b->GetPosition();
  const float heading = AngleToHeading(b->GetAngle());
  float y = o.position().y;
  float pitch = 0.0f;
  if (const TrackSurface* s = surface()) {
    const float hr = glm::radians(heading);
    float slope = 0.0f;
    y = s->Height(bp.x, bp.y, std::sin(hr), std::cos(hr), &slope);
    // A positive pitch lowers the nose. On the level (most of a track) atan(±0) is ±0: skip the call.
    pitch = -glm::degrees(slope == 0.0f ? slope : std::atan(slope));
  }
  const Vec3 p(bp.x, y, bp.y);
  const Quat r = EulerDeg(pitch, heading);
  o.SetPosition(p);
  o.SetRotation(r);
  c.slot_.lastPos = o.position();
  c.slot_.lastRot = o.rotation();
}

void PhysicsWorld::Simulate(float dt) {
  if (!world_) return;
  FlushPending();
  // One walk over the bodies before the step: a dynamic body whose object game code moved follows it,
  // and a car's controller applies its forces (disabled ones hold the car with the brakes). The cars
  // come in the bodies' order (cars_ is that order's cars), so every body is moved, and every car
  // driven, in the same order as by a walk of each kind; a car's forces touch no other body.
  std::size_t nextCar = 0;
  for (Collider* c : bodies_) {
    if (!c->isStatic) SyncTeleport(*c);
    if (nextCar < cars_.size() && cars_[nextCar] == c) {
      CarBody* car = cars_[nextCar++];
      if (VehicleController* vc = car->controller()) vc->Drive(*car, dt);
    }
  }
  assert(nextCar == cars_.size());
  if (timeSteps) {
    const auto t0 = std::chrono::steady_clock::now();
    world_->Step(dt, velocityIterations, positionIterations);
    stepSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  } else {
    world_->Step(dt, velocityIterations, positionIterations);
  }
  for (Collider* c : bodies_)
    if (!c->isStatic) WriteBack(*c);
  near_.stale = true;
}

void PhysicsWorld::Near::Refresh(const std::vector<CarBody*>& cars) {
  if (!stale) return;
  places.clear();
  for (const CarBody* c : cars) {
    const Vec3 p = c->gameObject().position();
    places.emplace_back(p.x, p.z);
  }
  grid.Build(places);
  stale = false;
}

void PhysicsWorld::CarsNear(Vec2 at, float radius, std::vector<CarBody*>& out) const {
  near_.Refresh(cars_);
  near_.grid.Query(at, radius, near_.found);
  out.clear();
  for (int i : near_.found) out.push_back(cars_[static_cast<std::size_t>(i)]);
}

void PhysicsWorld::CarsNearAnyOrder(Vec2 at, float radius, std::vector<int>& out) const {
  near_.Refresh(cars_);
  near_.grid.QueryAnyOrder(at, radius, out);
}

}  // namespace zv
