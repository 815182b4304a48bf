// Boot, consent and the timed loading bar, on the game's real boot and consent scenes.
#include "frontend/boot.h"

#include <string>
#include <vector>

#include "core/object_names.h"
#include "core/prefs_keys.h"
#include "menu_fixture.h"

namespace zv {
namespace {

using test::MenuFixture;

// Adds nothing to MenuFixture; the separate name only groups the boot and consent tests into their
// own suite.
struct BootTest : MenuFixture {};

TEST_F(BootTest, FreshInstallSeedsInOrderAndWaitsAtTheFirstRunPanel) {
  std::vector<std::string> writes;
  // The observer records each write in the order it happens. The sound and music keys are skipped,
  // so the list holds only the first-run seeding.
  keys::ObserveWrites([&](std::string_view k, int v) {
    if (k != keys::kSound && k != keys::kMusic) writes.push_back(std::string(k) + "=" + std::to_string(v));
  });
  engine->LoadSceneNow(0);
  engine->RunFrames(30, kFrame);
  // The lambda refers to the local list, so it must be detached before the test ends. Doing it
  // here also keeps writes made by the confirm tap out of the comparison.
  keys::ObserveWrites(nullptr);

  // Comparing whole vectors fails on a missing key, a changed order, an extra key or a value
  // written twice.
  EXPECT_EQ(writes, (std::vector<std::string>{"FirstPlay=1", "0Level0=1", "Car0=1", "Cash=300"}));
  EXPECT_TRUE(Shown("Canvas/First Run Panel"));
  EXPECT_FALSE(Shown("Canvas/Loading Slider"));
  EXPECT_FALSE(Shown("Canvas/Loading Image"));
  EXPECT_EQ(SceneName(), "Boot") << "nothing loads before the player confirms";

  Tap("Canvas/First Run Panel/Confirm Button");
  EXPECT_TRUE(Shown("Canvas/Loading Slider"));
  EXPECT_FALSE(Shown("Canvas/Loading Image")) << "the confirm path keeps the picture hidden";
  engine->RunFrames(5, kFrame);
  EXPECT_EQ(SceneName(), "Consent");
}

TEST_F(BootTest, LaterRunLoadsAtOnceAndKeepsTheCash) {
  store->SetInt("FirstPlay", 1);
  // 777 differs from the 300 a fresh install gets, so seeding again on a later run would show in
  // the last check.
  store->SetInt("Cash", 777);
  engine->LoadSceneNow(0);
  engine->Frame(kFrame);
  EXPECT_FALSE(Shown("Canvas/First Run Panel"));
  EXPECT_TRUE(Shown("Canvas/Loading Image"));
  EXPECT_TRUE(Shown("Canvas/Loading Slider"));
  engine->RunFrames(5, kFrame);
  EXPECT_EQ(SceneName(), "Consent");
  EXPECT_EQ(store->GetInt("Cash"), 777);
}

TEST(LoadBar, ShowsProgressOverNineTenths) {
  struct Case {
    float progress, bar;
  };
  // The bar is progress / 0.9 held to 0..1: 0.45 gives 0.5, 1.0 would give 1.11 and stops at 1,
  // and -0.1 stops at 0.
  for (const Case c : {Case{0.0f, 0.0f}, Case{0.45f, 0.5f}, Case{0.9f, 1.0f}, Case{1.0f, 1.0f}, Case{-0.1f, 0.0f}})
    EXPECT_FLOAT_EQ(LoadBarValue(c.progress), c.bar) << "progress " << c.progress;
}

TEST_F(BootTest, ConsentIsAskedOnceThenTheMenuLoadsStraightAway) {
  store->SetInt("FirstPlay", 1);
  engine->LoadSceneNow(1);
  ASSERT_EQ(engine->FindObjectsOfType<PrivacyPolicy>().size(), 1u);
  EXPECT_EQ(engine->FindObjectsOfType<PrivacyPolicy>()[0]->levelName, "Menu");
  EXPECT_TRUE(store->HasKey("privace_once"));
  // The fallback of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(store->GetInt("privace_once", -1), 0);
  SceneObject* panel = Find("Canvas/Privacy Panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_TRUE(panel->GetComponent<Animator>()->GetBool("enablePanel"));
  // Two seconds is far longer than the 0.3 s load delay checked below, so a load that did not wait
  // for the player would have happened by now.
  engine->RunSeconds(2.0f, kFrame);
  EXPECT_EQ(SceneName(), "Consent") << "the screen waits for the player";

  AudioSource* click = Find(names::kClickSound)->GetComponent<AudioSource>();
  // Taken just before the tap, so the comparison below counts one new play whatever sounded
  // earlier.
  const long clicks = click->plays();
  Tap("Canvas/Privacy Panel/Accept Button");
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(panel->GetComponent<Animator>()->GetBool("disablePanel"));
  EXPECT_EQ(click->plays(), clicks + 1);
  EXPECT_TRUE(Shown("Canvas/Loading"));
  EXPECT_EQ(store->GetInt("privace_once"), 1);
  engine->RunSeconds(0.2f, kFrame);
  EXPECT_EQ(SceneName(), "Consent") << "the menu load waits 0.3 s";
  engine->RunSeconds(0.3f, kFrame);
  EXPECT_EQ(SceneName(), "Menu");

  // The next visit goes straight on.
  engine->LoadSceneNow(1);
  // The panel is looked up again because the scene was loaded anew; the pointer above belongs to
  // the earlier load. Acceptance stored 1 in the key, which is why no tap is needed this time.
  EXPECT_FALSE(Find("Canvas/Privacy Panel")->activeSelf());
  EXPECT_TRUE(Shown("Canvas/Loading"));
  engine->RunSeconds(0.5f, kFrame);
  EXPECT_EQ(SceneName(), "Menu");
}

// A two-scene build list with a Loader in the first.
struct LoaderTest : ::testing::Test {
  Engine engine;
  Loader* loader = nullptr;
  void SetUp() override {
    engine.RegisterScene("Bar", [this](Scene& s) {
      SceneObject* o = s.CreateObject("Loading");
      loader = o->AddComponent<Loader>();
      loader->loading = o->AddComponent<Image>();
      loader->loading->fillAmount = start;
      // Scene 1 is "Next", because scenes are numbered in the order they are registered and "Bar"
      // comes first.
      loader->scenenumber = 1;
    });
    engine.RegisterScene("Next", [](Scene&) {});
  }
  // Read when "Bar" is built, so a test must set it before calling StepsToLoad.
  float start = 0.0f;
  // Physics steps until the scene changed (one step per 0.02 s frame).
  int StepsToLoad() {
    engine.LoadSceneNow(0);
    // The limit is twice the longest expected count. A loader that never finishes returns -1 and
    // fails the comparison instead of hanging the test.
    for (int step = 1; step <= 400; ++step) {
      engine.Frame(0.02f);
      if (engine.activeScene()->name() == "Next") return step;
    }
    return -1;
  }
};

TEST_F(LoaderTest, FromAnEmptyBarLoadsOnThe200thStep) {
  start = 0.0f;
  // 200 steps of 0.02 s make 4 simulated seconds.
  EXPECT_EQ(StepsToLoad(), 200);
}

TEST_F(LoaderTest, AnAlmostFullBarLoadsOnTheFirstStep) {
  // This leaves 0.005 of the bar, one two-hundredth, which matches the 200 steps an empty bar
  // takes.
  start = 0.995f;
  EXPECT_EQ(StepsToLoad(), 1);
}

}  // namespace
}  // namespace zv
