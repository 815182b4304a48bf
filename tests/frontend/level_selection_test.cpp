// Mode chooser and level grids on the real menu scene.
#include "frontend/level_selection.h"

#include <string>

#include "core/prefs_keys.h"
#include "frontend/menu.h"
#include "menu_fixture.h"

namespace zv {
namespace {

using test::MenuFixture;

// Both prefixes end in a slash so that child names can be appended. To name the chooser itself,
// the tests cut the last character off.
const std::string kChooser = "Canvas/Level Selection/Mode Selection/";
const std::string kGrids = "Canvas/Level Selection/Level Panel/";

struct LevelSelectionTest : MenuFixture {
  void OpenChooser() {
    LoadMenu();
    Tap("Canvas/Main Menu/Play Button");
  }
  // The lookup is used unchecked, so the menu must be loaded and the button must exist under the
  // chooser.
  Mode* ModeOf(const std::string& button) { return Find(kChooser + button)->GetComponent<Mode>(); }
};

TEST_F(LevelSelectionTest, FreshInstallShowsRaceOpenAndTheOtherModesLocked) {
  Returning();
  OpenChooser();
  EXPECT_TRUE(Shown(kChooser.substr(0, kChooser.size() - 1)));
  EXPECT_TRUE(Interactable(kChooser + "Race Mode"));
  EXPECT_EQ(Text(kChooser + "Race Mode/Percentage"), "0 %");
  EXPECT_FLOAT_EQ(ModeOf("Race Mode")->fillImage->fillAmount, 0.0f);
  for (const char* m : {"Time Mode", "CheckPoint Mode", "ChampionLeague Mode"}) {
    EXPECT_FALSE(Interactable(kChooser + m)) << m;
    EXPECT_TRUE(Shown(kChooser + m + "/Lock")) << m;
  }
  // Level keys read mode number, "Level", level index, both from 0: this is the first level of the
  // Time mode.
  EXPECT_EQ(store->GetInt("1Level0"), 0) << "a closed mode opens no level";
}

// Each open level after the first counts as one sixth, since opening a level means the one before
// it was won. Three open levels therefore give 2/6, shown as 33 %. All six open still give only
// 5/6, or 83 %; the last sixth comes from the completed key of level index 5. The final case shows
// that this key alone gives 100 %, even with two levels open.
TEST_F(LevelSelectionTest, CompletionFollowsTheOpenLevels) {
  struct Case {
    int open;
    bool lastWon;
    const char* text;
    float fill;
  };
  const Case cases[] = {{1, false, "0 %", 0.0f},      {2, false, "17 %", 1 / 6.0f}, {3, false, "33 %", 2 / 6.0f},
                        {4, false, "50 %", 0.5f},     {5, false, "67 %", 4 / 6.0f}, {6, false, "83 %", 5 / 6.0f},
                        {2, true, "100 %", 1.0f}};
  for (const Case& c : cases) {
    // Each case needs an empty store, or open levels would carry over from the case before. The
    // calls stay paired with the test framework's own: the first TearDown ends its SetUp, and its
    // TearDown ends the last SetUp here.
    TearDown();
    SetUp();
    Returning();
    for (int i = 0; i < c.open; ++i) store->SetInt(keys::LevelKey(0, i), 1);
    // Level index 5 gets a 2 in every case but the sixth, so a count that took any nonzero key as
    // open would be one too high.
    store->SetInt(keys::LevelKey(0, 5), c.open == 6 ? 1 : 2);  // a key of 2 is not open
    if (c.lastWon) store->SetInt("0LevelCompleted5", 1);
    OpenChooser();
    EXPECT_EQ(Text(kChooser + "Race Mode/Percentage"), c.text) << c.open << " open";
    EXPECT_NEAR(ModeOf("Race Mode")->fillImage->fillAmount, c.fill, 1e-4) << c.open << " open";
  }
}

TEST_F(LevelSelectionTest, AModeOpensTheFrameAfterTheOneBeforeIsWon) {
  Returning();
  OpenChooser();
  EXPECT_FALSE(Interactable(kChooser + "Time Mode"));
  // Written while the chooser is already on screen: the mode button must notice the key by itself
  // within one frame, without the page being reopened.
  store->SetInt("M0_Unlocked", 1);
  engine->Frame(kFrame);
  EXPECT_TRUE(Interactable(kChooser + "Time Mode"));
  EXPECT_FALSE(Shown(kChooser + "Time Mode/Lock"));
  EXPECT_EQ(store->GetInt("1Level0"), 1);
  engine->RunSeconds(0.6f, kFrame);  // the recount with the mode's own number
  EXPECT_EQ(Text(kChooser + "Time Mode/Percentage"), "0 %");
  EXPECT_FALSE(Interactable(kChooser + "CheckPoint Mode"));
  // Each mode opens on the won key of the mode before it. If opening the Time mode also wrote its
  // own key, CheckPoint would open in turn without a race being won.
  EXPECT_EQ(store->GetInt("M1_Unlocked"), 0) << "opening a mode does not mark it won";
}

TEST_F(LevelSelectionTest, ChoosingAModeOpensItsGrid) {
  Returning();
  // All three keys are needed because the championship, the last mode, opens only once mode 2 is
  // won.
  store->SetInt("M0_Unlocked", 1);
  store->SetInt("M1_Unlocked", 1);
  store->SetInt("M2_Unlocked", 1);
  OpenChooser();
  struct Case {
    const char* button;
    const char* grid;
    RaceType type;
    int mode;  // the analytics mode: the championship keeps the last one chosen
  };
  // The order matters. Time sets the analytics mode to 1, the championship must leave it at 1, and
  // Race then sets it to 0. With Race ahead of the championship, the expected value there would be
  // 0.
  for (const Case c : {Case{"Time Mode", "Time Levels", RaceType::Time, 1},
                       Case{"ChampionLeague Mode", "ChampionLeague Levels", RaceType::ChampionLeague, 1},
                       Case{"Race Mode", "Race Levels", RaceType::Race, 0}}) {
    // Cleared on every pass, so the 4 checked below must come from this tap and not from the one
    // before.
    GameConstants::TotalAi_Cars = 0;
    Tap(kChooser + c.button);
    EXPECT_EQ(GameConstants::raceType, c.type) << c.button;
    EXPECT_EQ(GameConstants::currentMode, c.mode) << c.button;
    EXPECT_EQ(GameConstants::TotalAi_Cars, 4) << c.button;
    EXPECT_EQ(LastEffect(), SoundManager::instance->selectMode.get()) << c.button;
    EXPECT_TRUE(Shown(kGrids + c.grid)) << c.button;
    EXPECT_FALSE(Shown(kChooser.substr(0, kChooser.size() - 1))) << c.button;
    // Counting the visible grids proves that the grid chosen on the previous pass was hidden
    // again.
    int grids = 0;
    for (const char* g : {"Race Levels", "Time Levels", "CheckPoint Levels", "ChampionLeague Levels"})
      grids += Shown(kGrids + g) ? 1 : 0;
    EXPECT_EQ(grids, 1) << c.button;
    // Returns to the chooser, where the next pass taps its mode button.
    Tap(kGrids + "Back Button");
    EXPECT_TRUE(Shown(kChooser.substr(0, kChooser.size() - 1)));
  }
}

TEST_F(LevelSelectionTest, LevelButtonsOpenOnExactlyOne) {
  Returning();
  // A nonzero value other than 1 must still leave Level 2 locked. Button names count from 1 and
  // keys from 0, so "0Level1" belongs to the button Level 2, and "3Level2" below to the
  // championship's Level 3.
  store->SetInt("0Level1", 2);
  store->SetInt("3Level2", 1);
  OpenChooser();
  Tap(kChooser + "Race Mode");
  EXPECT_TRUE(Interactable(kGrids + "Race Levels/Level 1"));
  EXPECT_FALSE(Shown(kGrids + "Race Levels/Level 1/Lock"));
  for (int i = 2; i <= 6; ++i) {
    EXPECT_FALSE(Interactable(kGrids + "Race Levels/Level " + std::to_string(i))) << i;
    EXPECT_TRUE(Shown(kGrids + "Race Levels/Level " + std::to_string(i) + "/Lock")) << i;
  }
  // The championship grid reads mode 3's keys.
  store->SetInt("M2_Unlocked", 1);
  Tap(kGrids + "Back Button");
  Tap(kChooser + "ChampionLeague Mode");
  EXPECT_EQ(Find(kGrids + "ChampionLeague Levels/Level 3")->GetComponent<Level>()->modeIndx, 3);
  EXPECT_TRUE(Interactable(kGrids + "ChampionLeague Levels/Level 3"));
  // Each button follows its own key alone: Level 3 is open although Level 2 before it is not.
  EXPECT_FALSE(Interactable(kGrids + "ChampionLeague Levels/Level 2"));
}

// UpdateLevels refreshes every level button's lock from its key, whenever it is called; GetPercentage
// sets the percentage from the completed fraction alone.
TEST_F(LevelSelectionTest, UpdateLevelsAndGetPercentageRefreshOnRequest) {
  Returning();
  OpenChooser();
  Tap(kChooser + "Race Mode");
  const std::string level2 = kGrids + "Race Levels/Level 2";  // level index 1
  EXPECT_FALSE(Interactable(level2));
  store->SetInt("0Level1", 1);
  LevelSelection* page = Find("Scripts")->GetComponent<LevelSelection>();
  ASSERT_FALSE(page->levelBtns.empty());
  // No frame runs between the write and this check, so the change seen after UpdateLevels comes
  // from that call.
  EXPECT_FALSE(Interactable(level2)) << "a key alone changes no button";
  page->UpdateLevels();
  EXPECT_TRUE(Interactable(level2));
  EXPECT_FALSE(Shown(level2 + "/Lock"));
  // The refresh works both ways: going from 1 to 2 locks a button that was open.
  store->SetInt("0Level1", 2);
  page->UpdateLevels();
  EXPECT_FALSE(Interactable(level2));

  Mode* race = ModeOf("Race Mode");
  // Both fields are set by hand, and no level key stands for a quarter. The expected 25 can only
  // be 0.25 times 100, worked out by the call itself.
  race->completedPercentage = 0.25f;
  race->percentage = 0;
  race->GetPercentage();
  EXPECT_FLOAT_EQ(race->percentage, 25.0f);
}

TEST_F(LevelSelectionTest, PressingALevelStartsItsRace) {
  Returning();
  store->SetInt("M0_Unlocked", 1);
  // Level index 3 is the button Level 4, and the race must start with currentLevel at 3. The
  // levels before it need not be open.
  store->SetInt("1Level3", 1);
  OpenChooser();
  Tap(kChooser + "Time Mode");
  SoundManager* sm = SoundManager::instance;
  ASSERT_TRUE(sm->bg_audio->isPlaying());
  // The music and sound effect are checked right after the click, before the frame below replaces
  // the menu with the race scene.
  ASSERT_TRUE(UiEventSystem::ClickPath(*engine, kGrids + "Time Levels/Level 4"));
  EXPECT_FALSE(sm->bg_audio->isPlaying()) << "the menu music stops";
  EXPECT_EQ(LastEffect(), sm->startRace.get());
  EXPECT_EQ(GameConstants::raceType, RaceType::Time);
  EXPECT_EQ(GameConstants::currentLevel, 3);
  EXPECT_EQ(GameConstants::currentMode, 1);
  engine->Frame(kFrame);
  EXPECT_EQ(SceneName(), "GamePlay");
}

TEST_F(LevelSelectionTest, ReopeningThePageStartsAtTheChooserWithTheLastGrid) {
  Returning();
  store->SetInt("M0_Unlocked", 1);
  OpenChooser();
  Tap(kChooser + "Time Mode");
  Tap(kGrids + "Back Button");
  Tap(kChooser + "Back Button");
  Tap("Canvas/Main Menu/Play Button");
  EXPECT_TRUE(Shown(kChooser.substr(0, kChooser.size() - 1)));
  // activeSelf reads the grid's own flag, whatever its parents show. The Time grid stays selected
  // behind the chooser, though the chooser is what the player sees first.
  EXPECT_TRUE(Find(kGrids + "Time Levels")->activeSelf());
  EXPECT_FALSE(Find(kGrids + "Race Levels")->activeSelf());
}

}  // namespace
}  // namespace zv
