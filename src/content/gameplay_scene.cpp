#include "content/gameplay_scene.h"

#include <algorithm>
#include <string>
#include <vector>

#include "content/gameplay_parts.h"
#include "content/levels.h"
#include "content/race_hud.h"
#include "content/scenes.h"
#include "content/sound_content.h"
#include "content/track_look.h"
#include "core/game_constants.h"
#include "core/object_names.h"
#include "platform/camera/camera.h"
#include "platform/vehicle/track.h"
#include "platform/vehicle/vehicle.h"
#include "presentation/race_camera_effects.h"
#include "race/car_spawner.h"
#include "race/game_manager.h"
#include "race/level_manager.h"
#include "race/minimap.h"
#include "race/race_keys.h"
#include "services/ad_placements.h"
#include "services/ads_manager.h"

namespace zv {

namespace {

// The level object the race controller will activate (the championship alternates two tracks).
int RacedLevelObject() {
  return LevelObjectFor(GameConstants::raceType, GameConstants::currentLevel);
}

// The finish camera looks down on the raced level's finish line from behind and above.
void AimFinishCamera(GamePlayBuild& b, SceneObject& cine) {
  const int level = RacedLevelObject();
  if (level < 0 || level >= static_cast<int>(b.levels.size())) return;
  SceneObject* finish = b.levels[static_cast<std::size_t>(level)]->FindChild(names::kFinishLine);
  if (!finish) return;
  const Vec3 at = finish->position();
  const Vec3 back = -finish->forward();
  cine.SetPosition(at + back * 22.0f + finish->right() * 9.0f + Vec3(0, 9.0f, 0));
  cine.LookAt(at + Vec3(0, 1.0f, 0));
}

// The win panel's double reward: the button shows a rewarded video, and a video watched to its end pays
// through the race controller's Reward (once; the next level then loads).
void WireDoubleReward(GameManager& gm) {
  SceneObject* panel = gm.levelComplete_UI.get();
  Button* button = gm.reward_2X_Btn.get();
  if (!panel || !button) return;
  auto* relay = panel->AddComponent<RewaredAdsEvents>();
  relay->AddListener([controller = Ref<GameManager>(&gm)] {
    if (GameManager* g = controller.get()) g->Reward();
  });
  button->AddListener([r = Ref<RewaredAdsEvents>(relay)] {
    if (RewaredAdsEvents* e = r.get()) e->ShowCorvelRewaredAd();
  });
}

// The level's difficulty: the rivals' pace, aggression and boost use, and a Time race's clock (the
// championship sets its own when the race starts).
void SetDifficulty(GameManager& gm, const LevelDef& level) {
  for (const Ref<SceneObject>& t : gm.car_AI)
    if (SceneObject* car = t.get())
      if (auto* ai = car->GetComponent<AiDriver>()) {
        ai->pace = level.pace;
        ai->aggression = std::clamp(ai->aggression * level.aggression, 0.0f, 1.0f);
        ai->boostUse = level.boost;
      }
  if (GameConstants::raceType == RaceType::Time && level.timeRemaining > 0) gm.timeRemaining = level.timeRemaining;
}

}  // namespace

void BuildGamePlayScene(Scene& s) {
  // A race started on its own (headless runs, tests) still has its sound and ads; when the game came
  // through the boot scene these already live and the copies here stand down.
  BuildSoundManager(s);
  if (!AdsManager::Instance) BuildAdsManager(s);

  SceneObject* controller = s.CreateObject("GameManager");
  auto* gm = controller->AddComponent<GameManager>();
  auto* levels = controller->AddComponent<LevelManager>();
  gm->levelManager = levels;
  gm->scoreScript = controller->AddComponent<ScoreScript>();
  gm->countDown = controller->AddComponent<CountDown_Timer>();
  gm->carSpawner = controller->AddComponent<CarSpawner>();
  gm->miniMap = controller->AddComponent<MiniMap>();
  controller->AddComponent<RaceKeys>();

  SceneObject* levelRoot = s.CreateObject("Levels");
  std::vector<SceneObject*> levelObjects;
  for (int i = 0; i < kLevelObjects; ++i) {
    SceneObject* level = levelRoot->CreateChild("Level " + std::to_string(i));
    level->SetActive(false);
    levels->level.emplace_back(level);
    levelObjects.push_back(level);
  }

  GamePlayBuild b{s, *gm, nullptr, levelObjects};
  BuildRaceHud(b);
  WireDoubleReward(*gm);

  SceneObject* driving = s.CreateObject("Driving Camera");
  auto* cam = driving->AddComponent<Camera>();
  cam->priority = 10;
  cam->audioListener = true;
  cam->SetEnabled(false);
  auto* chase = driving->AddComponent<VehicleCamera>();
  // High and far enough to see the road over the car, looking a little ahead of it.
  chase->distance = 7.5f;
  chase->height = 3.0f;
  chase->lookHeight = 1.2f;
  chase->lookAhead = 6.0f;
  // A wider view while boosting, a shake on a hard hit.
  auto* camFx = driving->AddComponent<RaceCameraEffects>();
  camFx->camera = cam;
  camFx->chase = chase;
  gm->vektaCamera = cam;
  gm->cam = driving;

  SceneObject* cine = s.CreateObject("Cine Camera");
  cine->AddComponent<Camera>()->priority = 20;
  cine->SetActive(false);
  gm->cineCam = cine;

  // The start label the spawner puts at the player's grid slot; the intro may replace it.
  gm->_3dText = s.CreateTemplate("3D Text");

  // Only the level object the race controller will activate gets its track.
  const int raced = RacedLevelObject();
  BuildTrackLevel(b, raced);
  DressTrackLevels(b);
  BuildCarTemplates(b);
  SetDifficulty(*gm, LevelsOrFallback().Of(GameConstants::raceType, GameConstants::currentLevel));
  BuildRaceRules(b);
  BuildRaceIntro(b);
  AimFinishCamera(b, *cine);
}

}  // namespace zv
