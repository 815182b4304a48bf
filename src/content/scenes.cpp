/*
 * Hands the engine one builder function per scene, so a scene's objects are made by its builder,
 * and puts the ads facade on a root object of its own.
 */
#include "content/scenes.h"

#include <string>

#include "content/boot_scenes.h"
#include "content/gameplay_scene.h"
#include "content/menu_scene.h"
#include "core/scene_names.h"
#include "platform/engine/engine.h"
#include "services/ads_manager.h"

namespace zv {

AdsManager* BuildAdsManager(Scene& scene) { return scene.CreateObject("AdsManager")->AddComponent<AdsManager>(); }

void RegisterGameScenes(Engine& engine) {
  // Keep this order: the boot scene loads build index 1, which has to be the consent scene.
  engine.RegisterScene(std::string(scenes::kBoot), BuildBootScene);
  engine.RegisterScene(std::string(scenes::kConsent), BuildConsentScene);
  engine.RegisterScene(std::string(scenes::kMenu), BuildMenuScene);
  engine.RegisterScene(std::string(scenes::kGamePlay), BuildGamePlayScene);
}

}  // namespace zv
