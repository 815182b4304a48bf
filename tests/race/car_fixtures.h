// Small fixtures shared by the race-car tests: a race controller that is not live (no hooks run, so no
// race is prepared) registered as GameManager::instance, and a sound manager whose channels record the
// cues played.
#pragma once

#include <memory>
#include <string>

#include "audio/sound_manager.h"
#include "platform/engine/engine.h"
#include "race/game_manager.h"

namespace zv::testing {

// GameManager::instance for the length of a test, on a template object so none of its hooks run.
struct FakeRaceController {
  GameManager* gm = nullptr;
  explicit FakeRaceController(Scene& s) {
    gm = s.CreateTemplate("Race Controller")->AddComponent<GameManager>();
    GameManager::instance = gm;
  }
  ~FakeRaceController() {
    if (GameManager::instance == gm) GameManager::instance = nullptr;
  }
  FakeRaceController(const FakeRaceController&) = delete;
  FakeRaceController& operator=(const FakeRaceController&) = delete;
};

// SoundManager::instance with one named clip per cue; `effects` records what the effects channel played.
struct CueRecorder {
  SoundManager* sm = nullptr;
  AudioSource* effects = nullptr;
  AudioSource* music = nullptr;
  explicit CueRecorder(Scene& s) {
    SceneObject* o = s.CreateTemplate("Sound Manager");
    sm = o->AddComponent<SoundManager>();
    effects = o->CreateChild("Effects")->AddComponent<AudioSource>();
    music = o->CreateChild("Music")->AddComponent<AudioSource>();
    sm->audio = effects;
    sm->bg_audio = music;
    ClipRef* clips[] = {&sm->mainMenu, &sm->gamePlay, &sm->levelComplete, &sm->levelFail, &sm->click,
                        &sm->purchased, &sm->boost, &sm->selectMode, &sm->nextCar, &sm->ok, &sm->startRace,
                        &sm->nextLevel, &sm->_3, &sm->_2, &sm->_1, &sm->_G0, &sm->_collideCar};
    const char* names[] = {"MainMenu", "GamePlay", "LevelComplete", "LevelFail", "Click", "Purchased",
                           "Boost", "SelectMode", "NextCar", "Ok", "StartRace", "NextLevel", "Three", "Two",
                           "One", "Go", "CarCollide"};
    for (int i = 0; i < 17; ++i) {
      auto c = std::make_shared<AudioClip>();
      c->name = names[i];
      c->samples.assign(441, 0.1f);
      *clips[i] = c;
    }
    SoundManager::instance = sm;
  }
  ~CueRecorder() {
    if (SoundManager::instance == sm) SoundManager::instance = nullptr;
  }
  CueRecorder(const CueRecorder&) = delete;
  CueRecorder& operator=(const CueRecorder&) = delete;
  long effectPlays() const { return effects->plays(); }
  std::string lastEffect() const { return effects->clip ? effects->clip->name : std::string(); }
};

// Registers and loads a scene built by `b` at once.
inline void LoadNow(Engine& e, std::function<void(Scene&)> b) {
  e.LoadSceneNow(e.RegisterScene("Fixture " + std::to_string(e.sceneCountInBuildSettings()), std::move(b)));
}

}  // namespace zv::testing
