#include "content/scenes.h"

#include "content/boot_scenes.h"
#include "content/gameplay_scene.h"
#include "content/menu_scene.h"
#include "platform/engine/engine.h"
#include "services/ads_manager.h"

namespace zv {

AdsManager* BuildAdsManager(Scene& scene) { return scene.CreateObject("AdsManager")->AddComponent<AdsManager>(); }

void RegisterGameScenes(Engine& engine) {
  engine.RegisterScene("Boot", BuildBootScene);
  engine.RegisterScene("Consent", BuildConsentScene);
  engine.RegisterScene("Menu", BuildMenuScene);
  engine.RegisterScene("GamePlay", BuildGamePlayScene);
}

}  // namespace zv
