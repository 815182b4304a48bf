#include "content/menu_scene.h"

#include <string>

#include "content/race_hud.h"
#include "content/sound_content.h"
#include "frontend/quick_menu.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"

namespace zv {

void BuildMenuScene(Scene& s) {
  BuildSoundManager(s);  // one survives; this one only matters when the menu is the first scene
  SceneObject* canvas = s.CreateObject("Canvas");
  auto* bg = canvas->AddComponent<Image>();
  bg->rect = UiRect::Fill();
  bg->color = Color{0.07f, 0.09f, 0.14f, 1.0f};
  bg->raycastTarget = false;

  SceneObject* menu = canvas->CreateChild("Menu");
  auto* qm = menu->AddComponent<QuickMenu>();
  AddLabel(menu, "Title", UiRect::At(0.5f, 0.13f, 900, 110), "ZORVANTA", 96)->color = Color{1.0f, 0.8f, 0.1f, 1};
  qm->cashText = AddLabel(menu, "Cash", UiRect::At(0.88f, 0.06f, 300, 50), "CASH: 0", 30);
  qm->modeText = AddLabel(menu, "Mode", UiRect::At(0.5f, 0.5f, 1000, 50), "", 32);

  const char* modes[] = {"RACE", "TIME", "CHECKPOINT", "CHAMPIONSHIP"};
  for (int i = 0; i < 4; ++i) {
    Button* b = AddButton(menu, std::string("Mode ") + modes[i], UiRect::At(0.155f + 0.23f * i, 0.33f, 276, 80), modes[i]);
    const RaceType t = static_cast<RaceType>(i);
    QuickMenu* q = qm;
    b->AddListener([q, t] { q->ChooseMode(t); });
    qm->modeButtons.push_back(b);
  }
  for (int l = 0; l < 6; ++l) {
    Button* b = AddButton(menu, "Level " + std::to_string(l + 1), UiRect::At(0.5f + (l - 2.5f) * 0.13f, 0.66f, 140, 110),
                          std::to_string(l + 1));
    QuickMenu* q = qm;
    b->AddListener([q, l] { q->Play(l); });
    qm->levelButtons.push_back(b);
  }
  AddLabel(menu, "Hint", UiRect::At(0.5f, 0.82f, 1100, 40),
           "Drive: arrows or WASD.   Boost: Space.   Handbrake: Shift.   Pause: Esc.", 24);
  AddLabel(menu, "Hint 2", UiRect::At(0.5f, 0.87f, 1100, 40), "Win a level to open the next.", 24);
  AddButton(menu, "Quit", UiRect::At(0.07f, 0.93f, 140, 60), "QUIT")->AddListener([] { Application::Quit(); });
}

}  // namespace zv
