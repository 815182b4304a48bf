#include "presentation/screen_fade.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_app.h"
#include "content/race_session.h"
#include "core/object_names.h"
#include "core/prefs_keys.h"
#include "core/scene_names.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/ui/event_system.h"
#include "platform/ui/layout.h"
#include "race/game_manager.h"
#include "../support/game_scenes_fixture.h"

using namespace zv;

namespace {

constexpr float kFrame = 1.0f / 60;

Vec2 Centre(const ScreenRect& r) { return {r.x + r.w * 0.5f, r.y + r.h * 0.5f}; }

struct Quiet : ::testing::Test {
  void SetUp() override {
    log::SetEchoToStderr(false);
    Input::Reset();
  }
  void TearDown() override {
    Input::Reset();
    log::SetEchoToStderr(true);
  }
};

using ScreenFadeTest = Quiet;

}  // namespace

// The menu opens out of black; a tap during the fade reaches the button under the veil, and once the
// fade is over (paused or not: it runs on the unscaled clock) the veil is gone and taps still work.
TEST_F(ScreenFadeTest, TheMenuOpensOutOfBlackAndAnswersTapsThroughTheFade) {
  GameApp app(GameApp::Options{{}, 5u});
  keys::SeedFirstRun();
  Engine& e = app.engine();
  UiEventSystem events(e);
  events.Install();
  e.LoadSceneNow(e.BuildIndexOf(scenes::kMenu));
  e.Frame(kFrame);
  Input::EndFrame();
  SceneObject* fadeObject = e.FindPath("Screen Fade");
  ASSERT_NE(fadeObject, nullptr);
  auto* fade = fadeObject->GetComponent<ScreenFade>();
  ASSERT_TRUE(fade && fade->veil);
  EXPECT_TRUE(fadeObject->activeInHierarchy());
  EXPECT_GT(fade->veil->color.a, 0.85f) << "the first frame is nearly black";
  EXPECT_FALSE(fade->veil->raycastTarget);

  SceneObject* levels = e.FindPath("Canvas/Level Selection");
  ASSERT_NE(levels, nullptr);
  const Vec2 play = Centre(UiLayout::RectOf(*e.FindPath("Canvas/Main Menu/Play Button"), Input::State().screenSize));
  ASSERT_EQ(events.ReceiverAt(play), e.FindPath("Canvas/Main Menu/Play Button")->GetComponent<Button>())
      << "the veil takes no presses";
  Input::MouseDown(play);
  Input::MouseUp(play);
  e.Frame(kFrame);
  Input::EndFrame();
  EXPECT_TRUE(levels->activeInHierarchy()) << "a tap during the fade presses the button";

  // The alpha only falls, and the veil is gone once `seconds` have passed, with the game paused.
  e.SetTimeScale(0.0f);
  float last = fade->veil->color.a;
  const int frames = static_cast<int>(fade->seconds / kFrame) + 2;
  for (int i = 0; i < frames && fadeObject->activeInHierarchy(); ++i) {
    e.Frame(kFrame);
    Input::EndFrame();
    EXPECT_LE(fade->veil->color.a, last);
    last = fade->veil->color.a;
  }
  EXPECT_FALSE(fadeObject->activeInHierarchy()) << "the fade is over";
  e.SetTimeScale(1.0f);

  SceneObject* back = e.FindPath("Canvas/Level Selection/Mode Selection/Back Button");
  ASSERT_NE(back, nullptr);
  const Vec2 at = Centre(UiLayout::RectOf(*back, Input::State().screenSize));
  Input::BeginTouch(1, at);
  Input::EndTouch(1, at);
  e.Frame(kFrame);
  Input::EndFrame();
  EXPECT_FALSE(levels->activeInHierarchy()) << "after the fade a tap still works";
  EXPECT_TRUE(e.FindPath("Canvas/Main Menu")->activeInHierarchy());
}

