/*
 * Runs whole races without a window through RunRaceSession and checks the result it returns. Run
 * builds a new engine with the game's scenes for each race, so the races of one test share only
 * the preferences store and the GameConstants statics. Tests that need to see inside a race hook
 * afterFrame, which is called while the scene is still alive. Others compare two results, or hand
 * in requests that must be refused before a frame is run.
 */
#include "content/race_session.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "content/scenes.h"
#include "core/game_constants.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs_store.h"
#include "presentation/car_wheels.h"
#include "race/game_manager.h"
#include "race/standings.h"

using namespace zv;

namespace {

// The store lasts for the whole test, so cash won in one Run is still there in the next. Log echo
// is off during a test and restored after it.
struct RaceSessionTest : ::testing::Test {
  std::unique_ptr<PrefsStore> store = PrefsStore::InMemory();
  void SetUp() override {
    Prefs::Use(store.get());
    log::SetEchoToStderr(false);
  }
  void TearDown() override {
    Prefs::Use(nullptr);
    log::SetEchoToStderr(true);
    GameConstants::Reset();
  }
  // The engine is destroyed on return, so scene objects do not outlive the call; tests work from
  // the returned result.
  static RaceSessionResult Run(RaceSessionOptions o) {
    Engine engine;
    RegisterGameScenes(engine);
    return RunRaceSession(engine, o);
  }
  // The same cars crossed in the same order at the same times, and the race ended the same way.
  static void ExpectSameRace(const RaceSessionResult& a, const RaceSessionResult& b) {
    // The sizes must match before the loop, which indexes both lists by the length of the first.
    ASSERT_EQ(a.finishOrder.size(), b.finishOrder.size());
    for (std::size_t i = 0; i < a.finishOrder.size(); ++i) {
      EXPECT_EQ(a.finishOrder[i].name, b.finishOrder[i].name);
      // Times are compared exactly, without a tolerance: the same race must give the same numbers,
      // not merely close ones.
      EXPECT_EQ(a.finishOrder[i].raceSeconds, b.finishOrder[i].raceSeconds);
    }
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.outcome, b.outcome);
  }
};

}  // namespace

TEST_F(RaceSessionTest, TheAutopilotRacesALevelToTheEnd) {
  const RaceSessionResult r = Run({.type = RaceType::Race, .level = 0, .car = 5, .seed = 3});
  ASSERT_TRUE(r.loaded) << r.error;
  EXPECT_EQ(r.levelObject, 0);
  EXPECT_TRUE(r.started);
  // The tolerance of 0.05 is three frames at 60 per second.
  EXPECT_NEAR(r.startedAtSeconds, 5.8, 0.05) << "the intro's Go releases the cars";
  EXPECT_EQ(r.outcome, "won");

  ASSERT_EQ(r.finishOrder.size(), 5u) << "every car crosses";
  std::set<std::string> names;
  int players = 0;
  for (std::size_t i = 0; i < r.finishOrder.size(); ++i) {
    const FinishCrossing& c = r.finishOrder[i];
    names.insert(c.name);
    EXPECT_EQ(c.place, static_cast<int>(i) + 1);
    EXPECT_EQ(c.finishLineCount, c.place) << "the finish line counts each car once";
    if (i > 0) {
      // Equal times are allowed, since two cars can cross in the same frame.
      EXPECT_GE(c.raceSeconds, r.finishOrder[i - 1].raceSeconds);
    }
    if (c.player) {
      ++players;
      EXPECT_EQ(c.name, "Player 5");
      // The overall place is compared only at the player's own crossing; the count of players
      // checked below shows that this happened exactly once.
      EXPECT_EQ(r.place, c.place);
    }
  }
  // Five crossings and five different names together mean that no car is listed twice.
  EXPECT_EQ(names, (std::set<std::string>{"Player 1", "Player 2", "Player 3", "Player 4", "Player 5"}));
  EXPECT_EQ(players, 1);

  ASSERT_EQ(r.results.size(), 5u);
  // Places count from 1 and rows from 0, so a player in third place is row 2.
  EXPECT_EQ(r.results[static_cast<std::size_t>(r.place - 1)].driver, "You");
  // The score is paid out as cash in full, and once.
  EXPECT_EQ(r.cashAfter, r.cashBefore + r.score);
  EXPECT_GT(r.score, 0);
  EXPECT_EQ(r.finalStandings.size(), 5u);
  EXPECT_GT(r.standingsChanges.size(), 1u);
  EXPECT_LT(r.gameSeconds, 300.0);
}

