// The driving screen's read-outs on the real race scene: the player's standings line, the speed, the
// checkpoint races' gate count and arrow, the loss panel's reason.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "content/scenes.h"
#include "core/game_constants.h"
#include "core/scene_names.h"
#include "platform/analytics/analytics.h"
#include "platform/engine/engine.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/layout.h"
#include "platform/vehicle/touch_controls.h"
#include "platform/vehicle/vehicle.h"
#include "race/checkpoints.h"
#include "race/game_manager.h"
#include "race/player_script.h"
#include "race/race_readouts.h"
#include "race/standings.h"
#include "services/ads_manager.h"
#include "../support/game_scenes_fixture.h"

using namespace zv;

namespace {

// LoadRace sets gm anew on each load, so tests look up labels and other widgets after calling it
// and do not carry them over from an earlier load.
struct RaceHudTest : zv::test::GameScenesFixture {
  GameManager* gm = nullptr;

  // The choice of race travels through the GameConstants statics, so they are set before the scene
  // loads. Two frames then run before the manager and the player's car are read. A failed ASSERT
  // in here returns from this helper only, and the calling test goes on.
  void LoadRace(RaceType type, int level = 1) {
    GameConstants::raceType = type;
    GameConstants::currentLevel = level;
    GameConstants::TotalAi_Cars = 4;  // a full field, as the menu starts a race
    engine->LoadSceneNow(engine->BuildIndexOf(scenes::kGamePlay));
    engine->RunFrames(2, 1.0f / 60);
    gm = GameManager::instance;
    ASSERT_NE(gm, nullptr);
    ASSERT_TRUE(gm->playerCar_inScene) << "the race places the player's car";
  }
  // A missing object records a failure here, but an object without a TextLabel gives a silent
  // null, so callers assert the pointer before using it.
  TextLabel* Label(const std::string& path) {
    SceneObject* o = engine->FindPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? o->GetComponent<TextLabel>() : nullptr;
  }
  StandingsHighlight* Highlight() { return engine->FindObjectOfType<StandingsHighlight>(); }
  // Reports every car so that the player's car stands at `place` (1 first), the others around it.
  void PutPlayerAt(int place) {
    // The player's car is left out at first, so that it can be put in at the wanted place.
    std::vector<std::string> order;
    for (auto& car : gm->allCarsInScene)
      if (car && car.get() != gm->playerCar_inScene.get()) order.push_back(car->name);
    // The place counts from 1: with four other cars, place 3 inserts at index 2, behind two of
    // them, and place 5 inserts at the end. A place outside 1 to 5 would insert outside the list.
    order.insert(order.begin() + (place - 1), gm->playerCar_inScene->name);
    // The reported value falls by one per car (1000, 999, 998 and so on), so the list order
    // becomes the ranking and no two cars tie.
    for (std::size_t i = 0; i < order.size(); ++i)
      RankManager::instance->SetRank(Players{order[i], 1000 - static_cast<int>(i), 1.0f});
  }
};

}  // namespace

// The highlighted line is the one naming the player's car, whatever the place, and the POSITION read-out
// says the same place; the other lines keep their colour and the bar sits behind the player's line.
TEST_F(RaceHudTest, PlayersStandingsLineFollowsThePlace) {
  LoadRace(RaceType::Race);
  StandingsHighlight* hl = Highlight();
  ASSERT_NE(hl, nullptr);
  const int racers = static_cast<int>(gm->allCarsInScene.size());
  ASSERT_EQ(racers, 5);
  // Two frames do not reach the intro's Go, so the race is marked as started by hand.
  gm->isGameStarted = true;
  const Vec2 screen{1280, 720};
  // Each place comes up once, and every step moves by two or more places, so a highlight that
  // stays put or slips to the next line is caught.
  for (int place : {1, 3, 5, 2, 4}) {
    SCOPED_TRACE(place);
    PutPlayerAt(place);
    // The two late updates are called directly and no engine frame runs in this loop, which leaves
    // the ranks just reported as the ones being shown.
    gm->LateUpdate();
    hl->LateUpdate();
    ASSERT_EQ(hl->row(), place - 1);
    EXPECT_EQ(gm->_position->text, "POSITION: " + std::to_string(place) + " / 5");
    const auto& lines = RankManager::instance->txtRanks;
    for (int i = 0; i < racers; ++i) {
      const TextLabel& l = *lines[static_cast<std::size_t>(i)];
      // Comparing two truth values checks both directions at once: the player's line must have the
      // highlight colour and no other racer's line may have it.
      EXPECT_EQ(l.color == hl->rowColor, i == place - 1) << l.text;
    }
    EXPECT_EQ(lines[static_cast<std::size_t>(place - 1)]->text,
              std::to_string(place) + " . " + gm->playerCar_inScene->name);
    ASSERT_NE(hl->bar(), nullptr);
    EXPECT_TRUE(hl->bar()->isActiveAndEnabled());
    const ScreenRect bar = UiLayout::RectOf(*hl->bar(), screen);
    const ScreenRect line = UiLayout::RectOf(*lines[static_cast<std::size_t>(place - 1)], screen);
    // Centres are compared, not edges, so the bar may be taller than the line it sits behind.
    EXPECT_NEAR(bar.y + bar.h / 2, line.y + line.h / 2, 0.5f) << "the bar is behind the player's line";
    EXPECT_GE(bar.w, line.w);
  }
  // It paints under the lines: it is on the panel, after its background and before the lines.
  const auto items = UiLayout::Collect(*engine, screen);
  // An index equal to items.size() means "not found". A bar that was not collected then fails the
  // comparison below, as no index is larger.
  std::size_t barAt = items.size(), lineAt = items.size();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].widget == hl->bar()) barAt = i;
    if (items[i].widget == RankManager::instance->txtRanks[0].get()) lineAt = i;
  }
  EXPECT_LT(barAt, lineAt);
}