// The frame after a scene load carries the load's time: it moves the fade on by one short step only.
TEST_F(ScreenFadeTest, ALongFirstFrameDoesNotSkipTheFade) {
  Engine e;
  ScreenFade* fade = nullptr;
  e.RegisterScene("S", [&](Scene& s) { fade = AddScreenFade(s, 0.45f); });
  e.LoadSceneNow(0);
  e.Frame(0.8f);
  ASSERT_NE(fade, nullptr);
  EXPECT_TRUE(fade->gameObject().activeInHierarchy());
  EXPECT_GT(fade->veil->color.a, 0.5f);
  EXPECT_FLOAT_EQ(fade->AlphaAt(0), 1.0f);
  EXPECT_FLOAT_EQ(fade->AlphaAt(fade->seconds), 0.0f);
}

namespace {

// A results table of five rows of three labels on a hidden panel.
struct ResultsRevealTest : Quiet {
  Engine e;
  SceneObject* panel = nullptr;
  ResultsReveal* reveal = nullptr;
  std::vector<std::vector<TextLabel*>> rows;
  const Color kColour{0.9f, 0.8f, 0.7f, 1.0f};

  void SetUp() override {
    Quiet::SetUp();
    e.RegisterScene("Results", [this](Scene& s) {
      panel = s.CreateObject("Win Panel");
      panel->SetActive(false);
      SceneObject* table = panel->CreateChild("Results");
      reveal = table->AddComponent<ResultsReveal>();
      for (int r = 0; r < 5; ++r) {
        auto& row = rows.emplace_back();
        std::vector<Ref<TextLabel>> refs;
        for (int c = 0; c < 3; ++c) {
          auto* l = table->CreateChild("Cell " + std::to_string(r) + std::to_string(c))->AddComponent<TextLabel>();
          l->color = kColour;
          l->rect = UiRect::At(0.2f * static_cast<float>(c + 1), 0.1f * static_cast<float>(r + 1), 100, 30);
          row.push_back(l);
          refs.emplace_back(l);
        }
        reveal->rows.push_back(refs);
      }
    });
    e.LoadSceneNow(0);
  }
  void Fill(int r) {
    for (TextLabel* l : rows[static_cast<std::size_t>(r)]) l->text = "row " + std::to_string(r);
  }
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i) e.Frame(kFrame);
  }
  float Alpha(int r) const { return rows[static_cast<std::size_t>(r)][0]->color.a; }
  bool InPlace(int r) const {
    for (int c = 0; c < 3; ++c) {
      const TextLabel* l = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      const UiRect want = UiRect::At(0.2f * static_cast<float>(c + 1), 0.1f * static_cast<float>(r + 1), 100, 30);
      if (!(l->color == kColour) || l->rect.offsetMin != want.offsetMin || l->rect.offsetMax != want.offsetMax)
        return false;
    }
    return true;
  }
};

}  // namespace

// Rows come in top to bottom, each after the one above it; a row written while the table is up (a car
// crossing later) comes in too; empty rows stay hidden; in the end every written row stands in place in
// its own colour. Shown again, the table plays its reveal again.
TEST_F(ResultsRevealTest, RowsComeInTopToBottomAndEveryWrittenRowEndsInPlace) {
  for (int r : {0, 1, 2}) Fill(r);
  panel->SetActive(true);
  e.Frame(kFrame);
  for (int r = 0; r < 5; ++r) EXPECT_EQ(Alpha(r), 0.0f) << "row " << r << " is not in yet";
  bool ordered = true;
  for (int i = 0; i < 90; ++i) {
    e.Frame(kFrame);
    for (int r = 1; r < 3; ++r) ordered = ordered && Alpha(r - 1) >= Alpha(r);
  }
  EXPECT_TRUE(ordered) << "no row comes in before the one above it";
  for (int r : {0, 1, 2}) EXPECT_TRUE(InPlace(r)) << "row " << r;
  for (int r : {3, 4}) EXPECT_EQ(Alpha(r), 0.0f) << "empty row " << r;

  Fill(4);  // a car crossing after the others
  Fill(3);
  e.Frame(kFrame);
  EXPECT_LT(Alpha(3), 1.0f);
  Run(1.0f);
  for (int r = 0; r < 5; ++r) EXPECT_TRUE(InPlace(r)) << "row " << r;

  panel->SetActive(false);
  panel->SetActive(true);
  e.Frame(kFrame);
  EXPECT_EQ(Alpha(0), 0.0f) << "the reveal starts again";
  Run(2.0f);
  for (int r = 0; r < 5; ++r) EXPECT_TRUE(InPlace(r)) << "row " << r << " again";
}

