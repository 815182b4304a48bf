/*
 * Checks how cars are placed in race order along a line of waypoints. In most tests a car's
 * TrackPoint projects it onto its current segment, may step the segment index, and reports a
 * Players record; RankManager orders the newest record of each name and writes the "place . name"
 * lines, from which the player's place also follows. Other tests skip the geometry and feed
 * records straight to RankManager. Build has to run before AddCar, since cars go into the scene it
 * loads, and positions count only once a frame has run.
 */
#include "race/standings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "car_fixtures.h"
#include "core/object_names.h"
#include "race/player_script.h"

using namespace zv;
using zv::testing::FakeRaceController;
using zv::testing::LoadNow;

namespace {

// A reference that no longer resolves becomes "<gone>", so a stale waypoint shows up as a readable
// mismatch instead of being dereferenced.
std::vector<std::string> Names(const std::vector<Ref<SceneObject>>& v) {
  std::vector<std::string> out;
  for (auto& r : v) out.push_back(r ? r->name : "<gone>");
  return out;
}

// A scene with one progress line ("Rank Waypoints" under a level object) and a rank manager with six
// standings lines.
struct StandingsTest : ::testing::Test {
  Engine engine;
  SceneObject* level = nullptr;
  SceneObject* line = nullptr;
  WaypointsManager* wm = nullptr;
  RankManager* rm = nullptr;
  std::vector<TextLabel*> labels;
  std::unique_ptr<FakeRaceController> race;

  // Waypoints become children in the order given, so a waypoint's index equals its index in
  // `points`. An empty list suits tests that add their own nodes or send reports by hand. `labels`
  // is appended to and not cleared, so call this once per test.
  void Build(const std::vector<Vec3>& points) {
    LoadNow(engine, [&](Scene& s) {
      level = s.CreateObject("Level 0");
      line = level->CreateChild(names::kRankWaypoints);
      for (std::size_t i = 0; i < points.size(); ++i)
        line->CreateChild("WP" + std::to_string(i))->localPosition = points[i];
      wm = line->AddComponent<WaypointsManager>();
      SceneObject* panel = s.CreateObject("Standings");
      rm = panel->AddComponent<RankManager>();
      for (int i = 0; i < 6; ++i) {
        SceneObject* l = panel->CreateChild("Line " + std::to_string(i));
        // Lines start hidden so that a test can tell which ones the rank manager switched on.
        l->SetActive(false);
        labels.push_back(l->AddComponent<TextLabel>());
        rm->txtRanks.emplace_back(labels.back());
      }
    });
    // Made after the load because it is built into the scene that is now active. Racer counts set
    // on it by a test still take effect, as they are read during the first frame.
    race = std::make_unique<FakeRaceController>(*engine.activeScene());
  }
  // Released here, while the engine and its scene still exist.
  void TearDown() override { race.reset(); }

  // `index` is the segment the car starts on: segment i runs from waypoint i to waypoint i + 1. It
  // is set before the first frame, so that frame already measures against it.
  SceneObject* AddCar(const std::string& name, Vec3 at, int index = 0) {
    SceneObject* car = engine.activeScene()->CreateObject(name);
    car->localPosition = at;
    car->AddComponent<TrackPoint>()->activeWaypointIndex = index;
    return car;
  }
  // `n` must not exceed the six labels that Build creates; there is no range check.
  std::vector<std::string> Lines(std::size_t n) const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(labels[i]->text);
    return out;
  }
  // Makes the record a car would send, so ordering can be tested with exact indices and distances
  // and no waypoints at all.
  static Players Report(std::string name, int idx, float dist) {
    Players p;
    p.name = std::move(name);
    p.activeWaypointIndex = idx;
    p.distanceToWaypoint = dist;
    return p;
  }
};

}  // namespace