// Frame by frame, once the race runs, the highlight and POSITION agree with the panel.
TEST_F(RaceHudTest, HighlightAgreesWithThePanelEveryFrame) {
  LoadRace(RaceType::Race);
  // Go comes 5.8 seconds into the intro, so 6.5 seconds leaves the race running for a short while
  // before the comparison starts.
  engine->RunSeconds(6.5f, 1.0f / 60);
  ASSERT_TRUE(gm->isGameStarted);
  StandingsHighlight* hl = Highlight();
  for (int f = 0; f < 120; ++f) {
    engine->Frame(1.0f / 60);
    // The place is taken from the player's own script, a source apart from both the highlight and
    // the label that are checked against it.
    const int place = gm->playerCar_inScene->GetComponent<PlayerScript>()->position;
    ASSERT_EQ(hl->row(), place - 1) << "frame " << f;
    ASSERT_EQ(gm->_position->text, "POSITION: " + std::to_string(place) + " / 5") << "frame " << f;
  }
}

TEST_F(RaceHudTest, SpeedReadsThePlayersReportedSpeed) {
  LoadRace(RaceType::Race);
  auto* readout = engine->FindObjectOfType<SpeedReadout>();
  ASSERT_TRUE(readout && readout->label);
  VehicleController* vc = gm->playerCar_inScene->GetComponent<VehicleController>();
  struct Case {
    float speed;
    const char* text;
  };
  // The cases cover rounding both ways (87.4 gives 87, 219.6 gives 220) and reversing, where -12.2
  // shows as 12 without a sign. The read-out is updated directly after each change, with no frame
  // in between that could move the car and alter its speed.
  for (const Case& c : {Case{0, "0 km/h"}, Case{87.4f, "87 km/h"}, Case{219.6f, "220 km/h"}, Case{-12.2f, "12 km/h"}}) {
    vc->speed = c.speed;
    readout->LateUpdate();
    EXPECT_EQ(readout->label->text, c.text);
  }
  EXPECT_TRUE(readout->label->gameObject().activeInHierarchy());
}

// The gate row shows in the checkpoint races only; it counts the gates taken and points at the next one
// until the last is taken.
TEST_F(RaceHudTest, GatesCountTheSequenceInCheckpointRacesOnly) {
  for (RaceType type : {RaceType::Race, RaceType::Time, RaceType::CheckPoint, RaceType::ChampionLeague}) {
    SCOPED_TRACE(ModeNumber(type));
    LoadRace(type);
    TextLabel* count = Label("Canvas/GamePlay UI/Gates");
    TextLabel* arrow = Label("Canvas/GamePlay UI/Gate Arrow");
    ASSERT_TRUE(count && arrow);
    const bool gates = type == RaceType::CheckPoint || type == RaceType::ChampionLeague;
    EXPECT_EQ(count->gameObject().activeInHierarchy(), gates);
    EXPECT_EQ(arrow->gameObject().activeInHierarchy(), gates);
    // The other modes have only the hidden state to check, and their gate total is not looked at.
    if (!gates) continue;
    const int total = gm->totalCheckPoints;
    ASSERT_GT(total, 0);
    // The count is read before each gate is taken. With three gates the loop sees 0 / 3, 1 / 3 and
    // 2 / 3, and the full count is checked after it.
    for (int taken = 0; taken < total; ++taken) {
      EXPECT_EQ(count->text, "GATES " + std::to_string(taken) + " / " + std::to_string(total));
      EXPECT_TRUE(arrow->gameObject().activeInHierarchy());
      EXPECT_NE(arrow->text.find(" m"), std::string::npos) << arrow->text;
      // The next gate is asked for on every pass, because taking one moves the sequence on.
      SceneObject* next = NextGate(*gm);
      ASSERT_NE(next, nullptr);
      // The trigger is called with the player's car, so no driving is needed. The frame after it
      // lets the labels show the new count before the next pass reads them.
      next->GetComponent<CheckPoint>()->OnTriggerEnter(*gm->playerCar_inScene);
      engine->Frame(1.0f / 60);
    }
    EXPECT_TRUE(gm->checkPointsCollected);
    EXPECT_EQ(count->text, "GATES " + std::to_string(total) + " / " + std::to_string(total));
    EXPECT_FALSE(arrow->gameObject().activeInHierarchy()) << "no gate left to point at";
  }
}