// The real race scene: once an autopiloted race has ended and its win panel has been up a while, every
// row the finish line wrote is fully shown, in place.
TEST_F(ScreenFadeTest, AfterARealRaceEveryResultsRowIsShown) {
  auto store = PrefsStore::InMemory();
  zv::test::ResetGameGlobals(*store);
  Engine engine;
  RegisterGameScenes(engine);
  const RaceSessionResult r = RunRaceSession(engine, {.type = RaceType::Race, .level = 0, .seed = 4});
  ASSERT_TRUE(r.loaded) << r.error;
  ASSERT_EQ(r.results.size(), 5u);
  GameManager* gm = GameManager::instance;
  ASSERT_TRUE(gm && gm->levelComplete_UI && gm->levelComplete_UI->activeInHierarchy()) << "the win panel is up";
  engine.RunSeconds(3.0f, kFrame);
  SceneObject* table = gm->levelComplete_UI->FindChild(names::kResults);
  ASSERT_NE(table, nullptr);
  auto* reveal = table->GetComponent<ResultsReveal>();
  ASSERT_NE(reveal, nullptr);
  ASSERT_EQ(reveal->rows.size(), 5u);
  for (std::size_t i = 0; i < reveal->rows.size(); ++i) {
    EXPECT_EQ(reveal->Shown(i), 1.0f) << "row " << i;
    for (const Ref<TextLabel>& l : reveal->rows[i]) {
      ASSERT_TRUE(l);
      EXPECT_FALSE(l->text.empty());
      EXPECT_EQ(l->color.a, 1.0f) << l->text;
      EXPECT_EQ(l->rect.offsetMin.x, 0.0f) << l->text;
    }
  }
  Prefs::Use(nullptr);
  GameConstants::Reset();
}

// A countdown word lands big and settles at its own size and colour; "GO!" fades away after its time,
// and the whole of it runs on game time (a pause holds it).
TEST_F(ScreenFadeTest, ACountdownWordLandsAndGoFadesOnGameTime) {
  Engine e;
  TextLabel* ready = nullptr;
  TextLabel* go = nullptr;
  e.RegisterScene("S", [&](Scene& s) {
    for (TextLabel** l : {&ready, &go}) {
      SceneObject* o = s.CreateObject(l == &ready ? "Ready" : "Go");
      o->SetActive(false);
      *l = o->AddComponent<TextLabel>();
      (*l)->fontSize = 96;
      (*l)->rect = UiRect::At(0.5f, 0.3f, 640, 150);
      auto* pop = o->AddComponent<CountdownPop>();
      if (l == &go) pop->fadeOutAfter = 1.0f;
    }
  });
  e.LoadSceneNow(0);
  ready->gameObject().SetActive(true);
  EXPECT_GT(ready->fontSize, 96.0f) << "it lands from above its size";
  EXPECT_GT(ready->rect.offsetMax.x, 320.0f) << "in a box grown with it";
  EXPECT_EQ(ready->color.a, 0.0f);
  e.SetTimeScale(0.0f);
  for (int i = 0; i < 60; ++i) e.Frame(kFrame);
  EXPECT_GT(ready->fontSize, 96.0f) << "paused, it waits";
  e.SetTimeScale(1.0f);
  for (int i = 0; i < 30; ++i) e.Frame(kFrame);
  EXPECT_FLOAT_EQ(ready->fontSize, 96.0f);
  EXPECT_FLOAT_EQ(ready->rect.offsetMax.x, 320.0f);
  EXPECT_EQ(ready->color.a, 1.0f);

  go->gameObject().SetActive(true);
  for (int i = 0; i < 40; ++i) e.Frame(kFrame);
  EXPECT_EQ(go->color.a, 1.0f) << "GO! holds";
  for (int i = 0; i < 60; ++i) e.Frame(kFrame);
  EXPECT_EQ(go->color.a, 0.0f) << "then clears the view";
  EXPECT_FLOAT_EQ(ready->fontSize, 96.0f) << "READY keeps its size";
}
