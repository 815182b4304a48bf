/*
 * Follows a track from JSON text to a finished race. The loader tests write files to the test
 * directory and check either the TrackDef that comes back or an error naming the file and the
 * field. LevelContent builds twenty inactive levels in a gameplay scene and inspects what
 * BuildTrackLevels leaves there: named parts, grid placement and physics bodies. EveryTrack and
 * TrialRace then run whole races through RunTrial, where the seed decides how the race goes. Each
 * test makes its own engine, files or trial, so none depends on another having run.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/track_builder.h"
#include "content/track_def.h"
#include "content/track_trial.h"
#include "core/object_names.h"
#include "core/scene_names.h"
#include "core/tags.h"
#include "platform/engine/engine.h"
#include "platform/vehicle/vehicle.h"

using namespace zv;

namespace {

// ---------------------------------------------------------------- loading

std::filesystem::path WriteTemp(const std::string& name, const std::string& text) {
  // A file of the same name is overwritten, so each caller passes a name that no other test uses.
  std::filesystem::path p = std::filesystem::path(::testing::TempDir()) / name;
  std::ofstream(p) << text;
  return p;
}

// A small valid circuit: an oval of 16 points, 14 m wide.
std::string Oval(const std::string& extra = "", const std::string& checkpoints = "[0.25, 0.5, 0.75]",
                 const std::string& width = "14") {
  // The arguments are raw JSON text, which lets a case put in a value of the wrong type. The extra
  // text lands between the points and the closing brace, so it must begin with a comma.
  std::string pts;
  for (int i = 0; i < 16; ++i) {
    // Steps of 22.5 degrees starting on the z axis: point 0 is (0, 110) and point 4 is (200, 0).
    // The first point is not repeated at the end; the loop flag closes the circuit.
    const float a = 6.2831853f * static_cast<float>(i) / 16.0f;
    pts += (i ? ", " : "") + std::string("[") + std::to_string(200.0f * std::sin(a)) + ", " +
           std::to_string(110.0f * std::cos(a)) + "]";
  }
  return R"({"name": "Test Oval", "loop": true, "width": )" + width + R"(, "checkpoints": )" + checkpoints +
         R"(, "points": [)" + pts + "]" + extra + "}";
}

TEST(TrackLoader, EveryShippedTrackLoads) {
  std::set<std::string> names;
  for (int level : kRacedLevels) {
    const std::filesystem::path p = TracksDir() / TrackFileForLevel(level);
    TrackDef d;
    // The macro runs its statement in a scope of its own, so d is declared before it to stay
    // usable afterwards.
    ASSERT_NO_THROW(d = LoadTrack(p)) << p;
    EXPECT_FALSE(d.name.empty());
    EXPECT_GE(d.checkpoints.size(), 3u);
    names.insert(d.name);
    const TrackGeometry g = BuildGeometry(d);
    EXPECT_GE(g.raceLength, 1000.0f) << d.name;
  }
  // The set drops repeated names, so two raced levels sharing a track name make the count fall
  // short.
  EXPECT_EQ(names.size(), std::size(kRacedLevels)) << "seven distinct tracks";
}

TEST(TrackLoader, AValidFileWithDefaults) {
  const auto p = WriteTemp("valid.json", Oval());
  const TrackDef d = LoadTrack(p);
  EXPECT_EQ(d.name, "Test Oval");
  EXPECT_TRUE(d.loop);
  EXPECT_TRUE(d.barriers);
  EXPECT_FLOAT_EQ(d.width, 14.0f);
  ASSERT_EQ(d.points.size(), 16u);
  EXPECT_FLOAT_EQ(d.points[0].y, 0.0f) << "height defaults to 0";
  EXPECT_TRUE(d.nos.empty());
  EXPECT_EQ(d.scenery.count, 0);
  const TrackGeometry g = BuildGeometry(d);
  // With half-axes of 200 and 110 m the perimeter is about 995 m; the tolerance leaves room for
  // the curve drawn through only 16 points.
  EXPECT_NEAR(g.length, 1000.0f, 100.0f);  // an ellipse 400 x 220 m
  EXPECT_FLOAT_EQ(g.raceLength, g.length) << "a circuit is raced for one lap";
}

TEST(TrackLoader, TheBuiltInFallbackIsARaceableTrack) {
  const TrackDef d = FallbackTrack();
  // ValidateGeometry reports a bad track by throwing, so getting through it is the whole check.
  EXPECT_NO_THROW(ValidateGeometry(d, BuildGeometry(d)));
}

struct BadCase {
  // Serves both as the file name and as the test's name, so it must be unique and hold only
  // letters, digits and underscores.
  const char* label;
  std::string text;
  const char* field;  // must appear in the message as ": <field>: "
  const char* words;  // and these words
};

class BadTrackFile : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadTrackFile, IsRefusedNamingTheFileAndTheField) {
  const BadCase& c = GetParam();
  const auto p = WriteTemp(std::string(c.label) + ".json", c.text);
  try {
    LoadTrack(p);
    FAIL() << "accepted " << c.label;
  } catch (const std::runtime_error& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find(p.string()), std::string::npos) << m;
    // An empty field marks a fault of the whole file, such as text that is not JSON or a top level
    // that is not an object.
    if (*c.field) {
      // The colons on both sides pin the full path: an error about points[2] does not satisfy a
      // case that expects points.
      EXPECT_NE(m.find(std::string(": ") + c.field + ": "), std::string::npos) << m;
    }
    EXPECT_NE(m.find(c.words), std::string::npos) << m;
  }
}

std::string Without(std::string text, const std::string& cut) {
  // The cut must appear in the text exactly as Oval writes it, spaces included; otherwise find
  // gives npos and erase throws while the cases are being built. Only the first occurrence goes.
  text.erase(text.find(cut), cut.size());
  return text;
}

// The numbers sit clearly on the wrong side of a rule. On a road 14 m wide the edge is 7 m from
// the middle, so a nos offset of 9 is off it. Checkpoint 0.01 is only about 10 m into a lap of
// about 1 km. Points at 100 and 100.5 are half a metre apart, and the second of the pair,
// points[2], is blamed. A width of 1e9 is refused as out of range, while 0 gets the message with
// the 8 .. 30 limits.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadTrackFile,
    ::testing::Values(
        BadCase{"missing_width", Without(Oval(), R"("width": 14, )"), "width", "missing"},
        BadCase{"width_string", Oval("", "[0.25, 0.5, 0.75]", R"("wide")"), "width", "expected a number, got string"},
        BadCase{"width_too_narrow", Oval("", "[0.25, 0.5, 0.75]", "4"), "width", "outside 8 .. 30"},
        BadCase{"missing_points", R"({"name": "X", "loop": true, "width": 12, "checkpoints": [0.2, 0.5, 0.8]})",
                "points", "missing"},
        BadCase{"three_points",
                R"({"name": "X", "loop": true, "width": 12, "checkpoints": [0.2, 0.5, 0.8],
                    "points": [[0, 0], [100, 0], [50, 80]]})",
                "points", "too few points"},
        BadCase{"point_not_numbers",
                R"({"name": "X", "loop": false, "width": 12, "checkpoints": [0.2, 0.5, 0.8],
                    "points": [[0, 0], [0, 100], ["a", 200], [0, 300]]})",
                "points[2][0]", "expected a number"},
        BadCase{"point_too_long",
                R"({"name": "X", "loop": false, "width": 12, "checkpoints": [0.2, 0.5, 0.8],
                    "points": [[0, 0], [0, 100], [0, 200, 1, 5], [0, 300]]})",
                "points[2]", "expected [x, z] or [x, z, y]"},
        BadCase{"loop_is_a_number", Oval().replace(Oval().find("true"), 4, "1"), "loop", "expected true or false"},
        BadCase{"two_checkpoints", Oval("", "[0.3, 0.6]"), "checkpoints", "too few checkpoints"},
        BadCase{"checkpoints_backwards", Oval("", "[0.5, 0.3, 0.8]"), "checkpoints[1]", "not after"},
        BadCase{"checkpoint_on_the_grid", Oval("", "[0.01, 0.5, 0.8]"), "checkpoints[0]", "after the start"},
        BadCase{"nos_without_at", Oval(R"(, "nos": [{"offset": 1}])"), "nos[0].at", "missing"},
        BadCase{"nos_off_the_road", Oval(R"(, "nos": [{"at": 0.5, "offset": 9}])"), "nos[0].offset", "outside"},
        BadCase{"scenery_count", Oval(R"(, "scenery": {"seed": 1, "count": 2.5, "kinds": ["tree"]})"),
                "scenery.count", "whole number"},
        BadCase{"runout_on_a_loop", Oval(R"(, "runout": 100)"), "runout", "point-to-point"},
        BadCase{"hairpin_too_tight",
                R"({"name": "X", "loop": false, "width": 14, "checkpoints": [0.2, 0.5, 0.8],
                    "points": [[0, 0], [0, 200], [0, 400], [10, 410], [20, 400], [20, 200], [20, 0]]})",
                "points", "bends too tightly"},
        BadCase{"crossing_itself",
                R"({"name": "X", "loop": true, "width": 12, "checkpoints": [0.2, 0.5, 0.8],
                    "points": [[0, 0], [300, 300], [300, 0], [0, 300]]})",
                "points", "runs into itself"},
        BadCase{"far_too_long",
                R"({"name": "X", "loop": false, "width": 12, "checkpoints": [0.2, 0.5, 0.8],
                    "points": [[0, 0], [0, 9000000], [1, 9000000], [1, 0]]})",
                "points", "at most 20 km"},
        BadCase{"points_too_close",
                R"({"name": "X", "loop": false, "width": 12, "checkpoints": [0.2, 0.5, 0.8],
                    "points": [[0, 0], [0, 100], [0, 100.5], [0, 300]]})",
                "points[2]", "less than 1 m"},
        BadCase{"misspelt_field", Oval(R"(, "time_limt": 5)"), "time_limt", "unknown field"},
        BadCase{"misspelt_nos_field", Oval(R"(, "nos": [{"at": 0.5, "ofset": 1}])"), "nos[0].ofset", "unknown field"},
        BadCase{"misspelt_grid_field", Oval(R"(, "grid": {"row_gap": 8, "colum_gap": 5})"), "grid.colum_gap",
                "unknown field"},
        BadCase{"misspelt_scenery_field", Oval(R"(, "scenery": {"count": 2, "kinds": ["tree"], "sead": 3})"),
                "scenery.sead", "unknown field"},
        BadCase{"unknown_scenery_kind", Oval(R"(, "scenery": {"count": 2, "kinds": ["tree", "tre"]})"),
                "scenery.kinds[1]", "\"tre\" is not a kind of scenery"},
        BadCase{"width_huge", Oval("", "[0.25, 0.5, 0.75]", "1e9"), "width", "out of range"},
        BadCase{"width_zero", Oval("", "[0.25, 0.5, 0.75]", "0"), "width", "outside 8 .. 30"},
        BadCase{"one_point",
                R"({"name": "X", "loop": true, "width": 12, "checkpoints": [0.2, 0.5, 0.8], "points": [[0, 0]]})",
                "points", "too few points"},
        BadCase{"not_json", "{\"name\": \"X\", ", "", "not valid JSON"},
        BadCase{"an_array", "[1, 2, 3]", "", "expected an object"}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.label); });

TEST(TrackLoader, AMissingFileIsAnErrorNamingIt) {
  const auto p = std::filesystem::path(::testing::TempDir()) / "no_such_track.json";
  try {
    LoadTrack(p);
    FAIL();
  } catch (const std::runtime_error& e) {
    // No field stands between the path and the reason here, because there was no content to find
    // one in.
    EXPECT_NE(std::string(e.what()).find(p.string() + ": cannot open"), std::string::npos) << e.what();
  }
}

// ---------------------------------------------------------------- level content

struct LevelContent : ::testing::Test {
  Engine engine;
  // Filled by the scene's build callback and indexed by level number. The objects belong to the
  // scene, so these pointers are good only while the engine keeps it loaded.
  std::vector<SceneObject*> levels;
  void SetUp() override {
    const int idx = engine.RegisterScene(std::string(scenes::kGamePlay), [this](Scene& s) {
      SceneObject* root = s.CreateObject("Levels");
      for (int i = 0; i < 20; ++i) {
        levels.push_back(root->CreateChild("Level " + std::to_string(i)));
        // Levels start switched off, so a test that needs bodies in the physics world has to
        // activate one and run a frame.
        levels.back()->SetActive(false);
      }
      BuildTrackLevels(s, levels);
    });
    // The callback above runs during this call; before it, levels is empty.
    engine.LoadSceneNow(idx);
  }
};

// The common parts are demanded of levels without a track file too; only the counts of pickups and
// scenery and the barriers are kept for levels that have one.
TEST_F(LevelContent, EveryLevelObjectHasTheNamedPartsOfATrack) {
  std::set<std::string> raced;
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE("level " + std::to_string(i));
    SceneObject* lv = levels[static_cast<std::size_t>(i)];
    ASSERT_NE(lv->GetComponent<TrackSurface>(), nullptr);
    // Each part is asserted before it is used, because FindChild gives null for a missing name and
    // the next line would follow it.
    SceneObject* path = lv->FindChild(names::kWaypoints);
    ASSERT_NE(path, nullptr);
    ASSERT_NE(path->GetComponent<WaypointPath>(), nullptr);
    EXPECT_GE(path->childCount(), 1u);
    SceneObject* grid = lv->FindChild(names::kSpawnPoints);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->childCount(), 5u);
    ASSERT_NE(lv->FindChild(names::kRankWaypoints), nullptr);
    EXPECT_GE(lv->FindChild(names::kRankWaypoints)->childCount(), 2u);
    SceneObject* cps = lv->FindChild(names::kCheckPoints);
    ASSERT_NE(cps, nullptr);
    ASSERT_GE(cps->childCount(), 3u);
    for (std::size_t k = 0; k < cps->childCount(); ++k) {
      // Child order and number must agree, counting from 0, so that either can be used to find a
      // checkpoint.
      EXPECT_EQ(cps->GetChild(k)->name, "CheckPoint " + std::to_string(k));
      auto* box = cps->GetChild(k)->GetComponent<BoxCollider>();
      ASSERT_NE(box, nullptr);
      // A trigger reports a car passing through; a solid box would stop it on the road.
      EXPECT_TRUE(box->isTrigger);
    }
    SceneObject* finish = lv->FindChild(names::kFinishLine);
    ASSERT_NE(finish, nullptr);
    ASSERT_NE(finish->GetComponent<BoxCollider>(), nullptr);
    EXPECT_TRUE(finish->GetComponent<BoxCollider>()->isTrigger);
    SceneObject* pickups = lv->FindChild("Pickups");
    ASSERT_NE(pickups, nullptr);
    for (std::size_t k = 0; k < pickups->childCount(); ++k) EXPECT_EQ(pickups->GetChild(k)->tag, tags::kBoostPickup);
    auto* shape = lv->FindChild(names::kRoad)->GetComponent<TrackShape>();
    ASSERT_NE(shape, nullptr);
    EXPECT_GE(shape->centerLine.size(), 10u);
    if (!TrackFileForLevel(i).empty()) {
      // The set counts distinct names, so the total below fails if two different tracks carry the
      // same name.
      raced.insert(shape->trackName);
      EXPECT_GE(pickups->childCount(), 1u);
      EXPECT_GE(lv->FindChild("Scenery")->childCount(), 10u);
      EXPECT_NE(lv->FindChild("Barriers"), nullptr);
    }
  }
  EXPECT_EQ(raced.size(), 7u);
  EXPECT_NE(engine.activeScene()->FindRoot("Physics"), nullptr);
  EXPECT_NE(PhysicsWorld::Of(engine.activeScene()), nullptr);
}

TEST_F(LevelContent, TheGridStandsPastTheFinishLineWithThePlayerLast) {
  for (int level : kRacedLevels) {
    SCOPED_TRACE("level " + std::to_string(level));
    SceneObject* lv = levels[static_cast<std::size_t>(level)];
    SceneObject* finish = lv->FindChild(names::kFinishLine);
    const Vec3 f = finish->position();
    const Vec3 dir = finish->forward();
    // The gate's depth runs along its own z axis, so half of it is the distance from the centre to
    // the face the cars leave behind.
    const float halfGate = 0.5f * finish->GetComponent<BoxCollider>()->size.z;
    SceneObject* grid = lv->FindChild(names::kSpawnPoints);
    auto* path = lv->FindChild(names::kWaypoints)->GetComponent<WaypointPath>();
    for (std::size_t k = 0; k < grid->childCount(); ++k) {
      const Vec3 p = grid->GetChild(k)->position();
      // Wherever the road goes, no car on the grid reaches back into the finish line.
      EXPECT_GT(glm::length(p - f), halfGate + 2.2f + 3.0f);
      Vec2 road;
      // The spot is projected onto the waypoint path, and the path's direction there comes back in
      // road. World x and z become the x and y of a Vec2.
      path->PointAt(path->Project(Vec2(p.x, p.z), 0.0f, 100.0f), &road);
      const Vec3 fwd = grid->GetChild(k)->forward();
      // The dot product of two unit directions is the cosine of the angle between them; 0.99
      // allows about 8 degrees.
      EXPECT_GT(fwd.x * road.x + fwd.z * road.y, 0.99f) << "facing along the road";
    }
    // Only a circuit has its start beside its finish. On a point-to-point track the line lies at
    // the far end, so being ahead of it means nothing there.
    if (lv->FindChild(names::kRoad)->GetComponent<TrackShape>()->loop) {
      const Vec3 player = grid->GetChild(grid->childCount() - 1)->position();
      EXPECT_GT(glm::dot(player - f, dir), halfGate + 2.2f) << "a circuit's grid lies just after its finish line";
    }
    // No car on the grid stands on a standings waypoint (it would step on and back every frame).
    SceneObject* rank = lv->FindChild(names::kRankWaypoints);
    for (std::size_t k = 0; k < grid->childCount(); ++k) {
      const Vec3 p = grid->GetChild(k)->position();
      const Vec3 fwd = grid->GetChild(k)->forward();
      for (std::size_t r = 0; r < rank->childCount(); ++r) {
        const Vec3 d = rank->GetChild(r)->position() - p;
        // Waypoints more than 12 m away on the ground are out of reach of a car standing still, so
        // their position along its heading is not checked.
        if (std::hypot(d.x, d.z) > 12.0f) continue;
        // Only the distance along the car's heading counts. A waypoint 5 m to the side and 0.4 m
        // ahead would fail, since the car is level with it however far aside it stands.
        EXPECT_GT(std::abs(d.x * fwd.x + d.z * fwd.z), 1.0f) << "spawn " << k << ", rank waypoint " << r;
      }
    }
    // The player's slot (the last child) is behind every AI slot.
    const Vec3 fwd = grid->GetChild(0)->forward();
    const Vec3 playerPos = grid->GetChild(grid->childCount() - 1)->position();
    // Stops one short of the end, leaving out the player's own slot. The gap is measured along the
    // first car's heading, so the sideways distance between columns does not add to it.
    for (std::size_t k = 0; k + 1 < grid->childCount(); ++k)
      EXPECT_GT(glm::dot(grid->GetChild(k)->position() - playerPos, fwd), 3.0f);
  }
}

TEST_F(LevelContent, OnlyTheActiveLevelHasBodies) {
  PhysicsWorld* world = PhysicsWorld::Of(engine.activeScene());
  // Bodies follow activation when a frame runs, so each change of level below is followed by one
  // before the world is asked.
  engine.Frame(0.02f);
  EXPECT_EQ(world->bodyCount(), 0u);
  levels[2]->SetActive(true);
  engine.Frame(0.02f);
  const std::size_t one = world->bodyCount();
  EXPECT_GE(one, 5u) << "walls, gates, pickups";
  // Both switches happen before the next frame, so the world goes straight from one level to the
  // other.
  levels[2]->SetActive(false);
  levels[3]->SetActive(true);
  engine.Frame(0.02f);
  EXPECT_GE(world->bodyCount(), 5u);
  // The body count alone would also pass if level 2 had stayed; the surface shows which level is
  // in force.
  EXPECT_EQ(world->surface(), levels[3]->GetComponent<TrackSurface>()) << "the active level's surface";
}

// ---------------------------------------------------------------- racing

// One level raced over a run of seeds.
struct SeedRun {
  int level;
  // Both ends are included: 1 and 4 mean four races.
  std::uint32_t firstSeed, lastSeed;
};

// One entry per raced level makes each level a test of its own, so a failure names the level and
// the levels can be run separately.
std::vector<SeedRun> EveryLevel(std::uint32_t firstSeed, std::uint32_t lastSeed) {
  std::vector<SeedRun> runs;
  for (int level : kRacedLevels) runs.push_back({level, firstSeed, lastSeed});
  return runs;
}

std::string SeedRunName(const ::testing::TestParamInfo<SeedRun>& p) {
  // Level 2 with seeds 1 to 4 becomes Level2_Seeds1to4. GoogleTest accepts only letters, digits
  // and underscores here.
  return "Level" + std::to_string(p.param.level) + "_Seeds" + std::to_string(p.param.firstSeed) + "to" +
         std::to_string(p.param.lastSeed);
}

class EveryTrack : public ::testing::TestWithParam<SeedRun> {};

// Five AI-driven cars (one of them the player's on autopilot) all reach the finish line, unaided, for
// every seed of the run.
TEST_P(EveryTrack, FiveCarsReachTheFinish) {
  TrialOptions o;
  o.level = GetParam().level;
  o.allLevels = false;
  // The options are reused and only the seed changes, so each trial is a fresh race on the same
  // level.
  for (std::uint32_t seed = GetParam().firstSeed; seed <= GetParam().lastSeed; ++seed) {
    o.seed = seed;
    const TrialResult r = RunTrial(o);
    ASSERT_EQ(r.cars.size(), 5u);
    // A stuck car would take far longer than the race needs at 40 km/h.
    const float slowest = r.raceLength / (40.0f / 3.6f);
    for (const TrialCar& c : r.cars) {
      EXPECT_TRUE(c.finished) << r.track << " seed " << seed << ": " << c.name << " at progress " << c.progress;
      // At 40 km/h, about 11.1 m/s, a race of 1000 m has to be over in 90 s.
      EXPECT_LT(c.finishTime, slowest) << r.track << " seed " << seed << ": " << c.name;
      // A car put back on the road could still finish in time, so resets are checked separately.
      EXPECT_EQ(c.resets, 0) << r.track << " seed " << seed << ": " << c.name << " had to be put back on the road";
    }
    // The player comes last in the results, as in the grid's spawn points.
    EXPECT_EQ(r.cars.back().tag, tags::kPlayer);
  }
}

// Twenty seeds a level: the first four in the default run, the rest with the slow tests (`./dev test --all`).
INSTANTIATE_TEST_SUITE_P(Levels, EveryTrack, ::testing::ValuesIn(EveryLevel(1, 4)), SeedRunName);
// Seeds go on where the first set stops, so no race is run twice. The prefix tells the two sets
// apart and lets a filter pick out the slow one.
INSTANTIATE_TEST_SUITE_P(SlowLevels, EveryTrack, ::testing::ValuesIn(EveryLevel(5, 20)), SeedRunName);

TEST(TrialRace, TheSameSeedGivesTheSameRaceBitForBit) {
  TrialOptions o;
  o.level = 2;
  o.seed = 7;
  o.allLevels = false;
  // Going on for the full 40 s whatever the cars do makes the compared positions belong to the
  // same moment of each run.
  o.stopWhenFinished = false;
  o.maxSeconds = 40.0f;
  const TrialResult a = RunTrial(o);
  const TrialResult b = RunTrial(o);
  ASSERT_EQ(a.cars.size(), b.cars.size());
  for (std::size_t i = 0; i < a.cars.size(); ++i) {
    // Exact equality on purpose: a tolerance would hide a small difference that grows over a
    // longer race.
    EXPECT_TRUE(a.cars[i].position == b.cars[i].position) << a.cars[i].name;
    EXPECT_EQ(a.cars[i].heading, b.cars[i].heading);
  }
  o.seed = 8;
  const TrialResult c = RunTrial(o);
  bool differs = false;
  // One car ending elsewhere is enough; some may by chance stop at the same place.
  for (std::size_t i = 0; i < a.cars.size(); ++i) differs |= !(a.cars[i].position == c.cars[i].position);
  EXPECT_TRUE(differs) << "another seed, another race";
}

}  // namespace

// A loop of symbolic links, and a file larger than any game data file, are refused by what they are;
// the large one before it is read.
TEST(TrackLoader, LinkLoopsAndHugeFilesAreRefusedByWhatTheyAre) {
  // The process id gives each run its own directory, so runs side by side do not delete each
  // other's files.
  const auto dir = std::filesystem::path(::testing::TempDir()) / ("zv_track_loops_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The first argument is the target, the second the link: a.json points to b.json, which does not
  // exist yet. A symbolic link may be made before its target, which is what lets the loop be
  // closed.
  std::filesystem::create_symlink(dir / "b.json", dir / "a.json");
  std::filesystem::create_symlink(dir / "a.json", dir / "b.json");
  {
    std::ofstream big(dir / "big.json");
    // The name alone fills the limit and the JSON around it adds 12 bytes, so the file is just too
    // large. The JSON is well formed, leaving size as the only reason to refuse it. The enclosing
    // block closes the stream before the file is loaded.
    big << "{\"name\": \"" << std::string(kMaxDataFileBytes, 'x') << "\"}";
  }
  for (const auto& [name, says] :
       {std::pair{"a.json", "is a loop of symbolic links"}, std::pair{"big.json", "bytes, larger than a game data file may be"}}) {
    try {
      LoadTrack(dir / name);
      ADD_FAILURE() << "accepted " << name;
    } catch (const std::runtime_error& e) {
      // Position 0 means the message opens with the path that was asked for, not with the link's
      // target.
      EXPECT_EQ(std::string(e.what()).find((dir / name).string() + ": "), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}

// A FIFO or a directory in a track file's place is refused at once (the loader falls back to the oval)
// rather than waiting for a writer for ever.
TEST(TrackLoader, OnlyARegularFileIsRead) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "zv_track_not_a_file";
  // Clears what an interrupted run left behind; mkfifo fails on a name that already exists.
  std::filesystem::remove_all(dir);
  // Makes the parent and, inside it, a directory that bears a track file's name.
  std::filesystem::create_directories(dir / "a_directory.json");
  ASSERT_EQ(mkfifo((dir / "a_fifo.json").c_str(), 0644), 0);
  for (const auto& [name, says] : {std::pair{"a_directory.json", "is a directory"}, std::pair{"a_fifo.json", "is a FIFO"}}) {
    try {
      // Opening a FIFO for reading waits until something opens it for writing, and nothing here
      // does. If the loader opened before looking at the file's kind, this test would hang rather
      // than fail.
      LoadTrack(dir / name);
      ADD_FAILURE() << "accepted " << name;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find((dir / name).string() + ": " + says), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}
