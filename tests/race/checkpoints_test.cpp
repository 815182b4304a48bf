#include "race/checkpoints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object_names.h"
#include "race_rules_fixture.h"

using namespace zv;
using zv::testing::RaceRulesTest;

namespace {

// A gate sequence of `count` children under "CheckPoints", as the track builds it.
struct CheckpointsTest : RaceRulesTest {
  CheckPointsContainer* container = nullptr;
  std::vector<SceneObject*> gates;

  void BuildGates(int count, RaceType type) {
    Build([this, count](Scene& s) {
      gates.clear();
      SceneObject* root = s.CreateObject(names::kCheckPoints);
      container = root->AddComponent<CheckPointsContainer>();
      for (int i = 0; i < count; ++i) {
        SceneObject* g = root->CreateChild("Gate " + std::to_string(i));
        g->AddComponent<CheckPoint>();
        gates.push_back(g);
      }
    });
    gm->raceType = type;
    gm->checkPointsContainer = container;
    engine.Frame(0.02f);  // the container starts
  }

  std::vector<bool> Present() const {
    std::vector<bool> out;
    for (SceneObject* g : gates) out.push_back(g->activeSelf());
    return out;
  }

  // A car drives through a gate: the engine delivers the trigger after the physics step, to active
  // gates only.
  void Drive(SceneObject* car, int gate) {
    engine.QueueTriggerEnter(gates[static_cast<std::size_t>(gate)], car);
    engine.Frame(0.02f);
  }
};

}  // namespace

