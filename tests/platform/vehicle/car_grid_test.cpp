#include "platform/vehicle/car_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "vehicle_rig.h"

using namespace zv;

namespace {

// The cars a driver looks at, measured as the AI measures them, from a list of candidates in order.
std::vector<int> Within(const std::vector<Vec2>& places, const std::vector<int>& candidates, Vec2 at, float radius) {
  std::vector<int> out;
  for (int i : candidates) {
    const Vec2 rel(places[static_cast<std::size_t>(i)].x - at.x, places[static_cast<std::size_t>(i)].y - at.y);
    if (glm::dot(rel, rel) > radius * radius) continue;
    out.push_back(i);
  }
  return out;
}

std::vector<int> Everyone(std::size_t n) {
  std::vector<int> all;
  for (std::size_t i = 0; i < n; ++i) all.push_back(static_cast<int>(i));
  return all;
}

struct Field {
  const char* name;
  float spread;     // m: the field's size
  float origin;     // m: where it lies
  float radius;     // m: the query's
  bool clumped;     // packs of cars nose to tail, as on a road
};

void PrintTo(const Field& f, std::ostream* os) {
  *os << f.name << " (" << f.spread << " m from " << f.origin << ", radius " << f.radius << (f.clumped ? ", in packs)" : ")");
}

class CarGridProperty : public ::testing::TestWithParam<Field> {};

// On randomised fields, the grid's candidates measured as the AI measures them are exactly the cars a
// scan of every car finds, in the same order: the query never misses a car, whatever its place.
TEST_P(CarGridProperty, FindsWhatAScanOfEveryCarFinds) {
  const Field f = GetParam();
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int round = 0; round < 40; ++round) {
    std::size_t n = 1 + static_cast<std::size_t>(u(rng) * 300.0f);
    std::vector<Vec2> places;
    for (std::size_t i = 0; i < n; ++i) {
      Vec2 p(f.origin + f.spread * u(rng), f.origin + f.spread * u(rng));
      if (f.clumped && i > 0 && u(rng) < 0.7f) p = places.back() + Vec2(u(rng) * 6.0f - 3.0f, u(rng) * 9.0f);
      if (u(rng) < 0.05f) p = Vec2(std::round(p.x / CarGrid::kCell) * CarGrid::kCell, p.y);  // on a cell edge
      places.push_back(p);
    }
    // Rings of cars at the query's radius around a few of them (a hair inside or outside, as it rounds).
    std::vector<Vec2> anchors;
    for (int a = 0; a < 8; ++a) {
      const Vec2 at = places[static_cast<std::size_t>(u(rng) * static_cast<float>(n - 1))];
      anchors.push_back(at);
      for (int k = 0; k < 12; ++k) {
        const float angle = 6.2831853f * u(rng);
        places.push_back(at + f.radius * Vec2(std::cos(angle), std::sin(angle)));
      }
    }
    n = places.size();
    CarGrid grid;
    grid.Build(places);
    std::vector<int> candidates, unordered;
    for (int q = 0; q < 50; ++q) {
      Vec2 at = places[static_cast<std::size_t>(u(rng) * static_cast<float>(n - 1))];
      if (q % 3 == 0) at = Vec2(f.origin + f.spread * u(rng), f.origin + f.spread * u(rng));
      if (q % 3 == 1) at = anchors[static_cast<std::size_t>(q / 3) % anchors.size()];
      grid.QueryAnyOrder(at, f.radius, unordered);
      grid.Query(at, f.radius, candidates);
      EXPECT_TRUE(std::is_sorted(candidates.begin(), candidates.end()));
      std::sort(unordered.begin(), unordered.end());
      EXPECT_EQ(unordered, candidates) << "in any order, the same cars";
      std::vector<int> within;
      grid.QueryWithin(at, f.radius, within);
      std::sort(within.begin(), within.end());
      ASSERT_EQ(within, Within(places, Everyone(n), at, f.radius)) << "measured by the grid: exactly the cars in range";
      ASSERT_EQ(Within(places, candidates, at, f.radius), Within(places, Everyone(n), at, f.radius))
          << "round " << round << ", query " << q << " at " << at.x << "," << at.y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CarGridProperty,
    ::testing::Values(Field{"RoadPacks", 3000.0f, -1500.0f, 70.0f, true}, Field{"Scattered", 600.0f, 0.0f, 70.0f, false},
                      Field{"FarFromTheOrigin", 2000.0f, 1.0e6f, 70.0f, true},
                      Field{"SmallRadius", 200.0f, -100.0f, 2.5f, false}, Field{"WiderThanTheField", 100.0f, 0.0f, 500.0f, false},
                      Field{"NoRadius", 50.0f, 0.0f, 0.0f, true}),
    [](const ::testing::TestParamInfo<Field>& i) { return std::string(i.param.name); });

TEST(CarGrid, PlacesAndPointsThatAreNotNumbersCountAsNear) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Vec2> places = {{0, 0}, {nan, 5}, {500, 500}, {10, 0}};
  CarGrid grid;
  grid.Build(places);
  std::vector<int> out;
  grid.Query(Vec2(0, 0), 70.0f, out);
  EXPECT_EQ(Within(places, out, Vec2(0, 0), 70.0f), Within(places, Everyone(4), Vec2(0, 0), 70.0f));
  EXPECT_EQ(Within(places, out, Vec2(0, 0), 70.0f), (std::vector<int>{0, 1, 3}))
      << "a scan would count the car that is not a number";
  grid.Query(Vec2(nan, 0), 70.0f, out);
  EXPECT_EQ(out, Everyone(4)) << "from a point that is not a number, every car";
  grid.QueryWithin(Vec2(0, 0), 70.0f, out);
  std::sort(out.begin(), out.end());
  EXPECT_EQ(out, (std::vector<int>{0, 1, 3}));
  for (const Vec2 at : {Vec2(nan, 0), Vec2(0, nan)}) {
    grid.QueryWithin(at, 70.0f, out);
    std::sort(out.begin(), out.end());
    EXPECT_EQ(out, Everyone(4)) << "from a point that is not a number, every car, as a scan measures";
  }
  grid.QueryWithin(Vec2(0, 0), nan, out);
  std::sort(out.begin(), out.end());
  EXPECT_EQ(out, Everyone(4)) << "a radius that is not a number keeps every car, as a scan measures";
}

// Filing the cars again a step later (most of them in the same cells, some far away, some that stop
// or start being numbers, one more or one fewer) gives exactly the answers, in the same order, of a
// grid that files them afresh.
TEST(CarGrid, FilingMovedCarsAgainAnswersAsAFreshFiling) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<Vec2> places;
  for (int i = 0; i < 400; ++i) places.emplace_back(2000.0f * u(rng) - 1000.0f, 2000.0f * u(rng) - 1000.0f);
  CarGrid grid;
  grid.Build(places);
  for (int round = 0; round < 30; ++round) {
    for (Vec2& p : places) {
      const float r = u(rng);
      if (std::isnan(p.x)) {
        if (r < 0.5f) p = Vec2(100.0f * u(rng), 100.0f * u(rng));
      } else if (r < 0.02f) {
        p = Vec2(2000.0f * u(rng) - 1000.0f, 2000.0f * u(rng) - 1000.0f);  // put somewhere else
      } else if (r < 0.03f) {
        p = Vec2(nan, p.y);
      } else {
        p += Vec2(4.0f * u(rng) - 2.0f, 4.0f * u(rng) - 2.0f);  // a step of driving
      }
    }
    if (round == 10) places.emplace_back(5.0f, 5.0f);
    if (round == 20) places.pop_back();
    if (round == 25)  // everyone somewhere else: more to sort than a step's driving
      for (Vec2& p : places) p = Vec2(2000.0f * u(rng) - 1000.0f, 2000.0f * u(rng) - 1000.0f);
    grid.Build(places);
    CarGrid fresh;
    fresh.Build(places);
    ASSERT_EQ(grid.size(), places.size());
    std::vector<int> a, b;
    for (int q = 0; q < 20; ++q) {
      const Vec2 at(2000.0f * u(rng) - 1000.0f, 2000.0f * u(rng) - 1000.0f);
      grid.QueryAnyOrder(at, 150.0f, a);
      fresh.QueryAnyOrder(at, 150.0f, b);
      ASSERT_EQ(a, b) << "round " << round;
      grid.QueryWithin(at, 150.0f, a);
      fresh.QueryWithin(at, 150.0f, b);
      ASSERT_EQ(a, b) << "round " << round;
      std::sort(a.begin(), a.end());
      ASSERT_EQ(a, Within(places, Everyone(places.size()), at, 150.0f)) << "round " << round;
    }
  }
}

