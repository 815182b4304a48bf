/*
 * Runs PlayerScript on cars in a live engine scene and checks the nitro it grants, the tuning it
 * hands to VehicleController, the speed effect and the collision cue. Most tests build their
 * objects with Car and Thing, run one frame so that the script starts, then change fields or send
 * a trigger entry and look at the result. The fixture gives each test a new engine, a sound
 * recorder and a list of captured log lines.
 */
#include "race/player_script.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/tags.h"
#include "platform/log/log.h"
#include "car_fixtures.h"

using namespace zv;
using zv::testing::CueRecorder;
using zv::testing::LoadNow;

namespace {

struct PlayerScriptTest : ::testing::Test {
  Engine engine;
  std::unique_ptr<CueRecorder> sound;
  std::vector<std::string> logLines;

  void SetUp() override {
    LoadNow(engine, [](Scene&) {});
    // The recorder is bound to the active scene, so the scene has to be loaded first.
    sound = std::make_unique<CueRecorder>(*engine.activeScene());
    log::SetSink([this](log::Level, std::string_view l) { logLines.emplace_back(l); });
  }
  void TearDown() override {
    // The sink's lambda holds this fixture's address. Left in place, it would append later log
    // lines to a destroyed vector.
    log::SetSink(nullptr);
    sound.reset();
  }

  // A car root with its controller (held still: no physics step runs on it) and PlayerScript.
  SceneObject* Car(const std::string& name, std::string_view tag, bool ai) {
    SceneObject* car = engine.activeScene()->CreateObject(name);
    car->tag = tag;
    car->AddComponent<VehicleController>()->SetEnabled(false);
    auto* ps = car->AddComponent<PlayerScript>();
    ps->AI = ai;
    // An AI car gets no effect here, so a test that needs one attaches it itself. The child starts
    // inactive, so an effect that is seen active was switched on by the script.
    if (!ai) {
      SceneObject* fx = car->CreateChild("Speed Particle");
      fx->SetActive(false);
      ps->speedParticle = fx;
    }
    return car;
  }
  SceneObject* Thing(std::string_view tag) {
    SceneObject* o = engine.activeScene()->CreateObject(std::string(tag) + " thing");
    o->tag = tag;
    return o;
  }
  // A trigger entry as the physics layer reports one: queued in a step, delivered to both objects.
  void Touch(SceneObject* a, SceneObject* b) {
    engine.QueueTriggerEnter(a, b);
    // The frame lasts one whole fixed step, so the queued entry is delivered within this call and
    // the caller can check the outcome at once.
    engine.Frame(engine.fixedDeltaTime());
  }
  static VehicleController* Vc(SceneObject* car) { return car->GetComponent<VehicleController>(); }
};

}  // namespace

TEST_F(PlayerScriptTest, StartGivesTheReserveAndHandsOverTheTuning) {
  SceneObject* car = Car("Player 1", tags::kPlayer, false);
  auto* ps = car->GetComponent<PlayerScript>();
  // The tuning must be set before the first frame, because the script passes it on when it starts.
  ps->speed = 245;
  ps->maxEngineTorque = 710;
  ps->maxEngineTorqueAtRpm = 5100;
  ps->brake = 3300;
  engine.Frame(1.0f / 60);
  VehicleController* v = Vc(car);
  EXPECT_EQ(ps->vekta.get(), v);
  EXPECT_FLOAT_EQ(v->nitroReserve, 50.0f);
  EXPECT_FLOAT_EQ(v->maxspeed, 245.0f);
  EXPECT_FLOAT_EQ(v->maxEngineTorque, 710.0f);
  EXPECT_FLOAT_EQ(v->maxEngineTorqueAtRpm, 5100.0f);
  EXPECT_FLOAT_EQ(v->brakeTorque, 3300.0f);
}

TEST_F(PlayerScriptTest, BoostPickupsForEveryCar) {
  struct Case {
    float before;
    float after;  // after the controller's own cap of 100
  };
  // +25, or +100 above 75 (80 -> 180, which the controller then caps).
  const std::vector<Case> cases = {{50, 75}, {75, 100}, {0, 25}, {80, 100}};
  for (bool ai : {false, true}) {
    for (const Case c : cases) {
      SCOPED_TRACE(std::string(ai ? "AI car, " : "player car, ") + std::to_string(c.before));
      SceneObject* car = Car(ai ? "Player 1" : "Player 5", ai ? tags::kAiCar : tags::kPlayer, ai);
      SceneObject* pickup = Thing(tags::kBoostPickup);
      engine.Frame(1.0f / 60);
      // Set after the first frame, since the script's start writes a reserve of 50 and would
      // overwrite an earlier value.
      Vc(car)->nitroReserve = c.before;
      Touch(car, pickup);
      EXPECT_FLOAT_EQ(Vc(car)->nitroReserve, c.after);
      EXPECT_TRUE(pickup->activeSelf()) << "the pickup stays";
    }
  }
}

