/*
 * Watches the screen's shape and the game's focus every frame. The notice follows the shape
 * directly, while the pause happens only on the frame a block begins, which wasBlocked_ remembers.
 * Pausing goes through GameManager's flags and panels and is one-way: nothing here restores the
 * time scale or closes the pause panel when the block ends.
 */
#include "presentation/screen_guard.h"

#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/ui/widgets.h"
#include "race/game_manager.h"

namespace zv {

bool ScreenGuard::Portrait() {
  const Vec2 s = Input::State().screenSize;
  // A square screen counts as landscape.
  return s.y > s.x;
}

bool ScreenGuard::PauseRunningRace() {
  GameManager* gm = GameManager::instance;
  if (!gm || !gm->isGameStarted || gm->isGameOver || gm->levelWon || gm->levelFail) return false;
  SceneObject* pause = gm->pause_UI.get();
  // An open panel means the race is already paused. Without a panel time is not stopped, since the
  // player resumes from it.
  if (!pause || pause->activeSelf()) return false;
  Time::SetTimeScale(0.0f);
  if (SceneObject* hud = gm->gamePlay_UI.get()) hud->SetActive(false);
  pause->SetActive(true);
  return true;
}

void ScreenGuard::Awake() { Engine::Current().DontDestroyOnLoad(&gameObject()); }

void ScreenGuard::Update() {
  const bool portrait = Portrait();
  if (SceneObject* notice = turnNotice.get(); notice && notice->activeSelf() != portrait) notice->SetActive(portrait);
  // Both causes share one flag, so losing focus while already upright is not a new block.
  const bool blocked = portrait || !Input::State().hasFocus;
  // Once per turn or focus loss: a player who resumes while still upright is left to play.
  if (blocked && !wasBlocked_ && PauseRunningRace())
    log::Info("screen: race paused (", portrait ? "screen upright" : "focus lost", ")");
  wasBlocked_ = blocked;
}

ScreenGuard* BuildScreenGuard(Scene& scene) {
  SceneObject* root = scene.CreateObject("Screen Guard");
  root->AddComponent<UiCanvas>()->sortingOrder = 900;  // over every screen, under the ads
  auto* guard = root->AddComponent<ScreenGuard>();
  SceneObject* notice = root->CreateChild("Turn Your Device");
  notice->AddComponent<UiPanel>();
  auto* bg = notice->AddComponent<Image>();
  bg->rect = UiRect::Fill();
  bg->color = Color{0.05f, 0.06f, 0.1f, 1.0f};
  auto* title = notice->CreateChild("Title")->AddComponent<TextLabel>();
  title->rect = UiRect{{0.05f, 0.38f}, {0.95f, 0.5f}, {0, 0}, {0, 0}};
  title->text = "TURN YOUR DEVICE";
  title->fontSize = 56;
  title->color = Color{1.0f, 0.85f, 0.1f, 1.0f};
  auto* text = notice->CreateChild("Text")->AddComponent<TextLabel>();
  text->rect = UiRect{{0.05f, 0.5f}, {0.95f, 0.6f}, {0, 0}, {0, 0}};
  text->text = "Zorvanta plays in landscape.";
  text->fontSize = 30;
  // Hidden until the guard's Update finds the screen upright.
  notice->SetActive(false);
  guard->turnNotice = notice;
  return guard;
}

}  // namespace zv
