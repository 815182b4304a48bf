// The menu scene's controller: switches the menu pages (main menu, level selection, garage, settings),
// shows the cash, starts the menu music and carries the settings, exit and link buttons and the
// menu's ad requests. Lifetime: per menu scene.
#pragma once

#include <string>
#include <vector>

#include "core/race_type.h"
#include "platform/engine/scene.h"
#include "platform/ui/widgets.h"

namespace zv {

class LevelSelection;
class Mode;

class Menu : public Component {
  ZV_COMPONENT(Menu)
 public:
  static inline Menu* instance = nullptr;

  Ref<LevelSelection> _levelSelection;  // nothing here reads it
  std::vector<Ref<Mode>> _mode;          // nothing here reads it
  Ref<SceneObject> mainMenu, levelSelection, carSelection, settings;
  Ref<SceneObject> exitPanel;
  Ref<SceneObject> scripts;  // carries the LevelSelection controller
  Ref<TextLabel> cashText;
  int cash = 0;  // the saved cash as of this frame; the garage's purchase test reads it
  Ref<SceneObject> camPos;  // nothing reads it
  // A line that tells the player what a button could not do (a link that cannot be opened here), shown
  // for noticeSeconds of real time.
  Ref<TextLabel> notice;
  float noticeSeconds = 5;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Button operations.
  void ButtonClick();
  void OpenMenus(MenuType _menuType);
  void MainMenu();
  void ModeSelection();
  void CarSelection();
  void Setting(bool openSettings);
  void ExitPanel(bool _open);
  void QuitGame();
  // Opens the link; when this device cannot open it, the notice says so and names the link.
  void OpenLink(const std::string& _link);
  void ShowNotice(const std::string& text);
  // After a link or a share was handed to the system: shows `text` now when it was not `taken`, or
  // when the system reports within a few seconds that it could not open it after all.
  void NoticeOnFailure(bool taken, const std::string& text);
  // The main menu's ad button: an interstitial, if the ad facade exists; no click cue.
  void ShowAd();
  void Sound();
  void Music();
  void Controls(int x);

 private:
  double noticeUntil_ = 0;  // unscaled time
  std::string pending_;     // what to say if the system reports a failure before pendingUntil_
  double pendingUntil_ = 0;
};

}  // namespace zv

namespace zv {

// The back key of the menu (Escape, a phone's back button): closes the overlay on top (exit prompt,
// settings, the garage's purchase panel), else goes one page back (level grid to mode chooser, a page
// to the main menu), and on the main menu opens the exit prompt.
class MenuBackKey : public Component {
  ZV_COMPONENT(MenuBackKey)
 public:
  Ref<Menu> menu;
  Ref<SceneObject> levelPanel;          // the level grids, inside the level-selection page
  Ref<SceneObject> purchasePanel;       // the garage's purchase message
  void Update() override;
  void Back();
};

}  // namespace zv
