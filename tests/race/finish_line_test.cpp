/*
 * Crosses cars over the finish trigger and checks what follows: the place count, the results rows,
 * the stopped car timers and, for the player's car, the placing label, the payout and the
 * completion of the level. The fixture prepares one started race with known cash and time, and the
 * tests call the trigger handler directly, so the order of the calls is the finishing order. Place
 * count, rows and cash carry over between crossings within a test, which the repeat and after-loss
 * cases depend on. A separate table covers the number text used for times such as those in the
 * rows.
 */
#include "race/finish_line.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/object_names.h"
#include "core/tags.h"
#include "race_rules_fixture.h"

using namespace zv;
using zv::testing::RaceRulesTest;

namespace {

using RowText = std::array<std::string, 3>;

// The scene must be built before the controller is touched, because gm is used right after Build()
// to set the race state.
struct FinishLineTest : RaceRulesTest {
  void SetUp() override {
    RaceRulesTest::SetUp();
    Build();
    // Level 2 is also marked open in the store, so a completed win can move on to level 3.
    GameConstants::currentLevel = 2;
    keys::Write(keys::LevelKey(0, 2), 1);
    // A balance of 1000 makes each prize readable from the total: 1200 means 200 was paid.
    keys::Write(keys::kCash, 1000);
    gm->isGameStarted = true;
    // The value has seven significant digits, so it must appear in a row as 83.41752 without
    // rounding.
    gm->_t = 83.41752f;
  }
  // No frame runs here, so the race time stays the same between crossings unless a test changes
  // it.
  void Cross(SceneObject* car) { finish->OnTriggerEnter(*car); }
  bool Running(SceneObject* car) const { return car->GetComponent<::zv::Timer>()->timerIsRunning; }
  // Four conditions are joined, so a false result tells only that at least one of them does not
  // hold.
  bool FinishCamerasOn() const {
    return finishCam->activeSelf() && cineCam->activeSelf() && cineCam->GetComponent<Camera>()->audioListener &&
           !drivingCam->activeSelf();
  }
};

}  // namespace

// Two AI cars cross first; the player's car gets third place in every race type. Whether the crossing
// completes the level depends on the race type and the checkpoints.
struct FinishCase {
  RaceType type;
  bool checkpointsTaken;
  // One flag sets the expectation for the win, the game-over state, the cameras, the panel and the
  // cash together.
  bool completes;
};
struct FinishByRaceTypeTest : FinishLineTest, ::testing::WithParamInterface<FinishCase> {};

// The two AI crossings take places 1 and 2, so the player's crossing is counted as 3 and fills the
// third row.
TEST_P(FinishByRaceTypeTest, PlacingRowsAndCompletion) {
  const FinishCase c = GetParam();
  gm->raceType = c.type;
  gm->checkPointsCollected = c.checkpointsTaken;
  // Car 3 crosses before car 0, so rows filled by car index instead of crossing order would fail.
  Cross(aiCars[3]);
  Cross(aiCars[0]);
  Cross(player);

  EXPECT_EQ(gm->playerRank, 3);
  EXPECT_EQ(winPos->text, "3rd");
  EXPECT_TRUE(winPos->gameObject().activeSelf());
  EXPECT_EQ(Row(1), (RowText{"Driver 3", "Nissan", "83.41752"}));
  EXPECT_EQ(Row(2), (RowText{"Driver 0", "Lamborghini", "83.41752"}));
  EXPECT_EQ(Row(3), (RowText{"You", "Falcon", "83.41752"}));
  EXPECT_EQ(Row(4), (RowText{"", "", ""}));
  EXPECT_EQ(finish->cardetails, names::kPlayerIdentity);
  EXPECT_FALSE(Running(player)) << "the crossing car's own timer stops";
  EXPECT_FALSE(Running(aiCars[0]));
  // This car has not crossed, which shows that a crossing stops one car's timer and not those of
  // the whole field.
  EXPECT_TRUE(Running(aiCars[1]));

  EXPECT_EQ(gm->levelWon, c.completes);
  EXPECT_EQ(gm->isGameOver, c.completes);
  EXPECT_EQ(FinishCamerasOn(), c.completes);
  EXPECT_EQ(winPanel->activeSelf(), c.completes);
  EXPECT_EQ(Cash(), c.completes ? 1200 : 1000) << "third place pays 200";
}

