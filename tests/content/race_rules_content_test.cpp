/*
 * Runs BuildRaceRules over three bare levels and checks what it attaches to them. BuildLevels
 * creates the levels and calls the builder inside the fixture's Build step; the tests then inspect
 * the finish lines, gates and time table, or race through them by raising triggers. The finish
 * lines of all built levels share one results table on the win panel, so Labels lists a line's
 * fields in a fixed order for comparison. Options such as withWinPanel take effect only when set
 * before BuildLevels.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../race/race_rules_fixture.h"
#include "content/gameplay_parts.h"
#include "core/object_names.h"

using namespace zv;
using zv::testing::RaceRulesTest;

namespace {

// Levels as the track builder leaves them: level 0 complete, level 1 a placeholder with nothing in it,
// level 2 with a finish camera of its own. The fixture's win panel has its "Results" box.
struct RaceRulesContentTest : RaceRulesTest {
  std::vector<SceneObject*> levels;
  // Kept so that a test can tell the camera made here from one the builder would add.
  SceneObject* ownCam = nullptr;
  bool withWinPanel = true;

  void BuildLevels() {
    Build([this](Scene& s) {
      // Emptied first, so that building again does not leave pointers to earlier levels in the
      // list.
      levels.clear();
      // The panel reference is cleared before the builder runs, which is when it looks for a place
      // to put the table.
      if (!withWinPanel) gm->levelComplete_UI = nullptr;
      for (int i = 0; i < 3; ++i) {
        SceneObject* level = s.CreateObject("Level " + std::to_string(i));
        // Levels start switched off; a test that races one switches it on itself.
        level->SetActive(false);
        levels.push_back(level);
      }
      // Level 1 is skipped and so has no children at all.
      for (int i : {0, 2}) {
        levels[static_cast<std::size_t>(i)]->CreateChild(names::kFinishLine)->localPosition = Vec3(0, 0, 50);
        SceneObject* gates = levels[static_cast<std::size_t>(i)]->CreateChild(names::kCheckPoints);
        for (int g = 0; g < 3; ++g) gates->CreateChild("Gate " + std::to_string(g));
      }
      // Created before BuildRaceRules is called, so the builder finds it in place.
      ownCam = levels[2]->CreateChild("Finish Camera");
      GamePlayBuild b{s, *gm, nullptr, levels};
      BuildRaceRules(b);
    });
  }

  // Meant for levels 0 and 2, the ones given a finish line; level 1 has none to look up.
  FinishScript* FinishOf(int level) const {
    return levels[static_cast<std::size_t>(level)]->FindChild(names::kFinishLine)->GetComponent<FinishScript>();
  }
  // The order is driver, car, time for each row, so row r starts at index 3 * r. The layout checks
  // depend on this.
  static std::vector<TextLabel*> Labels(const FinishScript& f) {
    return {f.p1name.get(), f.car1name.get(), f.time1.get(), f.p2name.get(), f.car2name.get(),
            f.time2.get(),  f.p3name.get(),  f.car3name.get(), f.time3.get(), f.p4name.get(),
            f.car4name.get(), f.time4.get(), f.p5name.get(), f.car5name.get(), f.time5.get()};
  }
};

}  // namespace

TEST_F(RaceRulesContentTest, FinishLinesGetTheScriptACameraAndTheSharedResultsTable) {
  BuildLevels();
  FinishScript* f0 = FinishOf(0);
  FinishScript* f2 = FinishOf(2);
  ASSERT_NE(f0, nullptr);
  ASSERT_NE(f2, nullptr);

  SceneObject* made = levels[0]->FindChild("Finish Camera");
  ASSERT_NE(made, nullptr) << "a level without a finish camera gets one";
  EXPECT_EQ(f0->finishCam.get(), made);
  EXPECT_NE(made->GetComponent<Camera>(), nullptr);
  EXPECT_FALSE(made->activeSelf()) << "off until the player finishes";
  EXPECT_EQ(f2->finishCam.get(), ownCam) << "a track's own finish camera is kept";

  SceneObject* results = winPanel->FindChild(names::kResults);
  ASSERT_NE(results, nullptr);
  const auto labels = Labels(*f0);
  // A set drops repeats, so a size of 15 shows that no two fields share a label. A single null
  // would still count as one entry, so each pointer is checked in the loop.
  std::set<TextLabel*> distinct(labels.begin(), labels.end());
  EXPECT_EQ(distinct.size(), 15u);
  for (TextLabel* l : labels) {
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->gameObject().parent(), results);
  }
  EXPECT_EQ(Labels(*f2), labels) << "every level's line writes the same table";

  // Five rows top to bottom, each with driver, car and time from left to right.
  for (int r = 0; r < 5; ++r) {
    // For r = 1 these are entries 3, 4 and 5.
    const UiRect& driver = labels[static_cast<std::size_t>(3 * r)]->rect;
    const UiRect& car = labels[static_cast<std::size_t>(3 * r + 1)]->rect;
    const UiRect& time = labels[static_cast<std::size_t>(3 * r + 2)]->rect;
    EXPECT_EQ(driver.anchorMin.y, car.anchorMin.y);
    EXPECT_EQ(driver.anchorMin.y, time.anchorMin.y);
    EXPECT_LE(driver.anchorMax.x, car.anchorMin.x);
    EXPECT_LE(car.anchorMax.x, time.anchorMin.x);
    if (r > 0) {
      // Vertical anchors grow downwards here: a row must begin at or below the end of the row
      // before it.
      EXPECT_GE(driver.anchorMin.y, labels[static_cast<std::size_t>(3 * (r - 1))]->rect.anchorMax.y);
    }
    EXPECT_LE(driver.anchorMax.y, 1.0f);
  }
}

TEST_F(RaceRulesContentTest, GatesPlaceholderLevelsAndTheTimeTable) {
  BuildLevels();
  SceneObject* gates = levels[0]->FindChild(names::kCheckPoints);
  EXPECT_NE(gates->GetComponent<CheckPointsContainer>(), nullptr);
  for (std::size_t i = 0; i < gates->childCount(); ++i) EXPECT_NE(gates->GetChild(i)->GetComponent<CheckPoint>(), nullptr);
  EXPECT_EQ(levels[1]->childCount(), 0u) << "a placeholder level is left alone";

  SceneObject* table = engine.Find("Time Display");
  ASSERT_NE(table, nullptr);
  const auto* display = table->GetComponent<TimeDisplay>();
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->Finishtime.size(), 6u);
}

TEST_F(RaceRulesContentTest, AWiredLevelRunsItsGatesAndFillsTheTableOnTheWinPanel) {
  BuildLevels();
  gm->raceType = RaceType::CheckPoint;
  levels[0]->SetActive(true);
  SceneObject* gates = levels[0]->FindChild(names::kCheckPoints);
  // The race type, the active level and its gate container are all set before the first frame,
  // after which the manager must have counted three gates.
  gm->checkPointsContainer = gates->GetComponent<CheckPointsContainer>();
  engine.Frame(0.02f);
  ASSERT_EQ(gm->totalCheckPoints, 3);
  for (std::size_t g = 0; g < 3; ++g) {
    // Queued triggers are delivered by the next frame, so each gate gets a frame of its own and
    // they are taken in child order.
    engine.QueueTriggerEnter(gates->GetChild(g), player);
    engine.Frame(0.02f);
  }
  ASSERT_TRUE(gm->checkPointsCollected);

  // The clock is set by hand just before the crossing. The value is exact in binary, so the
  // printed time involves no rounding.
  gm->_t = 71.25f;
  engine.QueueTriggerEnter(levels[0]->FindChild(names::kFinishLine), player);
  engine.Frame(0.02f);
  EXPECT_TRUE(gm->levelWon);
  EXPECT_TRUE(levels[0]->FindChild("Finish Camera")->activeSelf());
  SceneObject* results = winPanel->FindChild(names::kResults);
  EXPECT_EQ(results->FindChild("p1name")->GetComponent<TextLabel>()->text, "You");
  EXPECT_EQ(results->FindChild("car1name")->GetComponent<TextLabel>()->text, "Falcon");
  EXPECT_EQ(results->FindChild("time1")->GetComponent<TextLabel>()->text, "71.25");
}

TEST_F(RaceRulesContentTest, WithoutAWinPanelTheLinesStillWorkWithoutATable) {
  withWinPanel = false;
  BuildLevels();
  // Two finish lines lack a table, yet the message is logged once for the whole build.
  EXPECT_EQ(LogCount("no win panel"), 1);
  FinishScript* f0 = FinishOf(0);
  ASSERT_NE(f0, nullptr);
  for (TextLabel* l : Labels(*f0)) EXPECT_EQ(l, nullptr);
  // A plain race does not ask for gates, so crossing the line is enough to win although none were
  // taken.
  gm->raceType = RaceType::Race;
  f0->OnTriggerEnter(*player);  // rows have nowhere to go; the win still happens
  EXPECT_TRUE(gm->levelWon);
}
