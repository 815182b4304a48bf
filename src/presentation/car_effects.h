// What a player sees a car do in a race beyond its driving: brake lights that light while it brakes, a
// flame at its exhausts while it boosts, tyre smoke and skid marks while it slides, sparks where it
// hits something. Display only: these read the car's VehicleController and body (on the root above the
// look) and move or show objects of the look; nothing in the driving reads them back. Without a
// controller (the garage's cars) nothing shows.
//
// Lifetime: per car look (copied with the car's template); TyreMarks once per race scene.
#pragma once

#include <array>
#include <vector>

#include "platform/engine/scene.h"
#include "platform/render/mesh.h"

namespace zv {

class VehicleController;
class CarBody;
struct CarControls;

// The brake lights ("Brake Lights" of the look): shown while the driver brakes.
class CarLights : public Component {
  ZV_COMPONENT(CarLights)
 public:
  Ref<MeshRenderer> brake;
  // Whether brake lights show for these controls of a car that is being driven.
  static bool Lit(const CarControls& controls, bool canControl);
  void Show(bool lit);
  void Update() override;

 private:
  Ref<VehicleController> controller_;
};

// The race scene's skid marks and tyre smoke, for every car: two meshes in world space, one draw each.
// Skid marks are quads laid on the road, the oldest given up once kMaxQuads lie; smoke puffs rise and
// swell for a second and go (at most kMaxPuffs at once, the oldest given up first).
class TyreMarks : public Component {
  ZV_COMPONENT(TyreMarks)
 public:
  static constexpr std::size_t kMaxQuads = 240, kMaxPuffs = 36;
  Ref<MeshRenderer> skid, smoke;
  float puffSeconds = 1.0f;

  // A quad of rubber on the road: a0 a1 across the start, b1 b0 across the end.
  void Mark(Vec3 a0, Vec3 a1, Vec3 b1, Vec3 b0);
  void Puff(Vec3 at, float size);
  std::size_t marks() const { return st_.count; }
  std::size_t puffs() const { return st_.puffs.size(); }
  // Ages the puffs by dt and rebuilds what changed.
  void Advance(float dt);
  void LateUpdate() override;

 private:
  struct PuffState {
    Vec3 at;
    float size, age;
  };
  struct State {
    std::vector<Vec3> points;  // six a quad, in a ring of kMaxQuads
    std::size_t count = 0, next = 0;
    bool marksChanged = false;
    std::vector<PuffState> puffs;
  };
  State st_;
};

// Where a look's effects go, in the look's frame.
struct CarEffectsDef {
  std::vector<Vec3> exhausts;          // the exhausts' mouths
  std::array<Vec3, 2> rearWheels{};    // where the rear tyres meet the road
  float halfWidth = 0.95f, front = 2.2f, back = -2.2f;  // the body's extent
};

class CarEffects : public Component {
  ZV_COMPONENT(CarEffects)
 public:
  Ref<SceneObject> flame;   // at the exhausts, shown while boosting
  Ref<SceneObject> sparks;  // a burst, put where the car was hit
  Ref<TyreMarks> marks;     // the scene's marks and smoke (none: the car leaves none)
  CarEffectsDef place;

  // A hit: the car's speed changed by more than this in one physics step (m/s), more than driving can.
  float hitFrom = 2.0f;
  float sparkSeconds = 0.35f;
  float scrapeFrom = 4.0f;  // m/s: slower than this, touching a wall makes no sparks

  // What the car does this frame, as the effects need it.
  struct Motion {
    bool boosting = false;
    float forward = 0.0f;   // m/s along its heading
    float sideways = 0.0f;  // m/s across it (+ right)
    bool handbrake = false;
    float steer = 0.0f;     // the driver's steering, -1..1
  };
  // How hard the tyres slide, 0..1: from 2.5 m/s sideways (full at 6), the handbrake at speed, or a turn
  // near full lock at speed (from 0.65 of the lock at 70 km/h, full at full lock and 110 km/h).
  static float SlideAmount(const Motion& m);

  // One frame of the display (dt in game seconds): flame, smoke, marks and sparks.
  void Advance(const Motion& m, float dt);
  // One physics step's velocity and place of the car (world x,z): a sudden change is a hit.
  void NoteStep(Vec2 velocity, Vec2 position);
  // The car scrapes along a wall this step at `point` (world x,z), the wall pushing along `push`: sparks
  // fly there for as long as it scrapes.
  void NoteScrape(Vec2 point, Vec2 push);

  int hits() const { return st_.hits; }
  float lastHit() const { return st_.lastHit; }  // m/s of speed the last hit took
  float slide() const { return st_.slide; }

  void FixedUpdate() override;
  void Update() override;

 private:
  bool Parts(VehicleController*& vc, CarBody*& body);
  struct State {
    bool stepped = false;
    Vec2 velocity{0.0f}, position{0.0f};
    int hits = 0;
    float lastHit = 0.0f;
    Vec3 hitAt{0.0f};  // in the look's frame
    Vec3 hitAway{0.0f};
    float sparkLeft = 0.0f, sparkAge = 0.0f;
    float slide = 0.0f, puffClock = 0.0f, clock = 0.0f;
    std::array<bool, 2> marking{};
    std::array<Vec3, 2> markFrom{}, markAcross{};
  };
  State st_;
  Ref<VehicleController> controller_;
  Ref<CarBody> body_;
};

// Builds the flame and the sparks on `identity` (a car's look) and a CarEffects that shows them.
CarEffects* AddCarEffects(SceneObject& identity, const CarEffectsDef& place);
// The scene's TyreMarks on a new object of `scene`.
TyreMarks* AddTyreMarks(Scene& scene);

}  // namespace zv
