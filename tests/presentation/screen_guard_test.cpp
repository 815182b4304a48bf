// The screen guard on the real scenes: an upright screen shows the notice and pauses a running race
// without an ad; so does losing focus; the player resumes from the pause panel.
#include "presentation/screen_guard.h"

#include "../frontend/menu_fixture.h"
#include "core/scene_names.h"
#include "platform/input/input.h"
#include "race/game_manager.h"

namespace zv {
namespace {

// Screen size and focus are static Input state that the tests overwrite, so they are reset before
// the base fixture tears down.
struct ScreenGuardTest : test::MenuFixture {
  void TearDown() override {
    Input::Reset();
    MenuFixture::TearDown();
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. Callers must
  // therefore check the pointer themselves before using it.
  GameManager* RunningRace() {
    Returning();
    engine->LoadSceneNow(0);
    engine->RunFrames(3, kFrame);
    SceneManager::LoadScene(scenes::kGamePlay);
    engine->RunSeconds(7.0f, kFrame);  // past the countdown
    GameManager* gm = GameManager::instance;
    EXPECT_TRUE(gm && gm->isGameStarted);
    return gm;
  }
  bool NoticeShown() { return Shown("Screen Guard/Turn Your Device"); }
};

TEST_F(ScreenGuardTest, AnUprightScreenShowsTheNoticeAndPausesTheRaceQuietly) {
  GameManager* gm = RunningRace();
  ASSERT_NE(gm, nullptr);
  // Counted once the race is running, so requests made on the way here do not matter.
  const int ads = AdsManager::Instance->interstitialRequests();
  EXPECT_FALSE(NoticeShown());

  Input::State().screenSize = {720, 1280};
  engine->Frame(kFrame);
  EXPECT_TRUE(NoticeShown());
  EXPECT_FLOAT_EQ(engine->timeScale(), 0.0f);
  EXPECT_TRUE(gm->pause_UI->activeSelf());
  EXPECT_EQ(AdsManager::Instance->interstitialRequests(), ads) << "no ad for a turned screen";

  // Turning the screen back removes the notice only; time stays at 0 until the Resume button is
  // tapped.
  Input::State().screenSize = {1280, 720};
  engine->Frame(kFrame);
  EXPECT_FALSE(NoticeShown());
  EXPECT_FLOAT_EQ(engine->timeScale(), 0.0f) << "the race waits for the player";
  Tap("Canvas/Pause UI/Resume Button");
  EXPECT_FLOAT_EQ(engine->timeScale(), 1.0f);
}

TEST_F(ScreenGuardTest, LosingFocusPausesTheRaceOnce) {
  GameManager* gm = RunningRace();
  ASSERT_NE(gm, nullptr);
  Input::State().hasFocus = false;
  engine->Frame(kFrame);
  EXPECT_TRUE(gm->pause_UI->activeSelf());
  EXPECT_FALSE(NoticeShown());
  Tap("Canvas/Pause UI/Resume Button");
  // Focus is still lost during these frames, so a guard acting on the state instead of the change
  // would pause again.
  engine->RunFrames(3, kFrame);
  EXPECT_FLOAT_EQ(engine->timeScale(), 1.0f) << "still unfocused, but paused once already";
  Input::State().hasFocus = true;
}

TEST_F(ScreenGuardTest, TheMenuOnlyShowsTheNotice) {
  Returning();
  engine->LoadSceneNow(0);
  engine->RunSeconds(1.0f, kFrame);
  ASSERT_EQ(SceneName(), scenes::kMenu);
  Input::State().screenSize = {600, 900};
  engine->Frame(kFrame);
  EXPECT_TRUE(NoticeShown());
  // There is no race to pause in the menu, so time keeps running behind the notice.
  EXPECT_FLOAT_EQ(engine->timeScale(), 1.0f);
}

}  // namespace
}  // namespace zv
