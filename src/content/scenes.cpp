#include "content/scenes.h"

#include <string>

#include "content/gameplay_scene.h"
#include "content/menu_scene.h"
#include "content/sound_content.h"
#include "core/prefs_keys.h"
#include "platform/engine/engine.h"
#include "services/ads_manager.h"

namespace zv {

namespace {

// Stand-in for a scene that only passes the player on.
class PassOn : public Component {
  ZV_COMPONENT(PassOn)
 public:
  bool seedFirstRun = false;
  int nextBuildIndex = -1;
  std::string nextScene;
  void Start() override {
    if (seedFirstRun) keys::SeedFirstRun();
    if (nextBuildIndex >= 0) SceneManager::LoadScene(nextBuildIndex);
    else if (!nextScene.empty()) SceneManager::LoadScene(nextScene);
  }
};

void BuildBootPlaceholder(Scene& s) {
  BuildSoundManager(s);
  if (!AdsManager::Instance) BuildAdsManager(s);
  auto* pass = s.CreateObject("Boot")->AddComponent<PassOn>();
  pass->seedFirstRun = true;
  pass->nextBuildIndex = 1;
}

void BuildConsentPlaceholder(Scene& s) { s.CreateObject("Consent")->AddComponent<PassOn>()->nextScene = "Menu"; }

}  // namespace

AdsManager* BuildAdsManager(Scene& scene) { return scene.CreateObject("AdsManager")->AddComponent<AdsManager>(); }

void RegisterGameScenes(Engine& engine) {
  engine.RegisterScene("Boot", BuildBootPlaceholder);
  engine.RegisterScene("Consent", BuildConsentPlaceholder);
  engine.RegisterScene("Menu", BuildMenuScene);
  engine.RegisterScene("GamePlay", BuildGamePlayScene);
}

}  // namespace zv