TEST_F(RaceSessionTest, TheSameSeedRacesTheSameRace) {
  const RaceSessionOptions o{.type = RaceType::CheckPoint, .level = 1, .car = 2, .seed = 11};
  const RaceSessionResult a = Run(o);
  const RaceSessionResult b = Run(o);
  ExpectSameRace(a, b);
}

// The command line's races switch off what only feeds the screen; what happens in the race must not
// depend on it.
TEST_F(RaceSessionTest, ARaceNobodyWatchesRacesTheSame) {
  RaceSessionOptions o{.type = RaceType::ChampionLeague, .level = 2, .car = 1, .seed = 5};
  const RaceSessionResult watched = Run(o);
  // Set after the watched race has run, so the two races differ only in this switch and the
  // counting hook.
  o.presentation = false;
  int wheelsTurning = 0;
  o.afterFrame = [&wheelsTurning](Engine& e) {
    // Each active wheel script adds one on every frame, so a total of zero means none was active
    // after any frame of the race.
    for (const CarWheels* w : e.FindObjectsOfType<CarWheels>()) wheelsTurning += w->isActiveAndEnabled();
  };
  const RaceSessionResult unwatched = Run(o);
  EXPECT_EQ(wheelsTurning, 0);
  ExpectSameRace(unwatched, watched);
  EXPECT_EQ(unwatched.finalStandings, watched.finalStandings);
  // The gains are compared, not the balances, because the second race starts with the cash the
  // first one won.
  EXPECT_EQ(unwatched.cashAfter - unwatched.cashBefore, watched.cashAfter - watched.cashBefore);
}

TEST_F(RaceSessionTest, APlayerWhoDoesNotDriveNeverFinishes) {
  // Nobody drives the player's car, so the race cannot end by itself and the time limit has to
  // stop it.
  const RaceSessionResult r =
      Run({.type = RaceType::Race, .level = 0, .car = 0, .seed = 2, .driver = RaceSessionOptions::Driver::None,
           .timeLimitSeconds = 150});
  ASSERT_TRUE(r.loaded) << r.error;
  EXPECT_EQ(r.outcome, "unfinished");
  // A place of 0 stands for a player who did not cross the line.
  EXPECT_EQ(r.place, 0);
  EXPECT_EQ(r.finishOrder.size(), 4u) << "the AI cars finish without the player";
  for (const FinishCrossing& c : r.finishOrder) EXPECT_FALSE(c.player);
  EXPECT_NEAR(r.gameSeconds, 150.0, 0.05);
}