TEST_F(StandingsTest, WaypointsAreActiveDescendantsInHierarchyOrderRebuiltEachFrame) {
  Build({});
  SceneObject* a = line->CreateChild("A");
  SceneObject* a1 = a->CreateChild("A1");
  a1->CreateChild("A1x");
  SceneObject* b = line->CreateChild("B");
  b->CreateChild("B1");
  line->CreateChild("C");
  // The nodes were added after Build, so the list is rebuilt by hand here; later changes are
  // picked up by the rebuild within a frame.
  wm->ResetWaypoints();
  EXPECT_EQ(Names(wm->waypoints), (std::vector<std::string>{"A", "A1", "A1x", "B", "B1", "C"}))
      << "depth first, parents before children, the manager's own node left out";

  b->SetActive(false);  // drops out with its subtree, at the next frame's rebuild
  engine.Frame(1.0f / 60);
  EXPECT_EQ(Names(wm->waypoints), (std::vector<std::string>{"A", "A1", "A1x", "C"}));
  b->SetActive(true);
  engine.Frame(1.0f / 60);
  EXPECT_EQ(wm->waypoints.size(), 6u);
}

TEST_F(StandingsTest, OnlyTheActiveLevelsManagerIsTheInstance) {
  Build({{0, 0, 0}, {10, 0, 0}});
  EXPECT_EQ(WaypointsManager::instance, wm);
  // A second level, inactive as level objects are until raced, built into the live scene.
  SceneObject* other = engine.activeScene()->CreateObject("Level 1");
  // Switched off before its manager is added, so the manager is never active at any moment of its
  // creation.
  other->SetActive(false);
  auto* otherWm = other->CreateChild(names::kRankWaypoints)->AddComponent<WaypointsManager>();
  EXPECT_EQ(WaypointsManager::instance, wm) << "an inactive level's manager never registers";
  // The old level goes off before the new one comes on. With both off, as at the end of this test,
  // the instance is null, so users of it must allow for that.
  level->SetActive(false);
  other->SetActive(true);
  EXPECT_EQ(WaypointsManager::instance, otherWm);
  other->SetActive(false);
  EXPECT_EQ(WaypointsManager::instance, nullptr);
}

TEST_F(StandingsTest, MarkerIsANewRootObjectNamedAfterTheCar) {
  Build({{0, 0, 0}, {10, 0, 0}});
  SceneObject* car = AddCar("Player 2", {4, 0, 3});
  engine.Frame(1.0f / 60);
  auto* tp = car->GetComponent<TrackPoint>();
  ASSERT_TRUE(tp->trackPoint);
  EXPECT_EQ(tp->trackPoint->name, "TrackPoint_Player 2");
  EXPECT_EQ(tp->trackPoint->parent(), nullptr);
  // The car is at (4, 0, 3) beside the segment from x = 0 to x = 10. Projection drops the sideways
  // 3 and keeps x = 4, which leaves 6 to the end and 4 back to the start.
  EXPECT_EQ(tp->trackPoint->position(), Vec3(4, 0, 0)) << "the car's projection onto its segment";
  EXPECT_FLOAT_EQ(tp->distanceToEndPoint, 6.0f);
  EXPECT_FLOAT_EQ(tp->distanceToStartPoint, 4.0f);
}

// One frame of a car on the line (0,0,0) - (10,0,0) - (20,0,0), or on a slope where given.
struct StepCase {
  const char* what;
  std::vector<Vec3> line;
  Vec3 car;
  int indexBefore;
  int indexAfter;
  float reported;  // distanceToWaypoint of the report: measured before the step
  Vec3 marker;
};

