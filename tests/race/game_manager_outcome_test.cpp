/*
 * Checks what the race controller does once a race is won or lost: score by place, cash, unlocks,
 * panels, music, analytics events and the reload for the next race. The tests set the state the
 * rules read and call the outcome methods directly, so no car has to cross the finish line. Key
 * writes made after Record() are collected in order, which lets a test check their sequence and
 * not just the final values. Saved keys and the static game constants outlive a scene rebuild
 * within a test, but start afresh for each test through the base fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "race_rules_fixture.h"

using namespace zv;
using zv::testing::RaceRulesTest;

namespace {

using Writes = std::vector<std::pair<std::string, int>>;

struct OutcomeTest : RaceRulesTest {
  Writes writes;
  // The base step comes first because it installs the in-memory store and resets the constants.
  // Build() then creates the scene; until it has run, gm, cues and the panels are null.
  void SetUp() override {
    RaceRulesTest::SetUp();
    Build();
  }
  // Call it after seeding keys, or the seeds would show up among the expected writes. The observer
  // captures this fixture and stays installed until TearDown removes it.
  void Record() {
    writes.clear();
    keys::ObserveWrites([this](std::string_view k, int v) { writes.emplace_back(std::string(k), v); });
  }
};

}  // namespace

// Places 1 to 4 step down by 50 from 300. Everything else in the table, including a place of 0,
// gets the floor of 100.
TEST_F(OutcomeTest, ScoreByFinishingPlace) {
  const std::pair<int, int> table[] = {{1, 300}, {2, 250}, {3, 200}, {4, 150}, {5, 100}, {6, 100}, {9, 100}, {0, 100}};
  for (auto [rank, score] : table) {
    gm->playerRank = rank;
    gm->SetScore();
    EXPECT_EQ(gm->score, score) << "place " << rank;
  }
}

TEST_F(OutcomeTest, AWinPaysShowsThePanelAndUnlocksInOrder) {
  keys::SeedFirstRun();  // fresh install: 300 cash, Race level 0 open
  GameConstants::currentLevel = 0;
  gm->playerRank = 2;
  gm->_t = 64.0f;
  Record();
  gm->LevelComplete();

  // Second place scores 250, so the seeded 300 becomes 550.
  EXPECT_EQ(writes, (Writes{{"Cash", 550}, {"0Level1", 1}, {"0LevelCompleted0", 1}}))
      << "cash is read, added and written before the unlock rules run";
  EXPECT_EQ(GameConstants::currentLevel, 1) << "the next race is level 1";
  // The label shows the time plus one second: 64 becomes 65, which is 01:05.
  EXPECT_EQ(timeTaken->text, "TIME: 01:05");
  EXPECT_EQ(scoreText->text, "250");
  EXPECT_FALSE(gamePlayUI->activeSelf());
  EXPECT_TRUE(winPanel->activeSelf());
  EXPECT_EQ(cues->music->clip->name, "LevelComplete");
  EXPECT_EQ(ads->interstitialRequests(), 1);
  const auto events = Analytics::Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].params, (AnalyticsParams{{"M0_LevelComplete", 0}})) << "sent before the level advances";
}

TEST_F(OutcomeTest, AWinIsPaidAndUnlockedOncePerRace) {
  keys::Write(keys::kCash, 0);
  keys::Write(keys::LevelKey(0, 0), 1);
  gm->playerRank = 1;
  gm->LevelComplete();
  // A second payout would be visible in each check: cash would reach 550, the label would read 250
  // and level 2 would open.
  gm->playerRank = 2;  // the player's car crossed again
  gm->LevelComplete();
  EXPECT_EQ(Cash(), 300);
  EXPECT_EQ(scoreText->text, "300");
  EXPECT_EQ(GameConstants::currentLevel, 1);
  EXPECT_EQ(keys::Read(keys::LevelKey(0, 2)), 0) << "the unlock rules ran once";
  EXPECT_EQ(Analytics::Events().size(), 1u);
  EXPECT_EQ(cues->music->plays(), 1);
}

// Keys start with the mode number, so "1Level0" is level 0 of the Time mode. A value of 1 means
// open; the cases use 2 to show that other non-zero values do not count as open. A rewrite of an
// unchanged value is still expected in the list, as in RaceRepeatWin.
struct UnlockCase {
  const char* name;
  RaceType mode;
  int level;
  Writes before;    // keys set before the win
  Writes expected;  // what the unlock rules write, in order
  int levelAfter;
};

struct UnlockTest : OutcomeTest, ::testing::WithParamInterface<UnlockCase> {};

TEST_P(UnlockTest, Rules) {
  const UnlockCase& c = GetParam();
  // Seeded before Record() so that only the writes of the unlock rules are compared.
  for (const auto& [k, v] : c.before) keys::Write(k, v);
  GameConstants::raceType = c.mode;
  GameConstants::currentLevel = c.level;
  Record();
  gm->UnLockNextLevel();
  EXPECT_EQ(writes, c.expected);
  EXPECT_EQ(GameConstants::currentLevel, c.levelAfter);
}

// Level 5 is the last: winning it writes a key for level 6 but leaves currentLevel at 5. The case
// name becomes part of the test name, so it must be unique and contain only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    RaceAndOtherModes, UnlockTest,
    ::testing::Values(
        // Race opens the next level on every win and moves on whenever the won level was open.
        UnlockCase{"RaceFirstWin", RaceType::Race, 0, {{"0Level0", 1}}, {{"0Level1", 1}, {"0LevelCompleted0", 1}}, 1},
        UnlockCase{"RaceRepeatWin", RaceType::Race, 0, {{"0Level0", 1}, {"0Level1", 1}, {"0LevelCompleted0", 1}},
                   {{"0Level1", 1}, {"0LevelCompleted0", 1}}, 1},
        UnlockCase{"RaceLevelNotOpen", RaceType::Race, 2, {{"0Level2", 2}}, {{"0Level3", 1}}, 2},
        UnlockCase{"RaceLastLevel", RaceType::Race, 5, {{"0Level5", 1}},
                   {{"M0_Unlocked", 1}, {"0Level6", 1}, {"0LevelCompleted5", 1}}, 5},
        // The other modes open, mark and move on only on the first win of an open level.
        UnlockCase{"TimeFirstWin", RaceType::Time, 0, {{"1Level0", 1}}, {{"1Level1", 1}, {"1LevelCompleted0", 1}}, 1},
        UnlockCase{"TimeRepeatWin", RaceType::Time, 0, {{"1Level0", 1}, {"1Level1", 1}}, {}, 0},
        UnlockCase{"CheckPointLevelNotOpen", RaceType::CheckPoint, 3, {{"2Level3", 2}}, {}, 3},
        UnlockCase{"CheckPointNextHeldOtherValue", RaceType::CheckPoint, 1, {{"2Level1", 1}, {"2Level2", 2}}, {}, 1},
        UnlockCase{"ChampionshipLastLevel", RaceType::ChampionLeague, 5, {{"3Level5", 1}},
                   {{"M3_Unlocked", 1}, {"3Level6", 1}, {"3LevelCompleted5", 1}}, 5},
        UnlockCase{"LastLevelNotOpenStillOpensTheMode", RaceType::Time, 5, {}, {{"M1_Unlocked", 1}}, 5},
        UnlockCase{"BeyondTheLastLevel", RaceType::Race, 6, {{"0Level6", 1}}, {}, 6}),
    [](const ::testing::TestParamInfo<UnlockCase>& i) { return std::string(i.param.name); });

TEST_F(OutcomeTest, ClaimPaysOnceRewardTwiceAndBothGoOn) {
  struct Case {
    const char* name;
    bool rewarded;  // the rewarded-video path, else the claim button
    int cash;
    bool musicStopped;
  };
  const Case cases[] = {{"claim", false, 1000 + 250, true}, {"rewarded", true, 1000 + 2 * 250, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new scene per case gives a controller that has not paid yet and buttons that can be
    // pressed again.
    Build();
    keys::Write(keys::kCash, 1000);
    gm->playerRank = 2;
    gm->LevelComplete();
    ASSERT_TRUE(cues->music->isPlaying());
    // Counted after Build(), which loads a scene itself.
    const long loads = engine.sceneLoads();
    if (c.rewarded)
      gm->Reward();
    else
      gm->Claim();
    // The win has already paid 250, so claiming adds nothing more (1250) while the reward adds the
    // score a second time (1500).
    EXPECT_EQ(Cash(), c.cash);
    EXPECT_FALSE(claim->interactable);
    EXPECT_FALSE(reward->interactable);
    EXPECT_EQ(!cues->music->isPlaying(), c.musicStopped);
    EXPECT_EQ(cues->lastEffect(), "NextLevel");
    // The reload runs the scene builder again and replaces the buttons and the cue recorder, so
    // their checks have to come before this frame.
    engine.Frame(1.0f / 60);
    EXPECT_EQ(engine.sceneLoads(), loads + 1) << "the race scene loads again";
    // Build() does not reset this static value, so the next case would otherwise inherit the
    // level.
    GameConstants::currentLevel = 0;
  }
}

TEST_F(OutcomeTest, DoubleRewardDoesNothing) {
  keys::Write(keys::kCash, 700);
  // A non-zero score makes sure that any payout would change the cash.
  gm->score = 300;
  Record();
  gm->DoubleReward();
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(Cash(), 700);
  EXPECT_TRUE(claim->interactable);
}

TEST_F(OutcomeTest, ALossShowsThePanelReportsAndStopsNoCar) {
  // Both cars start with control on, so a loss that switched it off would be noticed.
  auto* playerCar = player->AddComponent<VehicleController>();
  playerCar->canControl = true;
  auto* aiCar = aiCars[0]->AddComponent<VehicleController>();
  aiCar->canControl = true;
  GameConstants::currentLevel = 4;
  gm->LevelFail();

  EXPECT_TRUE(gm->levelFail);
  EXPECT_FALSE(gm->isGameOver);
  EXPECT_FALSE(gamePlayUI->activeSelf());
  EXPECT_TRUE(failPanel->activeSelf());
  EXPECT_EQ(cues->music->clip->name, "LevelFail");
  const auto events = Analytics::Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].params, (AnalyticsParams{{"M0_LevelFailed", 4}}));
  EXPECT_EQ(GameConstants::currentLevel, 4) << "a restart races the same level";
  // The loss stops no car: the player's drives on under the panel, as the AI cars do.
  EXPECT_TRUE(playerCar->canControl);
  EXPECT_TRUE(aiCar->canControl);
}

// Cash near the top of the int range: a win and its double reward stop at the largest int instead of
// overflowing into a negative balance.
TEST_F(OutcomeTest, WinningsClampAtTheLargestCash) {
  // Only 47 below the largest int, so the 300 for first place would overshoot by 253. Reward()
  // then adds to a balance already at the limit.
  keys::Write(keys::kCash, 2147483600);
  keys::Write(keys::LevelKey(0, 0), 1);
  gm->playerRank = 1;
  gm->LevelComplete();
  EXPECT_EQ(Cash(), 2147483647);
  gm->Reward();
  EXPECT_EQ(Cash(), 2147483647);
}