TEST_F(RaceHudTest, ArrowPointsAtTheGateFromWhereTheCarPoints) {
  LoadRace(RaceType::CheckPoint);
  TextLabel* arrow = Label("Canvas/GamePlay UI/Gate Arrow");
  SceneObject* car = gm->playerCar_inScene.get();
  SceneObject* gate = NextGate(*gm);
  ASSERT_TRUE(arrow && gate);
  const Vec3 to = gate->position() - car->position();
  // The heading is measured from +z towards +x and turned into degrees. A gate straight along +x
  // gives atan2(1, 0), which is 90. Height plays no part.
  const float toGate = std::atan2(to.x, to.z) * 57.2957795f;
  struct Case {
    float headingOffset;  // the car's heading minus the heading to the gate
    const char* glyph;
  };
  // An offset of -90 means the gate lies to the right: with the gate at heading 90 the car faces
  // 0, along +z, and the gate is on its +x side.
  for (const Case& c : {Case{0, "↑"}, Case{-90, "→"}, Case{90, "←"}, Case{180, "↓"}}) {
    car->SetRotation(EulerDeg(0, toGate + c.headingOffset));
    engine->Frame(1.0f / 60);
    // Only the start of the text is compared, since the distance follows the glyph.
    EXPECT_EQ(arrow->text.rfind(c.glyph, 0), 0u) << c.headingOffset << ": " << arrow->text;
  }
}

TEST_F(RaceHudTest, ClockRunningOutSaysSoOnTheLossPanel) {
  LoadRace(RaceType::Time);
  TextLabel* reason = Label("Canvas/Level Fail UI/Reason");
  ASSERT_NE(reason, nullptr);
  EXPECT_EQ(reason->text, "");
  gm->isGameStarted = true;
  // The time left is shorter than one frame of 1/60 second, about 0.017, so the clock runs out on
  // the first of the three frames.
  gm->timeRemaining = 0.01f;
  engine->RunFrames(3, 1.0f / 60);
  ASSERT_TRUE(gm->levelFail);
  EXPECT_TRUE(reason->gameObject().activeInHierarchy());
  EXPECT_EQ(reason->text, "Time ran out");
}

// The new read-outs keep clear of the thumbs' controls, the boost gauge and the other top-row labels on
// every window shape.
TEST_F(RaceHudTest, ReadoutsClearTheControlsFrom4x3To21x9) {
  // A championship race shows the gate row and arrow as well as the speed, so all three read-outs
  // are on screen to be measured.
  LoadRace(RaceType::ChampionLeague);
  // The comparisons are strict, so rectangles that merely share an edge do not count as
  // overlapping.
  auto overlap = [](const ScreenRect& a, const ScreenRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  };
  const char* readouts[] = {"Canvas/GamePlay UI/Speed", "Canvas/GamePlay UI/Gates", "Canvas/GamePlay UI/Gate Arrow"};
  std::vector<SceneObject*> others;
  for (const char* path : {"Canvas/GamePlay UI/Position", "Canvas/GamePlay UI/Timer", "Canvas/GamePlay UI/Extra Time",
                           "Canvas/GamePlay UI/Nos Bar", "Canvas/GamePlay UI/Boost Button",
                           "Canvas/GamePlay UI/Settings Button", "Canvas/GamePlay UI/Pause Button",
                           "Canvas/GamePlay UI/Standings", "Canvas/MiniMap"})
    others.push_back(engine->FindPath(path));
  // Touch controls are gathered by component and not by path, so a pad or wheel added under this
  // object is checked too.
  engine->FindPath("Canvas/GamePlay UI/Touch Controls")->Walk([&](SceneObject& o) {
    if (o.GetComponent<TouchPad>() || o.GetComponent<TouchSteeringWheel>()) others.push_back(&o);
    return true;
  });
  // The shapes are 16:9, 4:3 at two sizes, and 21:9. The layout is computed for the size passed
  // in, so one loaded scene serves them all.
  for (Vec2 screen : {Vec2(1280, 720), Vec2(800, 600), Vec2(1680, 720), Vec2(1024, 768)}) {
    for (const char* path : readouts) {
      SceneObject* r = engine->FindPath(path);
      ASSERT_NE(r, nullptr) << path;
      const ScreenRect a = UiLayout::RectOf(*r, screen);
      EXPECT_GE(a.x, 0.0f) << path;
      EXPECT_LE(a.x + a.w, screen.x) << path;
      for (SceneObject* o : others) {
        // The paths above were stored without a check, so a missing widget is reported here.
        ASSERT_NE(o, nullptr);
        EXPECT_FALSE(overlap(a, UiLayout::RectOf(*o, screen)))
            << path << " overlaps " << o->Path() << " at " << screen.x << "x" << screen.y;
      }
    }
  }
}