// The world's query follows the cars: each step, after a teleport, and when a car goes.
TEST(CarsNear, FollowsTheCarsBetweenAndWithinSteps) {
  test::VehicleRig rig;
  std::vector<VehicleController*> cars;
  for (int i = 0; i < 6; ++i) cars.push_back(rig.Car(Vec3(200.0f * static_cast<float>(i), 0, 0)));
  rig.Steps(1);
  std::vector<CarBody*> out;
  auto near = [&](Vec2 at) {
    rig.world->CarsNear(at, 70.0f, out);
    std::vector<std::string> names;
    for (CarBody* c : out)
      if (glm::length(Vec2(c->gameObject().position().x, c->gameObject().position().z) - at) <= 70.0f)
        names.push_back(c->gameObject().name);
    return names;
  };
  EXPECT_EQ(near(Vec2(400, 0)), (std::vector<std::string>{"Car 3"}));
  // A teleport within the step is seen at once.
  cars[5]->gameObject().GetComponent<CarBody>()->Teleport(Vec3(410, 0, 5), 0.0f);
  EXPECT_EQ(near(Vec2(400, 0)), (std::vector<std::string>{"Car 3", "Car 6"})) << "in creation order";
  // Driving: after a step the cars are where the physics put them.
  cars[0]->controls.throttle = 1.0f;
  rig.Seconds(4.0f);
  const Vec3 p = cars[0]->gameObject().position();
  ASSERT_GT(p.z, 30.0f);
  EXPECT_EQ(near(Vec2(p.x, p.z + 60.0f)), (std::vector<std::string>{"Car 1"}));
  // A car that goes (switched off within the step, or destroyed) is never reported again.
  cars[2]->gameObject().SetActive(false);
  EXPECT_EQ(near(Vec2(400, 0)), (std::vector<std::string>{"Car 6"}));
  rig.engine.Destroy(&cars[5]->gameObject());
  rig.Steps(1);
  EXPECT_TRUE(near(Vec2(400, 0)).empty());
}

}  // namespace
