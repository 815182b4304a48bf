// The game's scenes, in build order:
//   0 "Boot"      seeds the first run, then loads build index 1 (a stand-in until the boot screen lands)
//   1 "Consent"   stand-in: goes on to "Menu"
//   2 "Menu"      stand-in: one root object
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
