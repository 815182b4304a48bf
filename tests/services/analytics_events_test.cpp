/*
 * Checks the analytics events a game manager sends when a level starts, is completed or fails.
 * Each event is called GamePlay and carries one parameter, whose key joins the mode and the
 * outcome and whose value is the level. The senders read the mode and level from GameConstants, so
 * tests set those before they call and then compare the recorded events.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../race/race_rules_fixture.h"

using namespace zv;
using zv::testing::RaceRulesTest;

namespace {

struct AnalyticsEventsTest : RaceRulesTest {
  // The base set-up has to come first; Build then prepares the game manager that the tests reach
  // through gm.
  void SetUp() override {
    RaceRulesTest::SetUp();
    Build();
  }
};

}  // namespace

TEST_F(AnalyticsEventsTest, EachSenderReportsOneKeyByModeWithTheLevel) {
  struct Sender {
    const char* what;
    std::function<void(GameManager&)> send;
  };
  const Sender senders[] = {{"Start", [](GameManager& g) { g.SetAnalyticsLevelStart(); }},
                            {"Complete", [](GameManager& g) { g.SetAnalyticsLevelComplete(); }},
                            {"Failed", [](GameManager& g) { g.SetAnalyticsLevelFailed(); }}};
  for (int mode = 0; mode <= 3; ++mode)
    for (const Sender& s : senders) {
      // Cleared for each sender, so a count of 1 proves that this call alone sent one event.
      Analytics::ClearEvents();
      GameConstants::currentMode = mode;
      GameConstants::currentLevel = 4;
      s.send(*gm);
      const auto events = Analytics::Events();
      ASSERT_EQ(events.size(), 1u) << mode << s.what;
      EXPECT_EQ(events[0].name, "GamePlay");
      // For example, mode 2 with the Failed sender gives M2_LevelFailed with the value 4.
      const std::string key = "M" + std::to_string(mode) + "_Level" + s.what;
      EXPECT_EQ(events[0].params, (AnalyticsParams{{key, 4}}));
    }
}

TEST_F(AnalyticsEventsTest, AnotherModeNumberSendsNothing) {
  // Modes 0 to 3 have keys, so 4 and -1 are the nearest values outside the range and 7 lies
  // further out.
  for (int mode : {7, 4, -1}) {
    GameConstants::currentMode = mode;
    gm->SetAnalyticsLevelStart();
    gm->SetAnalyticsLevelComplete();
    gm->SetAnalyticsLevelFailed();
  }
  EXPECT_TRUE(Analytics::Events().empty());
}

// A championship race is reached through its level button, which never changes currentMode: its events
// carry the mode chosen last in level selection (0 after launch), and the win reports the level raced.
TEST_F(AnalyticsEventsTest, AChampionshipRaceIsReportedUnderTheCurrentMode) {
  GameConstants::raceType = RaceType::ChampionLeague;
  GameConstants::currentLevel = 2;
  keys::Write(keys::LevelKey(RaceType::ChampionLeague, 2), 1);
  gm->raceType = RaceType::ChampionLeague;
  gm->playerRank = 1;
  gm->SetAnalyticsLevelStart();
  gm->LevelComplete();
  // The order inside LevelComplete matters: had the level advanced first, the event would carry 3
  // instead of 2.
  EXPECT_EQ(GameConstants::currentLevel, 3) << "the win advanced the level after reporting it";
  const auto events = Analytics::Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].params, (AnalyticsParams{{"M0_LevelStart", 2}}));
  EXPECT_EQ(events[1].params, (AnalyticsParams{{"M0_LevelComplete", 2}}));
  EXPECT_EQ(LogCount("level complete, mode 0 level 2"), 1);
}
