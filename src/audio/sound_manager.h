// Music and sound cues on two channels, with the player's on/off switches.
#pragma once

#include <cstdint>

#include "platform/audio/audio.h"
#include "platform/engine/scene.h"
#include "platform/ui/widgets.h"

namespace zv {

// Sound cues: 0..3 music (music channel), 4..16 effects (effects channel).
enum class Effects : std::int32_t {
  MainMenu = 0, GamePlay, LevelComplete, LevelFail,
  Click, Purchased, Boost, SelectMode, NextCar, Ok, StartRace, NextLevel,
  Three, Two, One, Go, CarCollide
};

// The one sound manager; survives every scene load (lifetime: per run).
class SoundManager : public Component {
  ZV_COMPONENT(SoundManager)
 public:
  static inline SoundManager* instance = nullptr;

  Ref<AudioSource> audio;     // effects channel
  Ref<AudioSource> bg_audio;  // music channel
  ClipRef mainMenu, gamePlay, levelComplete, levelFail, click, purchased, boost, selectMode, nextCar, ok,
      startRace, nextLevel, _3, _2, _1, _G0, _collideCar;

  void PlayAudioClip(Effects e);
  void stopmusic(Effects soundname);  // stops the music channel, whatever the cue
  void Sound();                       // flip the effects switch
  void Music();                       // flip the music switch
  void _Sound(bool on);
  void _Music(bool on);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  bool duplicate_ = false;
};

// The game's way to reach the sound manager: each does nothing when there is none (a scene started on its
// own, in a test or a tool, may have none).
void PlayCue(Effects e);  // PlayAudioClip
void StopMusic();         // stops the music channel
void ToggleSound();       // flips the effects switch
void ToggleMusic();       // flips the music switch

// Shows the two switches' state and applies it to the channels, every frame.
class SoundButton : public Component {
  ZV_COMPONENT(SoundButton)
 public:
  Ref<SceneObject> sound_on, sound_off, music_on, music_off;
  Ref<Slider> _slider;
  void SetSoundButtons();
  void SetMusicButtons();
  void Update() override;
};

// Sets the music volume once from a slider when it starts.
class soundsslider : public Component {
  ZV_COMPONENT(soundsslider)
 public:
  Ref<Slider> soundslider, musicslider;
  void Start() override;
};

}  // namespace zv
