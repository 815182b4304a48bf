#include "content/scenes.h"

#include <string>

#include "content/boot_scenes.h"
#include "content/gameplay_scene.h"
#include "content/menu_scene.h"
#include "core/scene_names.h"
#include "platform/engine/engine.h"
#include "presentation/screen_fade.h"
#include "services/ads_manager.h"

namespace zv {

AdsManager* BuildAdsManager(Scene& scene) { return scene.CreateObject("AdsManager")->AddComponent<AdsManager>(); }

namespace {
// A scene that opens out of black (the boot scene, the game's first picture, shows at once).
template <void (*Build)(Scene&)>
void FadingIn(Scene& s) {
  Build(s);
  AddScreenFade(s);
}
}  // namespace

void RegisterGameScenes(Engine& engine) {
  engine.RegisterScene(std::string(scenes::kBoot), BuildBootScene);
  engine.RegisterScene(std::string(scenes::kConsent), FadingIn<BuildConsentScene>);
  engine.RegisterScene(std::string(scenes::kMenu), FadingIn<BuildMenuScene>);
  engine.RegisterScene(std::string(scenes::kGamePlay), FadingIn<BuildGamePlayScene>);
}

}  // namespace zv