// Race and Time complete with the checkpoint flag false; the two checkpoint types appear with both
// values because the flag decides their result.
INSTANTIATE_TEST_SUITE_P(RaceTypes, FinishByRaceTypeTest,
                         ::testing::Values(FinishCase{RaceType::Race, false, true},
                                           FinishCase{RaceType::Time, false, true},
                                           FinishCase{RaceType::CheckPoint, false, false},
                                           FinishCase{RaceType::CheckPoint, true, true},
                                           FinishCase{RaceType::ChampionLeague, false, false},
                                           FinishCase{RaceType::ChampionLeague, true, true}));

// The first crossing takes place 1 and row 1 but leaves the level open. The second is counted as
// place 2, and that later place sets the prize: 1000 + 250 = 1250, not 1300.
TEST_F(FinishLineTest, CheckPointRaceCrossingBeforeTheLastGateCountsButOnlyTheNextCrossingCompletes) {
  gm->raceType = RaceType::CheckPoint;
  Cross(player);
  EXPECT_EQ(winPos->text, "1st");
  EXPECT_EQ(Row(1), (RowText{"You", "Falcon", "83.41752"}));
  EXPECT_FALSE(gm->levelWon);
  EXPECT_FALSE(gm->isGameOver);
  EXPECT_FALSE(winPanel->activeSelf());

  gm->checkPointsCollected = true;  // the last gate taken
  // A different time tells the second row from the first.
  gm->_t = 95.5f;
  Cross(player);
  EXPECT_EQ(gm->playerRank, 2);
  EXPECT_EQ(winPos->text, "2nd") << "the second crossing counts once more, with no AI car ahead";
  EXPECT_EQ(Row(2), (RowText{"You", "Falcon", "95.5"}));
  EXPECT_TRUE(gm->levelWon);
  EXPECT_EQ(Cash(), 1250);
  EXPECT_EQ(scoreText->text, "250");
}

// Five AI cars cross first, so the player is sixth. The level still counts as won and pays 100,
// but the game-over flag and the placing label stay off, unlike in the places up to third tested
// above.
TEST_F(FinishLineTest, SixthPlaceCompletesWithoutGameOverOrPlacingAndPaysTheLeast) {
  gm->raceType = RaceType::Race;
  for (SceneObject* ai : aiCars) Cross(ai);
  Cross(player);
  EXPECT_EQ(gm->playerRank, 6);
  EXPECT_TRUE(gm->levelWon);
  EXPECT_FALSE(gm->isGameOver);
  EXPECT_FALSE(winPos->gameObject().activeSelf());
  EXPECT_TRUE(FinishCamerasOn());
  EXPECT_EQ(gm->score, 100);
  EXPECT_EQ(Cash(), 1100);
  EXPECT_EQ(Row(5), (RowText{"Driver 4", "Nissan turbo", "83.41752"}));
  EXPECT_FALSE(Running(player));
}

// With levelFail set, an AI crossing leaves the place count, the rows and the car's timer
// untouched. The player therefore still gets place 1 and row 1 afterwards, though with no payout.
TEST_F(FinishLineTest, AfterALossAiCarsAreNotCountedAndThePlayerCompletesNothing) {
  gm->raceType = RaceType::Time;
  gm->levelFail = true;
  Cross(aiCars[1]);
  EXPECT_EQ(gm->playerRank, 0);
  EXPECT_EQ(finish->cardetails, "");
  EXPECT_TRUE(Running(aiCars[1]));
  EXPECT_EQ(Row(1), (RowText{"", "", ""}));

  Cross(player);  // counted and written, nothing more
  EXPECT_EQ(gm->playerRank, 1);
  EXPECT_EQ(Row(1), (RowText{"You", "Falcon", "83.41752"}));
  EXPECT_FALSE(winPos->gameObject().activeSelf());
  EXPECT_FALSE(gm->levelWon);
  EXPECT_FALSE(gm->isGameOver);
  EXPECT_FALSE(finishCam->activeSelf());
  EXPECT_EQ(Cash(), 1000);
}