TEST_F(CheckpointsTest, SetUpNumbersTheGatesAndPresentsOnlyTheFirst) {
  BuildGates(3, RaceType::CheckPoint);
  EXPECT_EQ(gm->totalCheckPoints, 3);
  ASSERT_EQ(container->c_Points.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(container->c_Points[static_cast<std::size_t>(i)]->indx, i);
  EXPECT_EQ(Present(), (std::vector<bool>{true, false, false}));
}

TEST_F(CheckpointsTest, GatesCanOnlyBeTakenInOrder) {
  BuildGates(3, RaceType::CheckPoint);
  Drive(player, 2);  // not present yet: nothing happens
  Drive(player, 1);
  EXPECT_EQ(Present(), (std::vector<bool>{true, false, false}));
  EXPECT_FALSE(gm->checkPointsCollected);

  Drive(player, 0);
  EXPECT_EQ(Present(), (std::vector<bool>{false, true, false}));
  Drive(player, 1);
  EXPECT_EQ(Present(), (std::vector<bool>{false, false, true}));
  EXPECT_FALSE(gm->checkPointsCollected);
  Drive(player, 2);
  EXPECT_EQ(Present(), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(gm->checkPointsCollected);
}

TEST_F(CheckpointsTest, OneGateCompletesTheSequenceAtOnce) {
  BuildGates(1, RaceType::CheckPoint);
  EXPECT_EQ(gm->totalCheckPoints, 1);
  EXPECT_EQ(Present(), (std::vector<bool>{true}));
  Drive(player, 0);
  EXPECT_TRUE(gm->checkPointsCollected);
  EXPECT_EQ(Present(), (std::vector<bool>{false})) << "no gate is left present";
}

TEST_F(CheckpointsTest, AiCarsChangeNothing) {
  BuildGates(2, RaceType::ChampionLeague);
  gm->timeRemaining = 20;
  for (SceneObject* ai : aiCars) Drive(ai, 0);
  EXPECT_EQ(Present(), (std::vector<bool>{true, false}));
  EXPECT_FALSE(gm->checkPointsCollected);
  EXPECT_EQ(gm->timeRemaining, 20.0f);
  EXPECT_FALSE(extraTime->gameObject().activeSelf());
}

TEST_F(CheckpointsTest, TimeBonusIsFiveSecondsPerGateInTheChampionshipOnly) {
  struct Case {
    RaceType type;
    int gates;
    float added;
  };
  const Case cases[] = {
      {RaceType::ChampionLeague, 1, 5.0f},
      {RaceType::ChampionLeague, 4, 20.0f},  // the last gate gives its bonus too
      {RaceType::CheckPoint, 4, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << ModeNumber(c.type) << ", " << c.gates << " gates");
    BuildGates(c.gates, c.type);
    gm->timeRemaining = 20.0f;  // the clock is not ticking here
    for (int i = 0; i < c.gates; ++i) Drive(player, i);
    EXPECT_TRUE(gm->checkPointsCollected);
    EXPECT_FLOAT_EQ(gm->timeRemaining, 20.0f + c.added);
    EXPECT_EQ(extraTime->gameObject().activeSelf(), c.added > 0);
    if (c.added > 0) {
      EXPECT_EQ(extraTime->text, "+5 SEC");
    }
  }
}

TEST_F(CheckpointsTest, MovingOnFromOutsideTheSequenceDoesNothing) {
  BuildGates(3, RaceType::CheckPoint);
  for (int bad : {3, 7, -1}) {
    container->NextCheckPoint(bad);
    EXPECT_EQ(Present(), (std::vector<bool>{true, false, false})) << bad;
  }
  container->NextCheckPoint(2);  // the last gate: taken away, nothing follows
  container->NextCheckPoint(0);
  EXPECT_EQ(Present(), (std::vector<bool>{false, true, false}));
}

TEST_F(CheckpointsTest, AChildWithoutACheckPointStopsTheSetUpWithoutACrash) {
  Build([this](Scene& s) {
    SceneObject* root = s.CreateObject(names::kCheckPoints);
    container = root->AddComponent<CheckPointsContainer>();
    root->CreateChild("Gate 0")->AddComponent<CheckPoint>();
    root->CreateChild("Signpost");
  });
  engine.Frame(0.02f);
  EXPECT_EQ(gm->totalCheckPoints, 0);
  EXPECT_EQ(LogCount("has no CheckPoint"), 1);
}

// The player's car brakes to a stop after a loss but may still roll through the next gate: the gate must
// not add time to the stopped clock (it would start counting again under the loss panel).
TEST_F(CheckpointsTest, AfterALossGatesTakeNothing) {
  BuildGates(2, RaceType::ChampionLeague);
  engine.activeScene()->CreateObject("Clock")->AddComponent<zv::testing::ClockDriver>();
  gm->timeRemaining = 0.01f;
  engine.Frame(0.02f);  // the clock crosses zero
  engine.Frame(0.02f);  // and the loss is declared
  ASSERT_TRUE(gm->levelFail);
  ASSERT_EQ(gm->timeRemaining, 0.0f);

  Drive(player, 0);
  for (int f = 0; f < 60; ++f) engine.Frame(1.0f / 60);
  EXPECT_EQ(gm->timeRemaining, 0.0f) << "the clock stays at zero";
  EXPECT_FALSE(extraTime->gameObject().activeSelf());
  EXPECT_EQ(Present(), (std::vector<bool>{true, false}));
  EXPECT_EQ(EventKeys(), (std::vector<std::string>{"M0_LevelFailed"})) << "one loss";
}

// "+5 SEC" shows for its short flash, fades and hides itself; the next gate shows it again in full.
TEST_F(CheckpointsTest, TheTimeBonusLabelHidesItselfAfterItsShow) {
  BuildGates(3, RaceType::ChampionLeague);
  const float alpha = extraTime->color.a;
  Drive(player, 0);
  ASSERT_TRUE(extraTime->gameObject().activeSelf());
  engine.RunFrames(50, 0.02f);  // one second: still shown, fading has begun
  EXPECT_TRUE(extraTime->gameObject().activeSelf());
  EXPECT_LT(extraTime->color.a, alpha);
  engine.RunFrames(30, 0.02f);
  EXPECT_FALSE(extraTime->gameObject().activeSelf()) << "hidden after its show";
  EXPECT_FLOAT_EQ(extraTime->color.a, alpha);
  Drive(player, 1);
  EXPECT_TRUE(extraTime->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(extraTime->color.a, alpha);
}

// A gate left in a plain or timed race is not taken: no progress, no bonus.
TEST_F(CheckpointsTest, GatesAreTakenOnlyInTheCheckpointRaces) {
  for (RaceType type : {RaceType::Race, RaceType::Time}) {
    SCOPED_TRACE(ModeNumber(type));
    BuildGates(1, type);
    gm->timeRemaining = 20.0f;
    Drive(player, 0);
    EXPECT_FALSE(gm->checkPointsCollected);
    EXPECT_FLOAT_EQ(gm->timeRemaining, 20.0f);
    EXPECT_FALSE(extraTime->gameObject().activeSelf());
  }
}
