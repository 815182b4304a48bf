// Whole races, headless, through the real race scene: every mode on every raced level.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "app/game_app.h"
#include "content/race_session.h"
#include "core/game_constants.h"
#include "core/prefs_keys.h"
#include "platform/analytics/analytics.h"
#include "platform/log/log.h"
#include "race/game_manager.h"

using namespace zv;

namespace {

// Any value without its own case reads as ChampionLeague. The result goes into both the failure
// messages and the generated case names, so it must hold only letters, digits or underscores, as
// gtest asks of a parameter name.
const char* ModeName(RaceType t) {
  switch (t) {
    case RaceType::Race: return "Race";
    case RaceType::Time: return "Time";
    case RaceType::CheckPoint: return "CheckPoint";
    default: return "ChampionLeague";
  }
}

// Counts the GamePlay events that carry the key as a parameter, whatever value it holds. GamePlay
// events with other keys do not count.
int CountEvents(const std::string& key) {
  int n = 0;
  for (auto& e : Analytics::Events())
    if (e.name == "GamePlay" && e.params.count(key)) ++n;
  return n;
}

using Case = std::tuple<RaceType, int, std::uint32_t>;

struct RaceModes : ::testing::TestWithParam<Case> {
  void SetUp() override { log::SetEchoToStderr(false); }
};

}  // namespace

// Crossing the line wins in any place (the gates taken first where the mode has them): the autopilot's
// race is won wherever it finishes, and it is paid what its place pays.
TEST_P(RaceModes, TheAutopilotCrossesTheLineAndWinsWhatItsPlacePays) {
  const auto [type, level, seed] = GetParam();
  GameApp app(GameApp::Options{{}, seed});
  keys::SeedFirstRun();
  GameConstants::currentMode = ModeNumber(type) == 3 ? 0 : ModeNumber(type);
  RaceSessionOptions o;
  o.type = type;
  o.level = level;
  o.seed = seed;
  const auto r = RunRaceSession(app.engine(), o);
  ASSERT_TRUE(r.loaded) << r.error;
  EXPECT_EQ(r.outcome, "won") << ModeName(type) << " level " << level << " seed " << seed;
  ASSERT_GE(r.place, 1);
  const int pays[] = {300, 250, 200, 150};
  EXPECT_EQ(r.score, r.place <= 4 ? pays[r.place - 1] : 100) << "place " << r.place;
  EXPECT_EQ(r.cashAfter, r.cashBefore + r.score);
  EXPECT_EQ(static_cast<int>(r.finishOrder.size()), 5) << "every car reaches the line";
}

TEST_P(RaceModes, NobodyDrivingLosesTimedRacesOnceAndNeverFinishesTheOthers) {
  const auto [type, level, seed] = GetParam();
  GameApp app(GameApp::Options{{}, seed});
  keys::SeedFirstRun();
  RaceSessionOptions o;
  o.type = type;
  o.level = level;
  o.seed = seed;
  o.driver = RaceSessionOptions::Driver::None;
  // This bounds the run where standing still is not a loss: the untimed modes come back as
  // unfinished instead of running on.
  o.timeLimitSeconds = 150;
  const auto r = RunRaceSession(app.engine(), o);
  ASSERT_TRUE(r.loaded) << r.error;
  GameManager* gm = GameManager::instance;
  ASSERT_NE(gm, nullptr);
  const bool timed = type == RaceType::Time || type == RaceType::ChampionLeague;
  if (timed) {
    EXPECT_EQ(r.outcome, "lost");
    EXPECT_TRUE(gm->levelFail);
    EXPECT_TRUE(gm->levelFail_UI->activeSelf()) << "the loss panel is up";
    // The key is built from the global mode, not from the case's type; with mode 1 it is
    // M1_LevelFailed. Exactly one event shows that the loss is reported once, even though the car
    // stays put.
    EXPECT_EQ(CountEvents("M" + std::to_string(GameConstants::currentMode) + "_LevelFailed"), 1);
  } else {
    EXPECT_EQ(r.outcome, "unfinished");
    EXPECT_FALSE(gm->levelFail);
  }
  EXPECT_EQ(r.cashAfter, r.cashBefore) << "nothing is paid without a win";
}

namespace {

// Gives each case a unique name, as gtest requires: Time on level 3 with seed 2 becomes
// Time_L3_S2.
std::string CaseName(const ::testing::TestParamInfo<Case>& p) {
  return std::string(ModeName(std::get<0>(p.param))) + "_L" + std::to_string(std::get<1>(p.param)) + "_S" +
         std::to_string(std::get<2>(p.param));
}

const auto kEveryMode =
    ::testing::Values(RaceType::Race, RaceType::Time, RaceType::CheckPoint, RaceType::ChampionLeague);

}  // namespace

// One seed of every mode on every level in the default run; the other seeds run with the slow tests
// (`./dev test --all`).
INSTANTIATE_TEST_SUITE_P(AllModesAllLevels, RaceModes,
                         ::testing::Combine(kEveryMode, ::testing::Range(0, 6), ::testing::Values(1u)), CaseName);
// Range leaves out its end, so the levels are 0 to 5. Four modes, six levels and two seeds make 48
// cases, and both tests above run on each.
INSTANTIATE_TEST_SUITE_P(SlowMoreSeeds, RaceModes,
                         ::testing::Combine(kEveryMode, ::testing::Range(0, 6), ::testing::Values(2u, 3u)), CaseName);
