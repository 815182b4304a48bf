#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/input/input.h"
#include "platform/vehicle/player_input.h"
#include "vehicle_rig.h"

using namespace zv;
using zv::test::VehicleRig;

namespace {

// A road: 150 m straight along +z, a right-hand quarter circle of radius 40, then 200 m along +x.
struct AiTest : ::testing::Test {
  VehicleRig rig;
  WaypointPath* path = nullptr;

  void SetUp() override {
    SceneObject* o = rig.scene->CreateObject("Waypoints Container");
    path = o->AddComponent<WaypointPath>();
    path->width = 12.0f;
    int k = 0;
    auto add = [&](Vec3 p) { o->CreateChild("Waypoint " + std::to_string(k++))->SetPosition(p); };
    for (float z = 0; z < 150; z += 5) add(Vec3(0, 0, z));
    for (int i = 0; i <= 12; ++i) {
      const float a = 1.5707963f * static_cast<float>(i) / 12.0f;
      add(Vec3(40.0f - 40.0f * std::cos(a), 0, 150.0f + 40.0f * std::sin(a)));
    }
    for (float x = 45; x <= 240; x += 5) add(Vec3(x, 0, 190));
  }

  VehicleController* AiCar(Vec3 p, float heading, const std::string& tag = "AICar") {
    VehicleController* vc = rig.Car(p, heading, tag);
    vc->canControl = false;
    auto* ai = vc->gameObject().AddComponent<AiDriver>();
    ai->waypointPath = path;
    return vc;
  }
  static AiDriver* Ai(VehicleController* vc) { return vc->gameObject().GetComponent<AiDriver>(); }
  float OffPath(VehicleController* vc) const {
    const Vec3 p = vc->gameObject().position();
    float d = 0;
    path->Project(Vec2(p.x, p.z), 0, 1e9f, &d);
    return d;
  }
};

// Searching from a nearby segment gives exactly what the whole search gives, from any segment, on the
// open road and on the same points closed into a loop, with a repeated point (a segment of no length),
// at the points themselves, between them, before the start, past the end and at no number at all.
TEST_F(AiTest, LocatingFromAnySegmentFindsWhatTheWholeSearchFinds) {
  const std::vector<Vec3> points = path->Points();
  SceneObject* o = rig.scene->CreateObject("Repeated");
  auto* repeated = o->AddComponent<WaypointPath>();
  for (std::size_t i = 0; i < points.size(); ++i) {
    o->CreateChild("Waypoint")->SetPosition(points[i]);
    if (i == 10) o->CreateChild("Waypoint again")->SetPosition(points[i]);
  }
  for (WaypointPath* const road : {path, repeated}) {
    for (const bool loop : {false, true}) {
      road->closedLoop = loop;
      road->Rebuild();
      const auto& l = road->line();
      const std::size_t n = l.p.size();
      std::vector<float> probes = {-1.0f, -1.0e-3f, 0.0f, l.length, l.length + 0.5f, 3.0f * l.length + 7.0f,
                                   std::numeric_limits<float>::quiet_NaN()};
      for (float s : l.s) {
        probes.push_back(s);
        probes.push_back(std::nextafter(s, -1.0f));
        probes.push_back(s + 2.5f);
      }
      for (const float s : probes) {
        const WaypointPath::Spot whole = road->Locate(s);
        Vec2 dWhole;
        const Vec3 pWhole = road->PointAt(s, &dWhole);
        for (std::size_t hint = 0; hint < n + 3; ++hint) {
          const WaypointPath::Spot near = road->LocateNear(s, hint);
          ASSERT_EQ(near.i, whole.i) << "s " << s << " from " << hint << (loop ? " on the loop" : "");
          ASSERT_EQ(near.j, whole.j);
          ASSERT_EQ(near.pastEnd, whole.pastEnd);
          if (!std::isnan(s)) {
            ASSERT_EQ(near.t, whole.t);
          }
          Vec2 d;
          WaypointPath::Spot at;
          const Vec3 p = road->PointAtNear(s, hint, &d, &at);
          ASSERT_EQ(at.i, whole.i);
          if (std::isnan(s)) continue;
          ASSERT_EQ(p, pWhole);
          ASSERT_EQ(d, dWhole);
        }
      }
    }
  }
}

// On a line of very uneven segments (repeated points, a few centimetres, tens of metres), open and
// closed: where a distance falls is the last point at or before it, as a scan of every point finds
// it; many distances at once give what one at a time gives; and a projection searched from any
// segment gives what the whole search gives.
TEST_F(AiTest, UnevenLinesAreLocatedAsAScanOfEveryPointLocatesThem) {
  SceneObject* o = rig.scene->CreateObject("Uneven");
  auto* road = o->AddComponent<WaypointPath>();
  const float gaps[] = {5.0f, 0.0f, 0.05f, 80.0f, 5.0f, 0.0f, 0.0f, 33.0f, 0.3f, 120.0f, 2.0f, 7.5f};
  Vec3 at(0.0f);
  for (int k = 0; k < 40; ++k) {
    o->CreateChild("Waypoint")->SetPosition(at);
    const float a = 0.3f * static_cast<float>(k);
    at += gaps[k % 12] * Vec3(std::cos(a), 0.0f, std::sin(a));
  }
  for (const bool loop : {false, true}) {
    road->closedLoop = loop;
    road->Rebuild();
    const auto& l = road->line();
    const std::size_t n = l.p.size();
    std::vector<float> probes = {-1.0f, 0.0f, l.length, l.length + 0.5f, -l.length - 3.0f, 2.5f * l.length};
    for (float s : l.s) {
      probes.push_back(s);
      probes.push_back(std::nextafter(s, -1.0f));
      probes.push_back(std::nextafter(s, 1.0e9f));
      probes.push_back(s + 0.02f);
      probes.push_back(s + 1.7f);
    }
    std::vector<Vec3> batch(probes.size());
    std::vector<Vec2> batchDir(probes.size());
    road->PointsAt(probes.data(), probes.size(), batch.data(), batchDir.data());
    for (std::size_t k = 0; k < probes.size(); ++k) {
      const float s = probes[k];
      float w = s;
      if (loop) {
        w = std::fmod(s, l.length);
        if (w < 0) w += l.length;
      } else {
        w = std::clamp(s, 0.0f, l.length);
      }
      std::size_t i = 0;
      for (std::size_t j = 0; j < n; ++j)
        if (l.s[j] <= w) i = j;
      const bool pastEnd = !loop && i >= n - 1;
      if (pastEnd) i = n - 2;
      const WaypointPath::Spot spot = road->Locate(s);
      ASSERT_EQ(spot.i, i) << "s " << s << (loop ? " on the loop" : "");
      ASSERT_EQ(spot.pastEnd, pastEnd);
      const float len = (i + 1 < n ? l.s[i + 1] : l.length) - l.s[i];
      ASSERT_EQ(spot.t, len > 1e-6f ? std::clamp((w - l.s[i]) / len, 0.0f, 1.0f) : 0.0f) << "s " << s;
      Vec2 dir;
      const Vec3 p = road->PointAt(s, &dir);
      ASSERT_EQ(batch[k], p) << "s " << s;
      ASSERT_EQ(batchDir[k], dir);
    }
    for (int q = 0; q < 60; ++q) {
      const Vec2 xz(at.x * static_cast<float>(q % 7) / 6.0f + static_cast<float>(q), at.z * static_cast<float>(q % 5) / 4.0f);
      const float from = l.length * static_cast<float>(q % 9) / 8.0f - 30.0f, to = from + 15.0f + static_cast<float>(q);
      float dWhole = 0;
      const float whole = road->Project(xz, from, to, &dWhole);
      for (std::size_t hint = 0; hint < n + 2; hint += 3) {
        float d = 0;
        ASSERT_EQ(road->ProjectNear(xz, from, to, hint, &d), whole) << "window " << from << ".." << to << " from " << hint;
        ASSERT_EQ(d, dWhole);
      }
    }
  }
}

// Puts a car somewhere else in its first step, as a replay's reset does, and reports it to the drivers
// when asked to.
class MoveOnce : public Component {
  ZV_COMPONENT(MoveOnce)
 public:
  CarBody* car = nullptr;
  Vec3 to{0.0f};
  bool report = false;
  void FixedUpdate() override {
    if (!car) return;
    car->Teleport(to, 0.0f);
    if (report) AiDriver::CarMoved(*PhysicsWorld::Of(gameObject().scene()));
    car = nullptr;
  }
};

struct AiSeesMovedCars : AiTest, ::testing::WithParamInterface<bool> {};

// The drivers share one view of the traffic per step. A car put right ahead of a driver within a step
// (after another driver has looked) is seen by that driver in the same step when the move is
// reported, and from the next step on anyway: it moves over for it.
TEST_P(AiSeesMovedCars, InTheSameStepOnceReported) {
  const bool report = GetParam();
  VehicleController* first = AiCar(Vec3(0, 0, 100), 0.0f);  // looks first, far ahead
  first->canControl = true;
  VehicleController* parked = rig.Car(Vec3(400, 0, -300), 0.0f);
  parked->canControl = false;
  auto* mover = rig.scene->CreateObject("Mover")->AddComponent<MoveOnce>();
  VehicleController* vc = AiCar(Vec3(0, 0, 2), 0.0f);
  vc->canControl = true;
  rig.Steps(1);  // the bodies are made
  ASSERT_LT(std::abs(Ai(vc)->lane), 1e-3f);
  mover->car = parked->gameObject().GetComponent<CarBody>();
  mover->to = vc->gameObject().position() + Vec3(0, 0, 9);
  mover->report = report;
  rig.Steps(1);
  const float afterOne = Ai(vc)->lane;
  if (report) {
    EXPECT_GT(std::abs(afterOne), 0.05f) << "moving over in the step the car came";
  }
  rig.Steps(1);
  EXPECT_GT(std::abs(Ai(vc)->lane), std::abs(afterOne) + 0.05f) << "moving over";
}

INSTANTIATE_TEST_SUITE_P(Moves, AiSeesMovedCars, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Reported" : "NotReported"; });

TEST_F(AiTest, DrivesTheLineThroughTheBendAndStopsAtItsEnd) {
  VehicleController* vc = AiCar(Vec3(0, 0, 2), 0.0f);
  vc->canControl = true;
  float worstOff = 0;
  float fastest = 0;
  for (int i = 0; i < 40 * 50; ++i) {
    rig.Steps(1);
    worstOff = std::max(worstOff, OffPath(vc));
    fastest = std::max(fastest, vc->speed);
  }
  EXPECT_LT(worstOff, 0.5f * path->width - 1.0f) << "stays on the road";
  EXPECT_GT(fastest, 120.0f) << "uses the straights";
  EXPECT_TRUE(Ai(vc)->atEnd);
  EXPECT_LT(vc->speed, 1.0f) << "pulls up at the end of an open path";
  EXPECT_EQ(Ai(vc)->recoveries, 0);
  EXPECT_EQ(Ai(vc)->resets, 0);
}

TEST_F(AiTest, BrakesForTheBend) {
  VehicleController* vc = AiCar(Vec3(0, 0, 2), 0.0f);
  vc->canControl = true;
  float inBend = 0;
  for (int i = 0; i < 30 * 50; ++i) {
    rig.Steps(1);
    const Vec3 p = vc->gameObject().position();
    if (p.z > 160 && p.x < 25) inBend = std::max(inBend, vc->speed);
  }
  const float grip = vc->maxLateralAccel;
  EXPECT_GT(inBend, 30.0f);
  EXPECT_LT(inBend / 3.6f, std::sqrt(grip * 40.0f)) << "within what the tyres hold on a 40 m radius";
}

TEST_F(AiTest, WaitsForControl) {
  VehicleController* vc = AiCar(Vec3(0, 0, 2), 0.0f);
  rig.Seconds(5.0f);
  EXPECT_NEAR(vc->gameObject().position().z, 2.0f, 1e-3f);
  EXPECT_EQ(Ai(vc)->recoveries, 0) << "waiting on the grid is not being stuck";
  EXPECT_FLOAT_EQ(vc->controls.throttle, 0.0f);
}

// A driver keeps its car's parts at hand, and looks again once one is gone: with its controller
// destroyed it drives nothing, and it drives the controller added after.
TEST_F(AiTest, DrivesTheControllerItsCarHasNow) {
  VehicleController* vc = AiCar(Vec3(0, 0, 2), 0.0f);
  vc->canControl = true;
  SceneObject& car = vc->gameObject();
  rig.Seconds(1.0f);
  ASSERT_GT(vc->controls.throttle, 0.0f);
  Destroy(vc);
  rig.Seconds(1.0f);  // nothing to drive, and nothing read of the old controller
  auto* added = car.AddComponent<VehicleController>();
  added->canControl = true;
  const float from = car.position().z;
  rig.Seconds(2.0f);
  EXPECT_GT(added->controls.throttle, 0.0f);
  EXPECT_GT(car.position().z, from + 5.0f);
}

TEST_F(AiTest, GetsPastACarParkedInItsLane) {
  VehicleController* parked = rig.Car(Vec3(0, 0, 60), 0.0f);
  parked->canControl = false;
  VehicleController* vc = AiCar(Vec3(0, 0, 2), 0.0f);
  vc->canControl = true;
  float closest = std::numeric_limits<float>::max();
  for (int i = 0; i < 12 * 50; ++i) {
    rig.Steps(1);
    closest = std::min(closest, glm::length(vc->gameObject().position() - parked->gameObject().position()));
  }
  EXPECT_GT(vc->gameObject().position().z, 100.0f) << "passed it";
  EXPECT_GT(closest, 2.2f) << "without touching (cars are 1.9 m wide)";
  EXPECT_NEAR(parked->gameObject().position().z, 60.0f, 0.05f);
}

TEST_F(AiTest, BacksOutWhenStuckThenStartsOverOnThePath) {
  // A wall across the whole road.
  rig.Box("Wall", Vec3(0, 0, 40), Vec3(30, 2, 1), false);
  VehicleController* vc = AiCar(Vec3(0, 0, 2), 0.0f);
  vc->canControl = true;
  AiDriver* ai = Ai(vc);
  int firstBackOut = -1, firstReset = -1;
  Vec3 afterReset(0.0f);
  float headingAfterReset = -1;
  for (int i = 0; i < 20 * 50 && firstReset < 0; ++i) {
    rig.Steps(1);
    if (firstBackOut < 0 && ai->recoveries > 0) firstBackOut = i;
    if (ai->resets > 0) {
      firstReset = i;
      afterReset = vc->gameObject().position();
      headingAfterReset = HeadingDeg(vc->gameObject().rotation());
    }
  }
  ASSERT_GE(firstBackOut, 0) << "backed out";
  ASSERT_GE(firstReset, 0) << "put back onto the path";
  EXPECT_LT(firstBackOut, firstReset);
  EXPECT_LT(std::abs(afterReset.x), 0.5f * path->width) << "on the road";
  EXPECT_NEAR(DeltaAngleDeg(headingAfterReset, 0.0f), 0.0f, 1.0f) << "facing along the path";
}

TEST_F(AiTest, TheAutopilotFindsThePathAndOutranksThePlayersInput) {
  SceneObject* car = rig.scene->CreateObject("Player 5");
  car->tag = "Player";
  CarParts parts = AssembleCar(*car, false);
  EXPECT_FALSE(parts.ai->enabled()) << "the player's AI starts switched off";
  parts.controller->canControl = true;
  Input::Reset();
  Input::State().axes["Vertical"] = -1.0f;  // the player brakes (and would reverse)
  rig.Seconds(1.0f);
  EXPECT_LT(parts.controller->forwardSpeed, 0.0f) << "the player's input drives";
  parts.ai->SetEnabled(true);
  rig.Seconds(6.0f);
  EXPECT_GT(parts.controller->forwardSpeed, 20.0f) << "the autopilot drives, whatever the input says";
  EXPECT_EQ(parts.ai->waypointPath.get(), path);
  Input::Reset();
}

}  // namespace