// Two limits show in the numbers. A car 0.05 short of a waypoint advances and one 0.15 short does
// not, so the threshold lies between them. On the slope, x is held at 10 but the height stays 6,
// so the marker is still 1 away from the waypoint at height 5 and the index does not move.
TEST_F(StandingsTest, OneFrameOfProjectionMeasureAndStep) {
  const std::vector<Vec3> flat = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
  const std::vector<Vec3> slope = {{0, 0, 0}, {10, 5, 0}, {20, 5, 0}};
  const std::vector<StepCase> cases = {
      {"mid-segment, off to the side", flat, {5, 0, 2}, 0, 0, 5.0f, {5, 0, 0}},
      // A step is reported with the distance on the segment stepped to, so that the car's place agrees
      // with where it is.
      {"exactly on the next waypoint: advances, measured on the new segment", flat, {10, 0, 0}, 0, 1, 10.0f,
       {10, 0, 0}},
      {"within the advancing threshold: marker on the new segment's start", flat, {9.95f, 0, 0}, 0, 1, 10.0f,
       {10, 0, 0}},
      {"just outside the advancing threshold", flat, {9.85f, 0, 0}, 0, 0, 0.15f, {9.85f, 0, 0}},
      {"behind its segment: steps back, measured on the segment behind", flat, {4, 0, 0}, 1, 0, 6.0f,
       {4, 0, 0}},
      {"behind the first segment: never below 0", flat, {-5, 0, 0}, 0, 0, 10.0f, {0, 0, 0}},
      {"past the last waypoint: stays, distance 0", flat, {30, 0, 3}, 2, 2, 0.0f, {20, 0, 0}},
      {"past a slope's end: height not clamped, so no step", slope, {12, 6, 0}, 0, 0, 1.0f, {10, 6, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own engine, so no index, marker or earlier report carries over from the
    // case before. The fixture's own engine and Build are not used.
    Engine e;
    TrackPoint* tp = nullptr;
    RankManager* ranks = nullptr;
    LoadNow(e, [&](Scene& s) {
      SceneObject* l = s.CreateObject(names::kRankWaypoints);
      for (std::size_t i = 0; i < c.line.size(); ++i) l->CreateChild("WP" + std::to_string(i))->localPosition = c.line[i];
      l->AddComponent<WaypointsManager>();
      ranks = s.CreateObject("Standings")->AddComponent<RankManager>();
      ranks->txtRanks.emplace_back(s.CreateObject("Line")->AddComponent<TextLabel>());
      SceneObject* car = s.CreateObject("Player 1");
      car->localPosition = c.car;
      tp = car->AddComponent<TrackPoint>();
      tp->activeWaypointIndex = c.indexBefore;
    });
    e.Frame(1.0f / 60);
    EXPECT_EQ(tp->activeWaypointIndex, c.indexAfter);
    ASSERT_EQ(ranks->players().size(), 1u);
    // Index and distance must describe the same segment. A car at x = 4 with index 1 drops to
    // index 0 and reports 10 - 4 = 6, measured on the segment it dropped to.
    EXPECT_EQ(ranks->players()[0].activeWaypointIndex, c.indexAfter) << "the report carries the new index";
    EXPECT_NEAR(ranks->players()[0].distanceToWaypoint, c.reported, 1e-4f);
    EXPECT_NEAR(glm::distance(tp->trackPoint->position(), c.marker), 0.0f, 1e-4f);
  }
}

TEST_F(StandingsTest, DrivingBackwardsDropsOneSegmentPerFrameDownToTheFirst) {
  Build({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
  // At x = -2 the car is behind every segment but starts on index 2. It loses one index in each of
  // the first two frames and then stays at 0.
  SceneObject* car = AddCar("Player 1", {-2, 0, 0}, 2);
  auto* tp = car->GetComponent<TrackPoint>();
  std::vector<int> seen;
  for (int f = 0; f < 4; ++f) {
    engine.Frame(1.0f / 60);
    seen.push_back(tp->activeWaypointIndex);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 0, 0, 0}));
}

TEST_F(StandingsTest, OrderByIndexThenDistanceThenFirstReport) {
  Build({});
  struct Case {
    const char* what;
    std::vector<Players> reports;
    std::vector<std::string> lines;
  };
  // The segment index decides first: index 2 with 50 to go beats index 1 with 2 to go. Distance
  // matters only within one segment, and first-report order only when both are equal.
  const std::vector<Case> cases = {
      {"later segment first whatever the distance",
       {Report("Player 1", 1, 2.0f), Report("Player 2", 2, 50.0f), Report("Player 3", 0, 0.5f)},
       {"1 . Player 2", "2 . Player 1", "3 . Player 3"}},
      {"same segment: nearer the end first",
       {Report("Player 1", 1, 8.0f), Report("Player 2", 1, 3.0f), Report("Player 3", 1, 5.0f)},
       {"1 . Player 2", "2 . Player 3", "3 . Player 1"}},
      {"full ties keep the order in which the names first reported",
       {Report("Player 3", 4, 0.0f), Report("Player 1", 4, 0.0f), Report("Player 2", 4, 0.0f)},
       {"1 . Player 3", "2 . Player 1", "3 . Player 2"}},
      {"a known name keeps its tie-break place with its new record",
       {Report("Player 1", 2, 1.0f), Report("Player 2", 2, 1.0f), Report("Player 1", 2, 1.0f)},
       {"1 . Player 1", "2 . Player 2", ""}},
      {"the newest record of a name counts",
       {Report("Player 1", 3, 1.0f), Report("Player 2", 2, 1.0f), Report("Player 1", 1, 1.0f)},
       {"1 . Player 2", "2 . Player 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting again empties the table between cases. The fourth case depends on it: its third
    // line must stay blank although the case before reported a third name.
    rm->Start();
    for (auto* l : labels) l->text.clear();
    // The lines are rewritten by the report itself; no frame runs before they are read.
    for (const auto& r : c.reports) rm->SetRank(r);
    EXPECT_EQ(Lines(c.lines.size()), c.lines);
  }
}

TEST_F(StandingsTest, TiesStayInFirstReportOrderInALargeField) {
  // Enough cars that a sort which is not stable would shuffle the ties.
  Build({});
  rm->txtRanks.clear();  // a panel too short for the field is logged, not a fault of the order
  std::vector<std::string> expected[3];
  for (int k = 0; k < 60; ++k) {
    const std::string name = "Car " + std::to_string(k);
    const int idx = k % 3;
    rm->SetRank(Report(name, idx, 4.0f));
    // A higher index ranks higher, so index 2 goes into group 0. The wanted order is Car 2, 5, 8
    // and so on, then 1, 4, 7, then 0, 3, 6. All distances are equal, so within a group only
    // report order can decide.
    expected[2 - idx].push_back(name);
  }
  std::vector<std::string> want, got;
  for (auto& group : expected) want.insert(want.end(), group.begin(), group.end());
  for (const Players& p : rm->Ordered()) got.push_back(p.name);
  EXPECT_EQ(got, want);
}

TEST_F(StandingsTest, ThreeCarsWithTheAiCarPlayer2Leading) {
  Build({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}});
  AddCar("Player 1", {20, 0, 0});
  AddCar("Player 2", {130, 0, 0}, 1);
  SceneObject* player = AddCar("Player 3", {60, 0, 0});
  player->AddComponent<VehicleController>()->SetEnabled(false);
  auto* ps = player->AddComponent<PlayerScript>();
  race->gm->playerCar_inScene = player;
  race->gm->totalAiCars = 2;
  engine.Frame(1.0f / 60);
  // Player 2 is already on segment 1. The other two share segment 0, where Player 3 at x = 60 has
  // 40 left and Player 1 at x = 20 has 80 left.
  EXPECT_EQ(Lines(3), (std::vector<std::string>{"1 . Player 2", "2 . Player 3", "3 . Player 1"}));
  EXPECT_EQ(ps->position, 2);
}

TEST_F(StandingsTest, StartShowsOneLinePerRacer) {
  Build({{0, 0, 0}, {10, 0, 0}});
  race->gm->totalAiCars = 4;
  engine.Frame(1.0f / 60);
  std::vector<bool> shown;
  for (auto* l : labels) shown.push_back(l->gameObject().activeSelf());
  // Four AI cars and the player make five lines; the sixth stays hidden.
  EXPECT_EQ(shown, (std::vector<bool>{true, true, true, true, true, false}));
}

TEST(PlayersTest, TextFormIsIndexThenName) {
  Players p;
  p.SetName("Player 4");
  p.SetActiveWaypointIndex(12);
  EXPECT_EQ(p.ToString(), "12__Player 4");
}

// A car entering a new segment must not jump ahead, for one frame, of a car further along that segment:
// the panel and the player's POSITION agree with the cars' real order on every frame.
TEST_F(StandingsTest, EnteringASegmentNeverSwapsPlacesForAFrame) {
  Build({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
  // The leader has 5 left on segment 1. When the follower crosses x = 10 it must report about 10
  // left on that segment. Sending the new index with the old segment's remainder, close to 0,
  // would put it first for one frame.
  SceneObject* ahead = AddCar("Player 1", {15, 0, 0}, 1);
  SceneObject* behind = AddCar("Player 2", {8, 0, 0}, 0);
  behind->AddComponent<VehicleController>()->SetEnabled(false);
  auto* ps = behind->AddComponent<PlayerScript>();
  race->gm->playerCar_inScene = behind;
  race->gm->totalAiCars = 1;
  std::vector<std::string> leaders;
  for (int f = 0; f < 40; ++f) {
    behind->localPosition.x += 0.1f;  // 8 m to 12 m: across waypoint 1, still behind the leader
    engine.Frame(1.0f / 60);
    leaders.push_back(labels[0]->text);
    EXPECT_EQ(ps->position, 2) << "frame " << f;
  }
  EXPECT_EQ(std::count(leaders.begin(), leaders.end(), "1 . Player 1"), 40);
  // Proves the follower did cross the waypoint; otherwise the checks above would pass without
  // testing the crossing.
  EXPECT_EQ(behind->GetComponent<TrackPoint>()->activeWaypointIndex, 1);
  (void)ahead;
}

// A field of cars overtaking one another: after every frame the panel and the player's place are those
// of the whole field's newest reports in order, also on frames where a car stopped reporting (its last
// report stays in the table) and once it reports again.
TEST_F(StandingsTest, PanelFollowsTheFieldEveryFrameAlsoWhenACarFallsSilent) {
  std::vector<Vec3> points;
  // The line is 400 long. The fastest car covers 0.95 x 240 = 228, so no car reaches the end,
  // where ties at distance 0 would blur the order.
  for (int i = 0; i <= 40; ++i) points.push_back({10.0f * static_cast<float>(i), 0, 0});
  Build(points);
  rm->txtRanks.pop_back();  // five lines for five cars
  struct Car {
    SceneObject* o;
    float speed;  // metres a frame
  };
  std::vector<Car> cars;
  // The faster a car is, the further back it starts, which forces overtaking during the run.
  const float starts[] = {12, 9, 6, 3, 0};
  const float speeds[] = {0.50f, 0.61f, 0.74f, 0.83f, 0.95f};
  for (int k = 0; k < 5; ++k)
    cars.push_back({AddCar("Player " + std::to_string(k + 1), {starts[k], 0, 0}), speeds[k]});
  SceneObject* player = cars[2].o;
  player->AddComponent<VehicleController>()->SetEnabled(false);
  auto* ps = player->AddComponent<PlayerScript>();
  race->gm->playerCar_inScene = player;
  race->gm->totalAiCars = 4;
  for (int f = 0; f < 240; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    if (f == 100) cars[1].o->SetActive(false);  // falls silent ...
    if (f == 130) cars[1].o->SetActive(true);   // ... and reports again
    // The silent car is moved too. Over its 30 silent frames it gains about 18, more than one
    // segment, so it comes back with an index that is out of date.
    for (Car& c : cars) c.o->localPosition.x += c.speed;
    engine.Frame(1.0f / 60);
    // The expected lines come from the table itself. The loop therefore checks that panel and
    // player agree with the table, not that the order is right; only the final leader is checked
    // against the cars' speeds.
    const std::vector<Players> order = rm->Ordered();
    // Stays five during the silent frames, because a car that stops reporting keeps its last
    // record.
    ASSERT_EQ(order.size(), 5u);
    std::vector<std::string> want;
    for (std::size_t k = 0; k < order.size(); ++k) {
      want.push_back(std::to_string(k + 1) + " . " + order[k].name);
      if (order[k].name == player->name) {
        EXPECT_EQ(ps->position, static_cast<int>(k) + 1);
      }
    }
    ASSERT_EQ(Lines(5), want);
  }
  EXPECT_EQ(labels[0]->text, "1 . Player 5") << "the fastest car leads in the end";
}