TEST_F(RaceSessionTest, RequestsWithoutACarOrTrackAreRefusedBeforeTheRace) {
  struct Case {
    RaceSessionOptions o;
    const char* mentions;
  };
  // Each request names one bad value, above or below the range, and leaves the other options at
  // their defaults, so the error must come from that value.
  const std::vector<Case> cases = {
      {{.car = 99}, "car 99"},
      {{.car = -1}, "car -1"},
      {{.level = 40}, "level 40"},
      {{.level = -2}, "level -2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mentions);
    const RaceSessionResult r = Run(c.o);
    EXPECT_FALSE(r.loaded);
    // No frames means that the refusal came before the race began.
    EXPECT_EQ(r.frames, 0);
    EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
  }
}

TEST_F(RaceSessionTest, MissingSceneIsReported) {
  // RegisterGameScenes is left out on purpose, so this engine does not know the race scene.
  Engine engine;
  const RaceSessionResult r = RunRaceSession(engine, {});
  EXPECT_FALSE(r.loaded);
  EXPECT_NE(r.error.find("GamePlay"), std::string::npos);
}

// A bad car file stops the race before it starts, naming the file and the field; the race scene would
// otherwise only find an empty line-up.
TEST_F(RaceSessionTest, ABadCarFileIsNamedAndTheRaceDoesNotStart) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("zv_session_cars_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the file is fully written before
  // the race reads it.
  std::ofstream(dir / "cars.json") << R"({"type": "cars", "ai": [], "player": []})";
  // The variable belongs to the whole process, so it is set just for this one race and removed
  // before anything else loads its data.
  setenv("ZV_DATA", dir.c_str(), 1);
  const RaceSessionResult r = Run({.type = RaceType::Race, .level = 0, .car = 0, .seed = 3});
  unsetenv("ZV_DATA");
  std::filesystem::remove_all(dir);
  EXPECT_FALSE(r.loaded);
  // The directory is gone by now, but its path is still good for building the expected text.
  EXPECT_NE(r.error.find((dir / "cars.json").string() + ": ai: must list exactly 5"), std::string::npos) << r.error;
}

// A championship race keeps the mode last chosen in the menu for its analytics, as the menu's level
// button does; other races set their own.
TEST_F(RaceSessionTest, AChampionshipRaceKeepsTheModeLastChosen) {
  GameConstants::currentMode = 1;
  RaceSessionOptions o{.type = RaceType::ChampionLeague, .level = 1, .car = 0, .seed = 3};
  // One second ends the race before Go; the mode is settled by then, so a full race is not needed.
  o.timeLimitSeconds = 1;
  Run(o);
  EXPECT_EQ(GameConstants::currentMode, 1);
  // The same options with another type must overwrite the 1 that the championship race kept.
  o.type = RaceType::CheckPoint;
  Run(o);
  EXPECT_EQ(GameConstants::currentMode, 2);
}

// Over a whole race the standings panel and the player's POSITION agree on every frame, and the place
// never blips: a change of place holds for more than one frame.
TEST_F(RaceSessionTest, ThePanelAndPositionAgreeOnEveryFrame) {
  int disagree = 0, frames = 0, blips = 0;
  std::vector<int> places;
  RaceSessionOptions o{.type = RaceType::Race, .level = 0, .car = 0, .seed = 5};
  o.afterFrame = [&](Engine&) {
    GameManager* gm = GameManager::instance;
    RankManager* rm = RankManager::instance;
    // Frames before Go and after the end are left out, as are frames in which the scene's objects
    // are not there yet.
    if (!gm || !rm || !gm->isGameStarted || gm->isGameOver || !gm->playerCar_inScene) return;
    // Stays 0 when no line names the player's car.
    int panelPlace = 0;
    // The expected text is built from the row's own index, so a line showing the right name with
    // the wrong number is not accepted.
    for (std::size_t i = 0; i < rm->txtRanks.size(); ++i)
      if (TextLabel* l = rm->txtRanks[i].get(); l && l->text == std::to_string(i + 1) + " . " + gm->playerCar_inScene->name)
        panelPlace = static_cast<int>(i) + 1;
    ++frames;
    const std::string shown = gm->_position->text;
    // The slash is part of the comparison, so place 1 cannot match a label that says 10.
    if (shown.rfind("POSITION: " + std::to_string(panelPlace) + " /", 0) != 0) ++disagree;
    places.push_back(panelPlace);
  };
  const RaceSessionResult r = Run(o);
  ASSERT_TRUE(r.loaded) << r.error;
  // A blip is a place held for one frame between two equal ones: 2, 3, 2 counts, while 2, 3, 3
  // does not. Adding to i, instead of subtracting from the unsigned size, keeps the condition
  // right for an empty list.
  for (std::size_t i = 1; i + 1 < places.size(); ++i)
    if (places[i] != places[i - 1] && places[i + 1] == places[i - 1]) ++blips;
  // Guards against passing because the hook returned early and compared almost nothing.
  EXPECT_GT(frames, 1000);
  EXPECT_EQ(disagree, 0);
  EXPECT_EQ(blips, 0);
}

// Whole races: the results table names every driver once, and the rows' times run in finishing order,
// the cars behind the player with times of their own.
TEST_F(RaceSessionTest, ResultRowsHaveOwnDriversAndOwnTimes) {
  // Several seeds are raced so that the check does not rest on one finishing order.
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    const RaceSessionResult r = Run({.type = RaceType::Race, .level = 0, .car = 0, .seed = seed});
    ASSERT_TRUE(r.loaded) << r.error;
    ASSERT_EQ(r.results.size(), 5u);
    std::set<std::string> drivers;
    for (const ResultRow& row : r.results) drivers.insert(row.driver);
    EXPECT_EQ(drivers.size(), 5u);
    // The times are text, so they are turned into numbers first; as text, 100.00 would sort before
    // 99.50. The comparison is strict, so two rows showing the same time fail.
    for (std::size_t i = 1; i < r.results.size(); ++i)
      EXPECT_LT(std::stod(r.results[i - 1].time), std::stod(r.results[i].time)) << "row " << i + 1;
  }
}
