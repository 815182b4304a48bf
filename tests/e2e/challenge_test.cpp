// The challenge, headless: a race can be lost, level 6 is harder than level 1, a better car is worth
// buying, and backing away from the grid never finishes a race. One seed each; the acceptance runs and
// the bench's challenge table race five.
#include <gtest/gtest.h>

#include <string>

#include "app/game_app.h"
#include "content/race_session.h"
#include "core/game_constants.h"
#include "core/prefs_keys.h"
#include "platform/log/log.h"

using namespace zv;

namespace {

struct Challenge : ::testing::Test {
  void SetUp() override { log::SetEchoToStderr(false); }
  void TearDown() override { log::SetEchoToStderr(true); }
  static RaceSessionResult Race(RaceSessionOptions o) {
    GameApp app(GameApp::Options{{}, o.seed});
    keys::SeedFirstRun();
    return RunRaceSession(app.engine(), o);
  }
};

}  // namespace

TEST_F(Challenge, LevelOneLetsAWeakerDriverPlaceAndLevelSixDoesNot) {
  const auto best = Race({.type = RaceType::Race, .level = 0, .car = 0, .seed = 1});
  const auto weakEasy = Race({.type = RaceType::Race, .level = 0, .car = 0, .seed = 1, .skill = 0.7f});
  const auto weakHard = Race({.type = RaceType::Race, .level = 5, .car = 0, .seed = 1, .skill = 0.7f});
  ASSERT_TRUE(best.loaded && weakEasy.loaded && weakHard.loaded);
  EXPECT_EQ(best.place, 1) << "the best driver wins level 1";
  EXPECT_LE(weakEasy.place, 3) << "a weaker one still places on level 1";
  EXPECT_GE(weakHard.place, 4) << "and is beaten on level 6";
  EXPECT_EQ(weakHard.outcome, "won") << "crossing the line in any place completes a Race level";
}

TEST_F(Challenge, TimeLevelSixsClockBeatsAWeakerDriver) {
  const auto easy = Race({.type = RaceType::Time, .level = 0, .car = 0, .seed = 1, .skill = 0.7f});
  const auto hard = Race({.type = RaceType::Time, .level = 5, .car = 0, .seed = 1, .skill = 0.7f});
  EXPECT_EQ(easy.outcome, "won");
  EXPECT_EQ(hard.outcome, "lost");
}

TEST_F(Challenge, TheFleetsFastestCarPlacesBetterOnLevelSix) {
  const auto first = Race({.type = RaceType::Race, .level = 5, .car = 0, .seed = 1, .skill = 0.85f});
  const auto fastest = Race({.type = RaceType::Race, .level = 5, .car = 5, .seed = 1, .skill = 0.85f});
  ASSERT_GE(first.place, 1);
  ASSERT_GE(fastest.place, 1);
  EXPECT_LT(fastest.place, first.place);
}

// The grid stands just past the line of a circuit: a car that only reverses meets the wall behind
// the grid, so the line is reached only round the track. In any race type.
TEST_F(Challenge, BackingAwayFromTheGridNeverFinishes) {
  for (const RaceType type : {RaceType::Race, RaceType::Time, RaceType::CheckPoint, RaceType::ChampionLeague}) {
    SCOPED_TRACE(ModeNumber(type));
    for (const int level : {0, 1}) {  // a circuit and the championship's other track
      const auto r = Race({.type = type,
                           .level = level,
                           .car = 0,
                           .seed = 2,
                           .driver = RaceSessionOptions::Driver::Reverse,
                           .timeLimitSeconds = 120});
      ASSERT_TRUE(r.loaded) << r.error;
      EXPECT_NE(r.outcome, "won") << "level " << level;
      for (const FinishCrossing& c : r.finishOrder) EXPECT_FALSE(c.player) << "level " << level;
    }
  }
}
