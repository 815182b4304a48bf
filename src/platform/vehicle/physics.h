// Planar rigid bodies for the vehicle package, on Box2D.
//
// Mapping between the world and the physics plane:
//   - world x,z  <->  Box2D x,y (metres); the world's y (height) comes from the active TrackSurface;
//   - a heading of theta degrees about +y (0 looks along +z)  <->  a Box2D angle of -theta in radians;
//   - a body's local +y axis in Box2D is the object's forward (+z), its local +x the object's right.
//
// One PhysicsWorld per scene. It registers itself as the scene's physics hook while enabled and is
// stepped by the engine once per fixed step (0.02 s), after every FixedUpdate. A step, in order:
//   1. bodies of colliders enabled since the last step are created (lazily, at their object's pose);
//   2. dynamic bodies whose object was moved by game code (a teleport) are moved to the object's pose,
//   3. and every car's controller applies its forces (VehicleController::Drive), both in one walk over
//      the bodies in their order (a car's forces touch no other body, so this is the same as moving
//      every body first and driving every car after);
//   4. Box2D steps; sensor begin-contacts are counted per pair of objects and a new overlap is queued
//      with Engine::QueueTriggerEnter(sensor object, other object); the engine dispatches them after
//      the step, to both sides, so a handler may change the world freely;
//   5. dynamic bodies write their pose back: x,z from Box2D, y and pitch from the track surface.
// A collider that is disabled, deactivated or destroyed loses its body at once (never during a step:
// contact callbacks only count and queue). Re-enabling creates a fresh body on the next step.
//
// Warning: Box2D moves a body at most 2 m per step, i.e. 100 m/s (360 km/h) at 0.02 s.
// Determinism: bodies are created and stepped in a fixed order (enable order); nothing in a step reads
// the wall clock or iterates an unordered container.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/scene.h"
#include "platform/vehicle/car_grid.h"

class b2World;
class b2Body;
class b2Shape;

namespace zv {

class PhysicsWorld;
class TrackSurface;
class VehicleController;

// What a collider owns in the physics world. Copying a component (template copies) never copies a body.
struct BodySlot {
  b2Body* body = nullptr;
  Ref<PhysicsWorld> world;
  int id = 0;          // the world's running number of this body (pairs and ordering)
  bool pending = false;
  Vec3 lastPos{0.0f};  // the pose this body last wrote to its object (teleport detection)
  Quat lastRot = QuatIdentity();
  BodySlot() = default;
  BodySlot(const BodySlot&) {}
  BodySlot& operator=(const BodySlot&) { return *this; }
  void Reset() {
    body = nullptr;
    world = nullptr;
    id = 0;
    pending = false;
  }
};

// Base of every collider. Static colliders keep the pose they had when their body was created;
// dynamic ones are moved by the physics and write their pose back to their object each step.
class Collider : public Component {
 public:
  bool isTrigger = false;   // a sensor: reports entries, blocks nothing
  bool isStatic = true;     // false: a dynamic body
  Vec2 center{0.0f, 0.0f};  // shape centre in the object's local x,z
  float friction = 0.3f;
  float restitution = 0.1f;
  float density = 1.0f;  // kg/m^2 (dynamic bodies without an explicit mass)

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  b2Body* body() const { return slot_.body; }
  // World-plane velocity of the body (x,z), m/s; zero without a body.
  Vec2 Velocity() const;
  // Puts the body (or the object, before it has one) at a pose, at rest.
  void Teleport(Vec3 position, float headingDeg);

 protected:
  friend class PhysicsWorld;
  // Adds this collider's fixtures to its new body.
  virtual void AddShapes(b2Body& body) const = 0;
  // Adds one fixture of `shape` with this collider's trigger flag, friction, restitution and the given
  // density, tagged with this collider for the contact reports.
  void AddFixture(b2Body& body, const b2Shape& shape, float fixtureDensity) const;
  virtual bool IsCar() const { return false; }
  BodySlot slot_;
};

// A box: size.x across (local x), size.z along (local z); size.y is for painters only.
class BoxCollider : public Collider {
  ZV_COMPONENT(BoxCollider)
 public:
  Vec3 size{1.0f, 1.0f, 1.0f};

 protected:
  void AddShapes(b2Body& body) const override;
};

class CircleCollider : public Collider {
  ZV_COMPONENT(CircleCollider)
 public:
  float radius = 0.5f;

 protected:
  void AddShapes(b2Body& body) const override;
};

// A static polyline wall (barriers), one-sided: it blocks bodies on its right-hand side, seen along
// the direction of its points in the x,z plane from above (+y); a body that gets behind it passes.
// Points are local x,z of the object. A loop joins the last point to the first.
class ChainCollider : public Collider {
  ZV_COMPONENT(ChainCollider)
 public:
  std::vector<Vec2> points;
  bool loop = false;

