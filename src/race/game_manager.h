// The race controller: the one controller of the race scene. Its fields are the shared state of one
// race (lifetime: per race, gone with the scene). Its code is in this folder: game_manager.cpp (the
// race's spine and the screen's controls), game_manager_outcome.cpp (win, loss, rewards, unlocking),
// game_manager_analytics.cpp (its analytics events, sent through services/analytics_events.h, which
// knows nothing of the race), race_clock.cpp (the count-down).
#pragma once

#include <string>
#include <vector>

#include "core/race_type.h"
#include "platform/camera/camera.h"
#include "platform/engine/scene.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/vehicle.h"
#include "race/race_view.h"

namespace zv {

class LevelManager;
class ScoreScript;
class CountDown_Timer;
class CarSpawner;
class CheckPointsContainer;
class MiniMap;
class PlayerScript;

class GameManager : public Component {
  ZV_COMPONENT(GameManager)
 public:
  static inline GameManager* instance = nullptr;

  RaceType raceType = RaceType::Race;
  Ref<SceneObject> cam;
  Ref<MiniMap> miniMap;
  Ref<LevelManager> levelManager;
  Ref<ScoreScript> scoreScript;
  Ref<CountDown_Timer> countDown;
  Ref<CarSpawner> carSpawner;
  Ref<CheckPointsContainer> checkPointsContainer;
  std::vector<Ref<SceneObject>> playerCars;  // player car templates, by GameConstants::currentCar
  Ref<SceneObject> playerCar_inScene;
  std::vector<Ref<SceneObject>> car_AI;  // AI car templates
  std::vector<Ref<SceneObject>> ai_CarsIn_Scene;
  std::vector<Ref<SceneObject>> camPos;
  std::vector<Ref<SceneObject>> allCarsInScene;
  Ref<SceneObject> cineCam;  // finish camera object (carries a Camera)
  Ref<SceneObject> _miniMap;  // minimap display, shown only while the race runs
  int totalAiCars = 0;
  float speed_count = 0;
  int totalLapTime = 0;
  float timeRemaining = 10;  // the race clock, seconds
  int totalCheckPoints = 0;
  int temp_Level = 0;
  float _t = 0;  // elapsed race time, seconds; stops once the player has finished (isGameOver)
  float _tAfterFinish = 0;  // race time run on since then: _t + this is the time of a later finisher
  int score = 0;
  int playerRank = 0;  // cars across the finish line so far
  bool isGameStarted = false;
  bool isGameOver = false;
  bool checkPointsCollected = false;
  bool levelFail = false;
  bool levelWon = false;  // a win has been handled: it pays and unlocks once, and the clock stops
  bool rewardPaid = false;  // the win's double reward has been paid
  float p1_distance = 0, p2_distance = 0, p3_distance = 0, p4_distance = 0, p5_distance = 0, p6_distance = 0;
  float First = 0, Second = 0, Third = 0, Fourth = 0, Fifth = 0, Sixth = 0;
  Ref<SceneObject> levelComplete_UI, levelFail_UI, gamePlay_UI, pause_UI, settings_UI;
  Ref<Image> nosFillBar;
  Ref<TextLabel> timerText;
  Ref<TextLabel> pos_P1, pos_P2, pos_P3, pos_P4;
  Ref<TextLabel> extraTimeText;
  Ref<SceneObject> checkPoint;
  Ref<TextLabel> _timeTaken, _score, _position;
  Ref<Button> reward_2X_Btn, claim_Btn;
  Ref<TextLabel> winPosText;
  Ref<TextLabel> _failReason;  // the loss panel's line under its title
  std::string lossReason = "Time ran out";  // shown there by the loss; the clock is what loses a race
  Ref<SceneObject> lockimage;
  Ref<Camera> vektaCamera;  // the driving camera, enabled 5.8 s after scene start
  Ref<SceneObject> _3dText;  // template of the start label
  int x = 0;                 // number of racers
  Ref<NosButton> nosButton;

  // --- race spine ---
  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;
  void StartGame();
  void StopGame();
  void StopGame(SceneObject* _car);
  void Pause(bool _paused);
  void Settings(bool _open);
  void Sound();
  void Music();
  void Controls(int x);
  void ActivateNos();
  void Nos();
  void Home();
  void RestartGame();
  void NextLevel();
  void ButtonClick();
  void VektaCameraEnable();

  // --- clock (race_clock.cpp) ---
  void Timer();
  void DisplayTime(float timeToDisplay, TextLabel* _text);

  // --- outcome (game_manager_outcome.cpp) ---
  void LevelComplete();
  void LevelFail();
  void SetScore();
  void UnLockNextLevel();
  void Claim();
  void Reward();
  void Reward_2X();
  void DoubleReward();

  // --- analytics (game_manager_analytics.cpp) ---
  void SetAnalyticsLevelStart();
  void SetAnalyticsLevelComplete();
  void SetAnalyticsLevelFailed();

  // What a label was last given from two numbers (the clock's minutes and seconds, the place and the
  // field), so that a frame writes the text again only when what it shows would change.
  struct ShownText {
    const TextLabel* label = nullptr;
    int a = 0, b = 0;
    std::string text;
    // True when `l` still shows what was written for a and b.
    bool Holds(const TextLabel* l, int na, int nb) const { return l == label && na == a && nb == b && l->text == text; }
    void Note(const TextLabel* l, int na, int nb) {
      label = l;
      a = na;
      b = nb;
      text = l->text;
    }
  };
  ShownText clockShown_, positionShown_;
  // What the window shows of this race (race_view.h), filled at the start of each LateUpdate.
  const RaceView& view() const { return view_; }
  void FillView();
  RaceView view_;
  Ref<PlayerScript> playerScript_;  // the player's car's script, as last looked up
};

}  // namespace zv
