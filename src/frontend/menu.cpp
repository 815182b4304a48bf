/*
 * Runs the menu scene: button handlers switch pages and overlays by activating and deactivating
 * scene objects, and the back key calls those same handlers. Start resets what a race may have
 * left behind, and Update then polls the saved cash and the link notice each frame. A link attempt
 * goes through NoticeOnFailure, which either shows its text at once or parks it for Update to show
 * if a failure is reported in time. Page changes also switch the level controller on or off, so
 * its own per-frame work follows the open page.
 */
#include "frontend/menu.h"

#include "audio/sound_manager.h"
#include "core/game_constants.h"
#include "core/prefs_keys.h"
#include "frontend/frontend_cues.h"
#include "frontend/level_selection.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/vehicle/vehicle.h"
#include "services/ads_manager.h"

namespace zv {

namespace {

// Null when the reference is empty or its object has no controller; callers test for that and
// carry on without one.
LevelSelection* LevelControllerOf(const Ref<SceneObject>& scripts) {
  SceneObject* s = scripts.get();
  return s ? s->GetComponent<LevelSelection>() : nullptr;
}
}  // namespace

void Menu::Awake() { instance = this; }

void Menu::OnDestroy() {
  // The top banner stays up after the menu (the race screen keeps its buttons clear of it); the next
  // menu's start replaces it.
  if (instance == this) instance = nullptr;
}

void Menu::Start() {
  if (AdsManager* ads = AdsManager::Instance) ads->TopBanner();
  // The race scene may have left the game paused.
  Time::SetTimeScale(1.0f);
  PlayCue(Effects::MainMenu);
  GameConstants::currentCar = keys::Read(keys::kSelectedCar);
  // The level page's controller runs only while its page is open.
  if (LevelSelection* ls = LevelControllerOf(scripts)) ls->SetEnabled(false);
}

void Menu::Update() {
  cash = keys::Read(keys::kCash);
  if (TextLabel* t = cashText.get()) t->text = std::to_string(cash);
  const double now = Engine::Current().unscaledTime();
  // The failure call stands first in the condition so that it runs in every frame, even when no
  // text is pending.
  if (!Application::TakeLinkFailures().empty() && now < pendingUntil_) {
    pendingUntil_ = 0;
    ShowNotice(pending_);
  }
  // Tested after the block above: a notice raised in this frame already has its new end time and
  // is not hidden by an older one.
  if (TextLabel* n = notice.get(); n && n->gameObject().activeSelf() && now >= noticeUntil_)
    n->gameObject().SetActive(false);
}

// There is one pending slot: a later accepted link replaces the text and restarts the wait, and a
// refused one cancels it.
void Menu::NoticeOnFailure(bool taken, const std::string& text) {
  if (!taken) {
    pendingUntil_ = 0;
    ShowNotice(text);
    return;
  }
  pending_ = text;
  // Accepted at 100.0, a link can still raise its notice in frames before 110.0.
  pendingUntil_ = Engine::Current().unscaledTime() + 10.0;
}

void Menu::ShowNotice(const std::string& text) {
  TextLabel* n = notice.get();
  if (!n) return;
  n->text = text;
  n->gameObject().SetActive(true);
  noticeUntil_ = Engine::Current().unscaledTime() + noticeSeconds;
}

void Menu::ButtonClick() { PlayCue(Effects::Click); }

// `freeCam` is true for the garage alone. The settings page hides the other three, while opening
// one of those leaves the settings object as it is.
void Menu::OpenMenus(MenuType type) {
  ButtonClick();
  LevelSelection* ls = LevelControllerOf(scripts);
  switch (type) {
    case MenuType::MainMenu:
      GameConstants::freeCam = false;
      if (ls) ls->SetEnabled(false);
      SetShown(mainMenu, true);
      SetShown(levelSelection, false);
      SetShown(carSelection, false);
      break;
    case MenuType::LevelSelection:
      GameConstants::freeCam = false;
      // Enabling the controller opens the page on its mode chooser.
      if (ls) ls->SetEnabled(true);
      SetShown(mainMenu, false);
      SetShown(levelSelection, true);
      SetShown(carSelection, false);
      break;
    case MenuType::CarSelection:
      GameConstants::freeCam = true;
      if (ls) ls->SetEnabled(false);
      SetShown(mainMenu, false);
      SetShown(levelSelection, false);
      SetShown(carSelection, true);
      break;
    case MenuType::Settings:
      GameConstants::freeCam = false;
      SetShown(mainMenu, false);
      SetShown(levelSelection, false);
      SetShown(carSelection, false);
      SetShown(settings, true);
      break;
  }
}

void Menu::MainMenu() { OpenMenus(MenuType::MainMenu); }
void Menu::ModeSelection() { OpenMenus(MenuType::LevelSelection); }
void Menu::CarSelection() { OpenMenus(MenuType::CarSelection); }

// Opens settings as an overlay: the page beneath stays active, so closing needs no page change.
void Menu::Setting(bool openSettings) {
  ButtonClick();
  if (!openSettings) {
    SetShown(settings, false);
    return;
  }
  SetShown(settings, true);
  if (AdsManager* ads = AdsManager::Instance) ads->ShowIntertitialTessaro();
}

void Menu::ExitPanel(bool open) {
  ButtonClick();
  if (!open) {
    SetShown(exitPanel, false);
    return;
  }
  if (AdsManager* ads = AdsManager::Instance) ads->ShowIntertitialTessaro();
  SetShown(exitPanel, true);
}

void Menu::ShowAd() {
  if (AdsManager* ads = AdsManager::Instance) ads->ShowInterstialAds();
}

void Menu::QuitGame() {
  ButtonClick();
  Application::Quit();
}

void Menu::OpenLink(const std::string& link) {
  ButtonClick();
  const bool opened = Application::OpenURL(link);
  NoticeOnFailure(opened, "Cannot open " + link + " here");
}

void Menu::Sound() {
  ButtonClick();
  ToggleSound();
}

void Menu::Music() {
  ButtonClick();
  ToggleMusic();
}

void Menu::Controls(int x) {
  ButtonClick();
  MobileControlScheme::Set(x);
}

}  // namespace zv

#include "platform/input/input.h"

namespace zv {

namespace {
// Tests the whole parent chain, so a panel left active inside a hidden page does not count as
// shown.
bool IsShown(const Ref<SceneObject>& o) { return o && o->activeInHierarchy(); }
}  // namespace

void MenuBackKey::Update() {
  if (Input::GetKeyDown("Escape")) Back();
}

// The first match wins, so one press undoes one layer. From the garage with its purchase panel
// open, the first press hides the panel, the second returns to the main menu, the third opens the
// exit prompt and the fourth closes it.
void MenuBackKey::Back() {
  Menu* m = menu.get();
  if (!m) return;
  if (IsShown(m->exitPanel)) return m->ExitPanel(false);
  if (IsShown(m->settings)) return m->Setting(false);
  if (IsShown(purchasePanel)) {
    purchasePanel->SetActive(false);
    return;
  }
  // Without a level controller this falls through to the next test, which leaves for the main
  // menu.
  if (IsShown(levelPanel)) {
    if (SceneObject* s = m->scripts.get())
      if (LevelSelection* ls = s->GetComponent<LevelSelection>()) return ls->OpenModeSelection();
  }
  if (IsShown(m->levelSelection) || IsShown(m->carSelection)) return m->MainMenu();
  m->ExitPanel(true);
}

}  // namespace zv