 protected:
  void AddShapes(b2Body& body) const override;
};

// The rigid body of a car, on the car's root object: a dynamic box that the car's VehicleController
// (on the same object) drives. Triggers entered by the car are reported for this object.
class CarBody : public Collider {
  ZV_COMPONENT(CarBody)
 public:
  CarBody() {
    isStatic = false;
    friction = 0.2f;
    restitution = 0.05f;
  }
  float width = 1.9f;   // m
  float length = 4.4f;  // m
  float mass = 1200.0f; // kg

  // The VehicleController on the same object (looked up once), or null.
  VehicleController* controller() const;
  // Whether the body touches a wall (a solid static collider) as of the last step; if so, where
  // (world x,z) and which way the wall pushes (world x,z, unit length, from the wall towards the car).
  bool TouchingWall(Vec2* point = nullptr, Vec2* push = nullptr) const;

 protected:
  void AddShapes(b2Body& body) const override;
  bool IsCar() const override { return true; }

 private:
  struct Cached {
    Ref<VehicleController> vc;
    // The same controller as a plain pointer, while no component has been destroyed since
    // (Component::Removals): asked for every step, without reaching for its life token.
    VehicleController* raw = nullptr;
    std::uint64_t stamp = 0;
    Cached() = default;
    Cached(const Cached&) {}
    Cached& operator=(const Cached&) { return *this; }
  };
  mutable Cached cached_;
};

class PhysicsWorld : public Component, public Scene::Physics {
  ZV_COMPONENT(PhysicsWorld)
 public:
  int velocityIterations = 8;
  int positionIterations = 3;
  // Off unless a benchmark asks: the time spent in Box2D's own steps, summed into stepSeconds (s, the
  // steady clock), to tell the library's share of a frame from the game's.
  bool timeSteps = false;
  double stepSeconds = 0.0;

  PhysicsWorld();
  PhysicsWorld(const PhysicsWorld& o);
  ~PhysicsWorld() override;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Simulate(float dt) override;

  // The world of a scene, if it has one enabled.
  static PhysicsWorld* Of(const Scene* s);

  // The surface heights come from (the most recently enabled TrackSurface of the scene); may be null.
  TrackSurface* surface() const;
  // Cars with a body, in creation order.
  const std::vector<CarBody*>& cars() const { return cars_; }
  // Fills `out` with every car of cars() whose object's x,z lies within `radius` of `at`, and perhaps a
  // few more beyond it (callers measure the distance themselves), in cars() order. The cars are filed
  // by place once per step and again after a teleport, so a query costs the cars around the point, not
  // all of them; a car that game code moves without Teleport is found at its new place from the next
  // step on, as the physics itself sees it then.
  void CarsNear(Vec2 at, float radius, std::vector<CarBody*>& out) const;
  // The same cars, as their places in cars(), in no particular order (cheaper: nothing is sorted).
  void CarsNearAnyOrder(Vec2 at, float radius, std::vector<int>& out) const;
  std::size_t bodyCount() const { return bodies_.size(); }
  b2World* b2() const { return world_.get(); }

  // Used by the components of this package.
  void Enlist(Collider* c);
  void Withdraw(Collider* c);
  void AddSurface(TrackSurface* s);
  void RemoveSurface(TrackSurface* s);
  // Writes a body's pose to its object (y and pitch from the surface).
  void WriteBack(Collider& c);
  // A car was put somewhere else (CarsNear files the cars again).
  void CarMoved() { near_.stale = true; }

 private:
  class Contacts;
  void CreateBody(Collider& c);
  void DestroyBody(Collider& c);
  void DestroyAll();
  void FlushPending();
  // A dynamic body whose object game code moved goes where the object now is.
  void SyncTeleport(Collider& c);

  std::unique_ptr<b2World> world_;
  std::unique_ptr<Contacts> contacts_;
  std::vector<Collider*> bodies_;  // with a body, creation order
  std::vector<Collider*> pending_;
  std::vector<CarBody*> cars_;
  // The cars filed by place (CarsNear), rebuilt on the first query after the cars moved or changed.
  struct Near {
    void Refresh(const std::vector<CarBody*>& cars);
    CarGrid grid;
    std::vector<Vec2> places;
    std::vector<int> found;
    bool stale = true;
  };
  mutable Near near_;
  std::vector<Ref<TrackSurface>> surfaces_;
  int nextId_ = 1;
  bool registered_ = false;
};

}  // namespace zv