TEST_F(PlayerScriptTest, DrivingThroughTwiceGivesTwoPickups) {
  SceneObject* car = Car("Player 5", tags::kPlayer, false);
  SceneObject* pickup = Thing(tags::kBoostPickup);
  engine.Frame(1.0f / 60);
  // The starting reserve of 50 becomes 75 here and 100 with the second entry, so the same pickup
  // pays out both times.
  Touch(car, pickup);
  EXPECT_FLOAT_EQ(Vc(car)->nitroReserve, 75.0f);
  Touch(pickup, car);  // either side may be reported first
  EXPECT_FLOAT_EQ(Vc(car)->nitroReserve, 100.0f);
}

TEST_F(PlayerScriptTest, SpeedEffectAbove190OnPlayerCarsOnly) {
  struct Case {
    float speed;
    bool shown;
  };
  SceneObject* player = Car("Player 5", tags::kPlayer, false);
  SceneObject* ai = Car("Player 1", tags::kAiCar, true);
  // The AI car gets an effect of its own, so that it stays hidden because of the AI flag and not
  // because there is nothing to show.
  SceneObject* aiEffect = ai->CreateChild("Speed Particle");
  aiEffect->SetActive(false);
  ai->GetComponent<PlayerScript>()->speedParticle = aiEffect;
  engine.Frame(1.0f / 60);
  SceneObject* fx = player->GetComponent<PlayerScript>()->speedParticle.get();
  // The order matters: 189 follows 260 to prove that the effect is switched off again. Exactly 190
  // does not show it, 190.01 does.
  for (const Case c : {Case{0, false}, Case{190.0f, false}, Case{190.01f, true}, Case{260, true}, Case{189, false}}) {
    SCOPED_TRACE(c.speed);
    Vc(player)->speed = c.speed;
    Vc(ai)->speed = c.speed;
    engine.Frame(1.0f / 60);
    EXPECT_EQ(fx->activeSelf(), c.shown);
    EXPECT_FALSE(aiEffect->activeSelf()) << "AI cars show no effect";
  }
}

TEST_F(PlayerScriptTest, CollisionCueOnlyWhenThePlayersCarTouchesAnAiCar) {
  struct Case {
    const char* what;
    std::string_view ownTag;
    std::string_view otherTag;
    bool cue;
  };
  const std::vector<Case> cases = {
      {"player car into an AI car", tags::kPlayer, tags::kAiCar, true},
      {"AI car into an AI car", tags::kAiCar, tags::kAiCar, false},
      {"player car into a barrier", tags::kPlayer, "Untagged", false},
      {"player car through a pickup", tags::kPlayer, tags::kBoostPickup, false},
      {"AI car into the player's car", tags::kAiCar, tags::kPlayer, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The recorder's count runs on through all cases, so each case compares against its own
    // starting value.
    const long before = sound->effectPlays();
    logLines.clear();
    SceneObject* car = Car("Player 9", c.ownTag, c.ownTag == tags::kAiCar);
    // The contact is called directly, with no frame run, so the case tests the tag check apart
    // from trigger delivery.
    car->GetComponent<PlayerScript>()->OnCarContact(*Thing(c.otherTag));
    EXPECT_EQ(sound->effectPlays() - before, c.cue ? 1 : 0);
    if (c.cue) {
      EXPECT_EQ(sound->lastEffect(), "CarCollide");
      // An assertion that ends the test here, as the next line indexes the first entry.
      ASSERT_EQ(logLines.size(), 1u);
      // Searching backwards from position 0 can match at the very start only, so this is a prefix
      // test and the rest of the line is free.
      EXPECT_EQ(logLines[0].rfind("Collide with AI Car:", 0), 0u) << logLines[0];
    }
  }
}

TEST_F(PlayerScriptTest, ContactReportedAsATriggerBetweenPlayerAndAiCarPlaysOneCue) {
  SceneObject* player = Car("Player 5", tags::kPlayer, false);
  SceneObject* ai = Car("Player 1", tags::kAiCar, true);
  engine.Frame(1.0f / 60);
  const long before = sound->effectPlays();
  Touch(ai, player);  // delivered to both cars: only the player's side plays the cue
  EXPECT_EQ(sound->effectPlays() - before, 1);
  EXPECT_FLOAT_EQ(Vc(player)->nitroReserve, 50.0f) << "a car is no pickup";
}
