// The game's scenes, in build order:
//   0 "Boot"      seeds the first run, then loads build index 1 (boot_scenes.h)
//   1 "Consent"   asks for consent once, then loads "Menu" (boot_scenes.h)
//   2 "Menu"      the menu pages and the garage (menu_scene.h)
//   3 "GamePlay"  the race (gameplay_scene.h)
// The boot scene also creates the two objects that live for the whole run: the sound manager and the
// ads facade.
#pragma once

namespace zv {

class Engine;
class Scene;
class AdsManager;

void RegisterGameScenes(Engine& engine);

// Creates the root "AdsManager" with the ads facade (it keeps itself across scene loads).
AdsManager* BuildAdsManager(Scene& scene);

}  // namespace zv
