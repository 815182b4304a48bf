/*
 * Checks the level difficulty table from three sides: the shipped JSON parses and climbs, a
 * damaged copy is refused with the faulty field named, and a loaded race scene carries the parsed
 * values. Shipped() reads the file anew on each call, so a test may change its copy freely. The
 * scene test compares with a table parsed from the same file and not with fixed numbers, so
 * retuning the difficulty needs no change there.
 */
#include "content/levels.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/game_scenes_fixture.h"
#include "content/scenes.h"
#include "core/game_constants.h"
#include "core/scene_names.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/vehicle/vehicle.h"
#include "race/game_manager.h"

using namespace zv;
using nlohmann::json;

namespace {

// If the file cannot be opened the stream is empty and json::parse throws, so the calling test
// fails instead of working on an empty table.
json Shipped() {
  std::ifstream in(LevelsPath());
  return json::parse(in);
}

}  // namespace

// The shipped table: every mode climbs from level 1 to level 6, later modes start harder than
// earlier ones, a Time race's clock is set on every level, and every raced level object has a track.
TEST(Levels, TheShippedTableClimbs) {
  // The second argument is only a label for messages; the first fault case below expects it at the
  // front of the error text.
  const LevelsDef d = ParseLevels(Shipped(), "levels.json");
  for (int m = 0; m < 4; ++m) {
    SCOPED_TRACE("mode " + std::to_string(m));
    const auto& levels = d.modes[static_cast<std::size_t>(m)];
    // Strictly greater, so two equal neighbours fail. The message counts from one: i = 5 compares
    // levels[5] with levels[4] and reports level 6.
    for (int i = 1; i < kLevelsPerMode; ++i) EXPECT_GT(levels[i].pace, levels[i - 1].pace) << "level " << i + 1;
    if (m > 0) {
      // Between modes an equal start is allowed, and mode 0 has no earlier mode to compare with.
      EXPECT_GE(levels[0].pace, d.modes[static_cast<std::size_t>(m - 1)][0].pace);
    }
  }
  for (const LevelDef& l : d.modes[static_cast<std::size_t>(ModeNumber(RaceType::Time))]) EXPECT_GT(l.timeRemaining, 0);
  for (int level = 0; level < kLevelsPerMode; ++level) EXPECT_FALSE(d.TrackFile(level).empty()) << level;
  EXPECT_FALSE(d.TrackFile(kChampionshipEvenLevelObject).empty());
  // A level object without a track gives an empty name and not an error.
  EXPECT_TRUE(d.TrackFile(7).empty());
}

// Every fault is refused with the field named, as the car file does.
TEST(Levels, AFaultIsRefusedByName) {
  struct Case {
    const char* name;
    std::function<void(json&)> poke;
    const char* says;
  };
  // Each case makes one change to a valid table. The clock is a required field in the time mode
  // and an unknown one in the race mode, erase(0) leaves five of six levels, and LevelObjectTwice
  // needs the first track entry to hold level object 0.
  const std::vector<Case> cases = {
      {"MisspeltTopField", [](json& j) { j["trak"] = 1; }, "levels.json: trak: unknown field"},
      {"MisspeltLevelField", [](json& j) { j["modes"]["race"][2]["pase"] = 0.9; }, "modes.race[2].pase: unknown field"},
      {"MissingPace", [](json& j) { j["modes"]["checkpoint"][0].erase("pace"); }, "modes.checkpoint[0].pace: missing"},
      {"PaceTooHigh", [](json& j) { j["modes"]["race"][5]["pace"] = 3; }, "modes.race[5].pace: must be between"},
      {"BoostNotANumber", [](json& j) { j["modes"]["time"][1]["boost"] = "lots"; },
       "modes.time[1].boost: must be a number"},
      {"ClockOutsideTime", [](json& j) { j["modes"]["race"][0]["timeRemaining"] = 30; },
       "modes.race[0].timeRemaining: unknown field"},
      {"TimeWithoutClock", [](json& j) { j["modes"]["time"][3].erase("timeRemaining"); },
       "modes.time[3].timeRemaining: missing"},
      {"FiveLevels", [](json& j) { j["modes"]["championship"].erase(0); },
       "modes.championship: must list exactly 6 levels"},
      {"UnknownMode", [](json& j) { j["modes"]["drift"] = json::array(); }, "modes.drift: unknown field"},
      {"MissingMode", [](json& j) { j["modes"].erase("time"); }, "modes.time: missing"},
      {"TrackOutsideTracks", [](json& j) { j["tracks"][0]["file"] = "../cars.json"; },
       "tracks[0].file: must name a file in tracks/"},
      {"LevelObjectTwice", [](json& j) { j["tracks"][1]["levelObject"] = 0; },
       "tracks[1].levelObject: level object 0 is listed twice"},
      {"WrongType", [](json& j) { j["type"] = "cars"; }, "type: must be \"levels\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json j = Shipped();
    c.poke(j);
    try {
      ParseLevels(j, "levels.json");
      // Reached only when the parser did not throw. An exception of another type is not caught
      // below and fails the test as well.
      ADD_FAILURE() << "accepted";
    } catch (const LevelDataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

// A suite name of its own, because GoogleTest does not allow TEST and TEST_F in the same suite.
struct LevelsSceneTest : zv::test::GameScenesFixture {};

// The race scene hands each rival the level's pace, aggression and boost use, and a Time race its clock.
TEST_F(LevelsSceneTest, TheRaceSceneTakesTheLevelsDifficulty) {
  log::SetEchoToStderr(false);
  const LevelsDef d = ParseLevels(Shipped(), "levels.json");
  // The two ends of the table. Pace climbs strictly, so a scene that ignored the level could not
  // match both.
  for (const int level : {0, 5}) {
    SCOPED_TRACE("level " + std::to_string(level));
    GameConstants::raceType = RaceType::Time;
    GameConstants::currentLevel = level;
    engine->LoadSceneNow(engine->BuildIndexOf(scenes::kGamePlay));
    GameManager* gm = GameManager::instance;
    ASSERT_NE(gm, nullptr);
    const LevelDef& want = d.Of(RaceType::Time, level);
    // No frame has run since the load, so the clock has not started to count down.
    EXPECT_FLOAT_EQ(gm->timeRemaining, want.timeRemaining);
    // Without this an empty list of rivals would skip the loop and pass.
    ASSERT_FALSE(gm->car_AI.empty());
    for (const Ref<SceneObject>& t : gm->car_AI) {
      const auto* ai = t->GetComponent<AiDriver>();
      ASSERT_NE(ai, nullptr);
      EXPECT_FLOAT_EQ(ai->pace, want.pace);
      EXPECT_FLOAT_EQ(ai->boostUse, want.boost);
    }
  }
  log::SetEchoToStderr(true);
}