// The row number follows the place count. The unknown car uses up place 1 and leaves its row
// blank, the pickup uses none, and the next known car lands in row 2.
TEST_F(FinishLineTest, UnknownCarsAndOtherCollidersGetNoRow) {
  gm->raceType = RaceType::Race;
  SceneObject* stranger = engine.activeScene()->CreateObject("Stranger");
  stranger->tag = tags::kAiCar;
  stranger->CreateChild("player");  // names compare exactly
  Cross(stranger);
  EXPECT_EQ(gm->playerRank, 1) << "counted";
  EXPECT_EQ(Row(1), (RowText{"", "", ""})) << "but no row";

  SceneObject* pickup = engine.activeScene()->CreateObject("Pickup");
  pickup->tag = tags::kBoostPickup;
  Cross(pickup);
  EXPECT_EQ(gm->playerRank, 1) << "only cars count";

  Cross(aiCars[2]);
  EXPECT_EQ(Row(2), (RowText{"Driver 2", "Mustang", "83.41752"}));
}

// _t stops at the player's finish; the cars behind get the time the race ran on, not the player's.
TEST_F(FinishLineTest, RowsOfCarsBehindThePlayerShowTheirOwnTime) {
  gm->raceType = RaceType::Race;
  Cross(player);
  // The two times are added for a car behind the player: 83.41752 + 4.5 = 87.91752.
  gm->_tAfterFinish = 4.5f;
  Cross(aiCars[4]);
  EXPECT_EQ(Row(1), (RowText{"You", "Falcon", "83.41752"}));
  EXPECT_EQ(Row(2), (RowText{"Driver 4", "Nissan turbo", "87.91752"}));
  EXPECT_EQ(winPos->text, "1st") << "an AI crossing leaves the placing alone";
}

// Two AI cars of one template: each row shows the crossing car's own driver.
TEST_F(FinishLineTest, EachRowNamesTheCrossingCarsOwnDriver) {
  gm->raceType = RaceType::Race;
  for (const char* name : {"Driver 0", "Second driver"}) {
    SceneObject* copy = engine.activeScene()->CreateObject("Copy");
    copy->tag = tags::kAiCar;
    // Both copies have the same car name, so a driver looked up by car alone would be the same in
    // both rows; the difference comes from each copy's Ranking.
    copy->CreateChild("Lamborghini");
    auto* r = copy->AddComponent<Ranking>();
    r->playername = name;
    r->carname = "Lamborghini";
    Cross(copy);
  }
  EXPECT_EQ(Row(1), (RowText{"Driver 0", "Lamborghini", "83.41752"}));
  EXPECT_EQ(Row(2), (RowText{"Second driver", "Lamborghini", "83.41752"}));
}

// A second crossing after a completed win is counted and written again, but the win is not paid, unlocked
// or reported twice.
TEST_F(FinishLineTest, ASecondCrossingAfterAWinDoesNotPayOrUnlockAgain) {
  // Places run 1 for the player, 2 for the AI car and 3 for the player again, yet cash stays at
  // 1000 + 300.
  gm->raceType = RaceType::Race;
  Cross(player);
  ASSERT_TRUE(gm->levelWon);
  EXPECT_EQ(Cash(), 1300);
  EXPECT_EQ(GameConstants::currentLevel, 3);

  Cross(aiCars[0]);
  Cross(player);  // a lap later
  EXPECT_EQ(gm->playerRank, 3);
  EXPECT_EQ(Row(3), (RowText{"You", "Falcon", "83.41752"}));
  EXPECT_EQ(Cash(), 1300) << "paid once";
  EXPECT_EQ(gm->score, 300);
  EXPECT_EQ(scoreText->text, "300");
  EXPECT_EQ(GameConstants::currentLevel, 3) << "advanced once";
  // Running the unlock rules again from level 3 would open level 4, so its key must still read 0.
  EXPECT_EQ(keys::Read(keys::LevelKey(0, 4)), 0);
  int completes = 0;
  for (const auto& k : EventKeys()) completes += k == "M0_LevelComplete";
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(ads->interstitialRequests(), 1);
}

// Trailing zeros are dropped, 1234.5678 rounds to 1234.568, and 12345678 has more than seven
// integer digits and so switches to an exponent.
TEST(GeneralNumberText, UpToSevenSignificantDigits) {
  struct Case {
    float v;
    const char* text;
  };
  const Case cases[] = {{83.41752f, "83.41752"}, {0.0f, "0"}, {95.5f, "95.5"}, {100.0f, "100"},
                        {1234.5678f, "1234.568"}, {12345678.0f, "1.234568E+07"}};
  for (const Case& c : cases) EXPECT_EQ(GeneralNumberText(c.v), c.text) << c.v;
}
