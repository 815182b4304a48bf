#include "race/race_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "race_rules_fixture.h"

using namespace zv;
using zv::testing::ClockDriver;
using zv::testing::RaceRulesTest;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr Color kYellow{1.0f, 0.92156863f, 0.015686275f, 1.0f};
constexpr Color kRed{1.0f, 0.0f, 0.0f, 1.0f};

struct ClockTest : RaceRulesTest {
  void SetUp() override {
    RaceRulesTest::SetUp();
    Build([](Scene& s) { s.CreateObject("Clock")->AddComponent<ClockDriver>(); });
    gm->raceType = RaceType::Time;
    gm->isGameStarted = true;
  }
  int Losses() const {
    int n = 0;
    for (const auto& k : EventKeys()) n += k == "M0_LevelFailed";
    return n;
  }
};

}  // namespace

TEST_F(ClockTest, HalfASecondReadsOneUntilTheCrossingFrameShowsZeroAndTheNextFrameLosesOnce) {
  gm->timeRemaining = 0.5f;
  std::vector<std::string> shown;
  std::vector<bool> lost;
  for (int f = 1; f <= 90; ++f) {
    engine.Frame(kFrame);
    shown.push_back(timerText->text);
    lost.push_back(gm->levelFail);
  }
  // 30 frames of 1/60 take the clock just below zero.
  for (int f = 1; f <= 29; ++f) {
    EXPECT_EQ(shown[f - 1], "TIME: 00:01") << "frame " << f;
    EXPECT_FALSE(lost[f - 1]) << "frame " << f;
  }
  EXPECT_EQ(shown[29], "TIME: 00:00") << "the crossing frame shows the crossing value";
  EXPECT_FALSE(lost[29]) << "the loss waits for the next frame";
  EXPECT_TRUE(lost[30]);
  EXPECT_EQ(shown[30], "TIME: 00:00") << "the display is not refreshed once time is out";
  EXPECT_EQ(gm->timeRemaining, 0.0f);
  EXPECT_EQ(Losses(), 1);
  EXPECT_EQ(LogCount("Time has run out!"), 1);
  EXPECT_TRUE(failPanel->activeSelf());
  EXPECT_FALSE(gamePlayUI->activeSelf());
}

TEST_F(ClockTest, ClockAtOrBelowZeroAtTheFirstTickLosesAtOnce) {
  for (float start : {0.0f, -3.0f}) {
    gm->timeRemaining = start;
    gm->levelFail = false;
    Analytics::ClearEvents();
    timerText->text = "untouched";
    engine.Frame(kFrame);
    EXPECT_TRUE(gm->levelFail) << start;
    EXPECT_EQ(gm->timeRemaining, 0.0f) << start;
    EXPECT_EQ(timerText->text, "untouched") << start;
    EXPECT_EQ(Losses(), 1) << start;
  }
}

TEST_F(ClockTest, WarningColoursStepDownAndABonusNeverTurnsThemBack) {
  // The bonus comes from a real checkpoint of a championship race (not the last gate of five).
  gm->raceType = RaceType::ChampionLeague;
  auto* cp = engine.activeScene()->CreateTemplate("Gate")->AddComponent<CheckPoint>();
  cp->indx = 0;
  gm->totalCheckPoints = 5;
  gm->checkPointsContainer = engine.activeScene()->CreateTemplate("Gates")->AddComponent<CheckPointsContainer>();

  struct Case {
    float start;
    Color afterTick;   // after the first tick
    Color afterBonus;  // after a checkpoint and the next tick, 5 s higher
  };
  const Case cases[] = {
      {4.0f, kRed, kYellow},                    // 4 -> 9: red turns yellow
      {8.0f, kYellow, kYellow},                 // 8 -> 13: yellow stays, nothing resets it
      {12.0f, Color::White(), Color::White()},  // above 10 no warning
      {2.0f, Color::White(), kYellow},          // below 3 no colour either; 7 is yellow
  };
  for (const Case& c : cases) {
    timerText->color = Color::White();
    gm->timeRemaining = c.start;
    engine.Frame(kFrame);
    EXPECT_EQ(timerText->color, c.afterTick) << c.start;
    cp->OnTriggerEnter(*player);
    engine.Frame(kFrame);
    EXPECT_EQ(timerText->color, c.afterBonus) << c.start << " -> " << gm->timeRemaining;
  }
}

