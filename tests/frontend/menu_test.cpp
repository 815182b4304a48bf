// The menu controller on the real menu scene: start, pages, cash, controls, overlays.
#include "frontend/menu.h"

#include "core/prefs_keys.h"
#include "core/scene_names.h"
#include "frontend/level_selection.h"
#include "menu_fixture.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/render/graphics_settings.h"
#include "platform/share/share.h"

namespace zv {
namespace {

using test::MenuFixture;

struct MenuTest : MenuFixture {
  // Read anew on each call, so it follows whichever menu the last scene load made.
  Menu* menu() { return Menu::instance; }
  LevelSelection* levelController() { return Find("Scripts")->GetComponent<LevelSelection>(); }
};

// The store and the time scale are set before LoadMenu because the menu reads and corrects them as
// it starts. Car 3 is marked as owned as well as selected, and it is the number expected in
// GameConstants::currentCar.
TEST_F(MenuTest, StartRestoresTimeAndMusicAndCopiesTheSelectedCar) {
  Returning();
  store->SetInt("SelectedCar", 3);
  store->SetInt("Car3", 1);
  engine->SetTimeScale(0.0f);  // a race left paused
  LoadMenu();
  EXPECT_FLOAT_EQ(engine->timeScale(), 1.0f);
  SoundManager* sm = SoundManager::instance;
  ASSERT_NE(sm, nullptr);
  EXPECT_EQ(sm->bg_audio->clip, sm->mainMenu);
  EXPECT_TRUE(sm->bg_audio->isPlaying());
  EXPECT_EQ(GameConstants::currentCar, 3);
  EXPECT_FALSE(levelController()->enabled()) << "the level page's controller waits for its page";
  EXPECT_TRUE(Shown("Canvas/Main Menu"));
}

TEST_F(MenuTest, PagesSwitchAsTheTableSays) {
  Returning();
  LoadMenu();
  struct Case {
    MenuType page;
    bool freeCam;
    bool controllerEnabled;
    bool main, levels, garage;
  };
  // The order of the rows matters. The first row switches the level controller on, so the second
  // shows that leaving the page switches it off again, and the last comes back to the main menu
  // from another page instead of finding it already open.
  const Case cases[] = {
      {MenuType::LevelSelection, false, true, false, true, false},
      {MenuType::CarSelection, true, false, false, false, true},
      {MenuType::MainMenu, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    menu()->OpenMenus(c.page);
    engine->Frame(kFrame);
    const int p = static_cast<int>(c.page);
    EXPECT_EQ(GameConstants::freeCam, c.freeCam) << "page " << p;
    EXPECT_EQ(levelController()->enabled(), c.controllerEnabled) << "page " << p;
    EXPECT_EQ(Shown("Canvas/Main Menu"), c.main) << "page " << p;
    EXPECT_EQ(Shown("Canvas/Level Selection"), c.levels) << "page " << p;
    EXPECT_EQ(Shown("Canvas/Garage"), c.garage) << "page " << p;
  }
  // Settings is an overlay: it leaves the level controller as it was and MainMenu does not close it.
  menu()->OpenMenus(MenuType::LevelSelection);
  menu()->OpenMenus(MenuType::Settings);
  EXPECT_TRUE(levelController()->enabled());
  EXPECT_FALSE(GameConstants::freeCam);
  EXPECT_TRUE(Shown("Canvas/Settings"));
  menu()->OpenMenus(MenuType::MainMenu);
  EXPECT_TRUE(Shown("Canvas/Settings"));
  menu()->OpenMenus(static_cast<MenuType>(7));  // no such page: nothing changes
  EXPECT_TRUE(Shown("Canvas/Main Menu"));
}

TEST_F(MenuTest, CashShowsOnTheNextFrame) {
  Returning(300);
  LoadMenu();
  EXPECT_EQ(Text("Canvas/Top Bar/Cash Box/Cash"), "300");
  // The write goes straight to the store and not through the menu, so only the menu's own work in
  // the next frame can bring 1250 to the label and to its cash field.
  keys::Write(keys::kCash, 1250);
  engine->Frame(kFrame);
  EXPECT_EQ(Text("Canvas/Top Bar/Cash Box/Cash"), "1250");
  EXPECT_EQ(menu()->cash, 1250);
}

TEST_F(MenuTest, ControlsChooseTheSchemeAndIgnoreOtherValues) {
  Returning();
  LoadMenu();
  SoundManager* sm = SoundManager::instance;
  // Tap needs an active button, so the settings have to be open before the scheme button inside
  // them can be pressed.
  Tap("Canvas/Main Menu/Settings Button");
  Tap("Canvas/Settings/Buttons Button");
  EXPECT_EQ(MobileControlScheme::Current(), MobileControlScheme::TouchButtons);
  // Counted after the two taps, which may play sounds of their own, so the difference below
  // belongs to Controls(5) alone.
  const long clicks = sm->audio->plays();
  menu()->Controls(5);
  EXPECT_EQ(MobileControlScheme::Current(), MobileControlScheme::TouchButtons);
  EXPECT_EQ(sm->audio->plays(), clicks + 1) << "the click still plays";
  Tap("Canvas/Settings/Close Button");
  EXPECT_FALSE(Shown("Canvas/Settings"));
}

// GRAPHICS: each button takes its choice with a click, ticks its caption alone, and the status line
// says what the window draws (nothing headless).
TEST_F(MenuTest, GraphicsButtonsTakeTheirChoiceAndTickIt) {
  GraphicsSettings::Reset();
  Returning();
  LoadMenu();
  SoundManager* sm = SoundManager::instance;
  Tap("Canvas/Main Menu/Settings Button");
  EXPECT_EQ(Text("Canvas/Settings/Auto Graphics Button/Text"), "✓ AUTO") << "a fresh install draws AUTO";
  EXPECT_EQ(Text("Canvas/Settings/Graphics Status"), "");
  struct Case {
    const char* button;
    GraphicsSettings::Choice choice;
  };
  const char* buttons[] = {"Auto", "Low", "High"};
  for (Case c : {Case{"High", GraphicsSettings::Choice::High}, Case{"Low", GraphicsSettings::Choice::Low},
                 Case{"Auto", GraphicsSettings::Choice::Auto}}) {
    const long clicks = sm->audio->plays();
    Tap(std::string("Canvas/Settings/") + c.button + " Graphics Button");
    EXPECT_EQ(GraphicsSettings::Current(), c.choice) << c.button;
    EXPECT_EQ(sm->audio->plays(), clicks + 1) << "the click plays";
    for (const char* b : buttons) {
      const std::string caption = Text(std::string("Canvas/Settings/") + b + " Graphics Button/Text");
      EXPECT_EQ(caption.rfind("✓ ", 0) == 0, std::string(b) == c.button) << c.button << ": " << caption;
    }
  }
  GraphicsSettings::ReportDrawn(GraphicsSettings::Choice::Low, false);
  engine->Frame(kFrame);
  EXPECT_EQ(Text("Canvas/Settings/Graphics Status"), "NOW DRAWING: LOW");
  GraphicsSettings::Reset();
}

TEST_F(MenuTest, OverlaysWorkWithoutAnAdFacade) {
  Returning();
  LoadMenu();  // started on its own: no boot scene, no ads
  // A precondition for the rest: with a facade present the taps below would not show that the
  // overlays work without one.
  ASSERT_EQ(AdsManager::Instance, nullptr);
  Tap("Canvas/Main Menu/Exit Button");
  EXPECT_TRUE(Shown("Canvas/Exit Panel"));
  Tap("Canvas/Exit Panel/No Button");
  EXPECT_FALSE(Shown("Canvas/Exit Panel"));
  Tap("Canvas/Main Menu/Exit Button");
  Tap("Canvas/Exit Panel/Yes Button");
  EXPECT_TRUE(Application::quitRequested());
}

// The main menu's ad button asks for an interstitial, without a click cue, and without a facade does
// nothing at all.
TEST_F(MenuTest, ShowAdAsksForAnInterstitialOnlyWhenThereIsAFacade) {
  Returning();
  LoadMenu();
  ASSERT_EQ(AdsManager::Instance, nullptr);
  AudioSource* effects = SoundManager::instance->audio.get();
  ASSERT_NE(effects, nullptr);
  const long clicks = effects->plays();
  menu()->ShowAd();
  EXPECT_EQ(effects->plays(), clicks) << "no click cue";

  engine->LoadSceneNow(0);
  engine->RunSeconds(3.0f, kFrame);  // boot, consent, menu; the networks initialise and load
  ASSERT_NE(AdsManager::Instance, nullptr);
  const int asked = AdsManager::Instance->interstitialRequests();
  menu()->ShowAd();
  EXPECT_EQ(AdsManager::Instance->interstitialRequests(), asked + 1);
}

TEST_F(MenuTest, TheBackKeyClosesTheTopOverlayOrGoesOnePageBack) {
  Returning();
  LoadMenu();
  // Holds Escape for one frame and releases it for the next, so that each call is a separate
  // press. The test runs the engine's frames itself and therefore ends the input frames itself
  // too.
  auto back = [&] {
    Input::SetKey("Escape", true);
    engine->Frame(kFrame);
    Input::EndFrame();
    Input::SetKey("Escape", false);
    engine->Frame(kFrame);
    Input::EndFrame();
  };
  Tap("Canvas/Main Menu/Play Button");
  // Going two levels deep gives the key two steps to undo: first back to the mode selection, then
  // to the main menu.
  Tap("Canvas/Level Selection/Mode Selection/Race Mode");
  back();
  EXPECT_TRUE(Shown("Canvas/Level Selection/Mode Selection"));
  back();
  EXPECT_TRUE(Shown("Canvas/Main Menu"));
  Tap("Canvas/Main Menu/Settings Button");
  back();
  EXPECT_FALSE(Shown("Canvas/Settings"));
  // With no overlay open on the main menu the key brings up the exit prompt, and pressing it again
  // dismisses the prompt without asking to quit.
  back();
  EXPECT_TRUE(Shown("Canvas/Exit Panel"));
  back();
  EXPECT_FALSE(Shown("Canvas/Exit Panel"));
  EXPECT_FALSE(Application::quitRequested());
  // Key state is static and outlives the fixture, so it is cleared for the tests that follow.
  Input::Reset();
}

// The menu's placements, with the facade the boot scene makes: a top banner from the menu's start on
// (it stays up over the race, clear of the race screen's buttons), the second network's interstitial
// with settings and the exit prompt, and a medium rectangle under the exit prompt.
TEST_F(MenuTest, TheMenusAdsComeAndGoWithItsScreens) {
  Returning();
  engine->LoadSceneNow(0);
  engine->RunSeconds(3.0f, kFrame);  // boot, consent, menu; the networks initialise and load
  ASSERT_EQ(SceneName(), scenes::kMenu);
  auto banners = [&] {
    int n = 0;
    if (SceneObject* overlay = engine->FindPath("Ad Overlay"))
      for (std::size_t i = 0; i < overlay->childCount(); ++i)
        n += overlay->GetChild(i)->name == "Banner" && overlay->GetChild(i)->activeInHierarchy() ? 1 : 0;
    return n;
  };
  auto interstitialUp = [&] {
    SceneObject* o = engine->FindPath("Ad Overlay/Interstitial");
    return o && o->activeInHierarchy();
  };
  EXPECT_EQ(banners(), 1) << "the top banner";

  Tap("Canvas/Main Menu/Settings Button");
  engine->RunFrames(3, kFrame);
  EXPECT_TRUE(Shown("Canvas/Settings"));
  EXPECT_TRUE(interstitialUp()) << "settings bring the second network's interstitial";
  engine->RunSeconds(3.0f, kFrame);  // headless, it closes itself
  EXPECT_FALSE(interstitialUp());
  Tap("Canvas/Settings/Close Button");

  Tap("Canvas/Main Menu/Exit Button");
  engine->RunSeconds(2.0f, kFrame);
  EXPECT_EQ(banners(), 2) << "the exit prompt's medium rectangle";
  Tap("Canvas/Exit Panel/No Button");
  engine->Frame(kFrame);
  EXPECT_EQ(banners(), 1);

  SceneManager::LoadScene(scenes::kGamePlay);
  engine->RunFrames(3, kFrame);
  EXPECT_EQ(banners(), 1) << "the top banner stays up over the race";
  const Image* banner = engine->FindPath("Ad Overlay/Banner")->GetComponent<Image>();
  for (const char* b : {"Canvas/GamePlay UI/Pause Button", "Canvas/GamePlay UI/Settings Button"}) {
    const Button* button = Find(b)->GetComponent<Button>();
    ASSERT_EQ(button->rect.anchorMin, banner->rect.anchorMin) << b << ": both in the top-right corner";
    EXPECT_GE(button->rect.offsetMin.y, banner->rect.offsetMax.y) << b << " lies under the banner";
  }
  SceneManager::LoadScene(scenes::kMenu);
  engine->RunFrames(3, kFrame);
  EXPECT_EQ(banners(), 1) << "the menu's start replaces it";
}

// RATE and SHARE on a device that has nothing to open the link with: the menu says so, names the link
// so the player can reach it by hand, and the line goes again after a while. Where the link opens,
// nothing is said.
TEST_F(MenuTest, RateAndShareSayOnScreenWhenTheLinkCannotBeOpened) {
  Returning();
  LoadMenu();
  const std::string notice = "Canvas/Main Menu/Notice";
  Application::SetLinkOpener([](const std::string&) { return true; });
  Tap("Canvas/Main Menu/Rate Button");
  EXPECT_FALSE(Shown(notice));
  Share::SetSender([](const std::string&, const std::string&) { return false; });
  Application::SetLinkOpener([](const std::string&) { return false; });
  log::SetEchoToStderr(false);
  Tap("Canvas/Main Menu/Rate Button");
  EXPECT_TRUE(Shown(notice));
  EXPECT_EQ(Text(notice), "Cannot open https://zorvanta.example/store here");
  Tap("Canvas/Main Menu/Share Button");
  EXPECT_EQ(Text(notice), "Cannot share from here. The link: https://zorvanta.example/store");
  for (int i = 0; i < 5 * 60 + 5; ++i) engine->Frame(kFrame);
  EXPECT_FALSE(Shown(notice)) << "gone after five seconds";
  // The system takes the link, and its handler finds nothing to open it with a moment later.
  Application::SetLinkOpener([](const std::string&) { return true; });
  Tap("Canvas/Main Menu/Rate Button");
  EXPECT_FALSE(Shown(notice));
  Application::ReportLinkFailure("https://zorvanta.example/store");
  engine->Frame(kFrame);
  EXPECT_TRUE(Shown(notice));
  EXPECT_EQ(Text(notice), "Cannot open https://zorvanta.example/store here");
  log::SetEchoToStderr(true);
  Share::SetSender(nullptr);
  Application::SetLinkOpener(nullptr);
  Application::ClearOpenedLinks();
}

}  // namespace
}  // namespace zv