TEST(ClockText, MinutesAndSecondsOfTheTimePlusOne) {
  struct Case {
    float t;
    const char* shown;
  };
  const Case cases[] = {
      {59.2f, "TIME: 01:00"}, {0.0f, "TIME: 00:01"},   {9.5f, "TIME: 00:10"},
      {64.0f, "TIME: 01:05"}, {-0.5f, "TIME: 00:00"},  {6000.0f, "TIME: 100:01"},
      {-2.0f, "TIME: -01:-01"},  // the remainder keeps the sign of t
  };
  TextLabel label;
  GameManager gm;
  for (const Case& c : cases) {
    gm.DisplayTime(c.t, &label);
    EXPECT_EQ(label.text, c.shown) << c.t;
  }
  gm.DisplayTime(1.0f, nullptr);  // no label: nothing to write, no fault
}

TEST_F(RaceRulesTest, CarTimersCountUpIntoTheirRowUntilStopped) {
  Build();
  ::zv::Timer* t = player->GetComponent<::zv::Timer>();
  t->timeRemaining = 58.5f;  // a template may start from a value of its own
  EXPECT_EQ(TimeDisplay::instance, times) << "the table registers when it becomes active";
  engine.Frame(0.5f);
  EXPECT_NE(::zv::Timer::instance, nullptr) << "a timer registers when it starts";
  EXPECT_FLOAT_EQ(t->timeRemaining, 59.0f);
  EXPECT_EQ(times->Finishtime[5], "01:00") << "the text of the time plus one, without a prefix";
  EXPECT_EQ(times->Finishtime[0], "00:01") << "every car counts from its creation";

  t->timerIsRunning = false;
  engine.Frame(2.0f);
  EXPECT_FLOAT_EQ(t->timeRemaining, 59.0f);
  EXPECT_EQ(times->Finishtime[5], "01:00");

  engine.SetTimeScale(0.0f);
  const float ai = aiCars[0]->GetComponent<::zv::Timer>()->timeRemaining;
  engine.Frame(1.0f);
  EXPECT_EQ(aiCars[0]->GetComponent<::zv::Timer>()->timeRemaining, ai) << "a paused game holds the timers";
}

TEST_F(RaceRulesTest, CarTimerOutsideTheTableIsLoggedOnceAndHarmsNothing) {
  Build();
  aiCars[2]->GetComponent<::zv::Timer>()->carindex = 6;   // the table has rows 0..5
  aiCars[3]->GetComponent<::zv::Timer>()->carindex = -1;
  for (int i = 0; i < 5; ++i) engine.Frame(kFrame);
  EXPECT_EQ(LogCount("row 6 is outside the time table"), 1);
  EXPECT_EQ(LogCount("row -1 is outside the time table"), 1);
  EXPECT_EQ(times->Finishtime.size(), 6u);
  EXPECT_EQ(times->Finishtime[0], "00:01") << "the other cars go on writing";
  EXPECT_GT(aiCars[2]->GetComponent<::zv::Timer>()->timeRemaining, 0.0f) << "the faulty car still counts";
}

// A won race stops its clock: a clock that runs out under the win panel must not declare a loss. The
// sixth-place win does not set isGameOver, so both kinds of win are tried.
struct WonClockTest : ClockTest, ::testing::WithParamInterface<int> {};

TEST_P(WonClockTest, AWinStopsTheClockSoNoLossFollowsIt) {
  const int aiAhead = GetParam();
  gm->timeRemaining = 2.0f;
  engine.Frame(kFrame);
  for (int i = 0; i < aiAhead; ++i) finish->OnTriggerEnter(*aiCars[static_cast<std::size_t>(i)]);
  finish->OnTriggerEnter(*player);
  ASSERT_TRUE(gm->levelWon);
  EXPECT_EQ(gm->isGameOver, aiAhead == 0);
  const float stoppedAt = gm->timeRemaining;
  for (int f = 0; f < 300; ++f) engine.Frame(kFrame);  // five seconds: well past zero
  EXPECT_FALSE(gm->levelFail);
  EXPECT_FALSE(failPanel->activeSelf());
  EXPECT_TRUE(winPanel->activeSelf());
  EXPECT_EQ(Losses(), 0);
  EXPECT_EQ(LogCount("Time has run out!"), 0);
  EXPECT_EQ(gm->timeRemaining, stoppedAt) << "the clock stands where the win left it";
}

INSTANTIATE_TEST_SUITE_P(FirstAndSixthPlace, WonClockTest, ::testing::Values(0, 5));
