/*
 * Keeps one sound manager through the whole run and sends each cue to the music or the effects
 * channel by its number. The free functions reach it through `instance`, which Awake sets and
 * OnDestroy clears. The on/off state lives in the preference keys, and the channels' mute flags
 * follow it: Sound and Music change both together, while SoundButton copies the keys to the
 * channels and the button images every frame.
 */
#include "audio/sound_manager.h"

#include "core/prefs_keys.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"

namespace zv {

namespace {
// Both range checks rely on the order of Effects: a music cue added after LevelFail would fall
// outside this range.
bool IsMusicCue(Effects e) {
  const int v = static_cast<int>(e);
  return v >= static_cast<int>(Effects::MainMenu) && v <= static_cast<int>(Effects::LevelFail);
}
bool IsEffectCue(Effects e) {
  const int v = static_cast<int>(e);
  return v >= static_cast<int>(Effects::Click) && v <= static_cast<int>(Effects::CarCollide);
}

void SetShown(const Ref<SceneObject>& o, bool shown) {
  if (o) o->SetActive(shown);
}
}  // namespace

// ---------------------------------------------------------------- SoundManager

void SoundManager::Awake() {
  if (instance && instance != this) {
    // A later scene brought its own manager: the first one keeps playing, this one goes at once.
    duplicate_ = true;
    log::Info("sound manager: one is already playing; the copy in '", gameObject().name, "' goes");
    Engine::Current().Destroy(&gameObject());
    return;
  }
  instance = this;
  Engine::Current().DontDestroyOnLoad(&gameObject());
}

void SoundManager::Start() {
  // Should Start still run on a copy, returning here keeps it from turning on a switch the player
  // has turned off.
  if (duplicate_) return;
  // Both switches start every run switched on; within the run the keys carry them between scenes.
  keys::Write(keys::kSound, 1);
  keys::Write(keys::kMusic, 1);
}

void SoundManager::OnDestroy() {
  // A discarded copy must not clear the pointer to the manager that is still playing.
  if (instance == this) instance = nullptr;
}

void SoundManager::PlayAudioClip(Effects e) {
  if (duplicate_) return;
  // Indexed by the cue's own value, so the order must match Effects exactly: Go is 15 and picks
  // _G0, the sixteenth entry.
  const ClipRef* clips[] = {&mainMenu,  &gamePlay,  &levelComplete, &levelFail, &click,      &purchased,
                            &boost,     &selectMode, &nextCar,      &ok,        &startRace,  &nextLevel,
                            &_3,        &_2,         &_1,           &_G0,       &_collideCar};
  AudioSource* channel = nullptr;
  if (IsMusicCue(e)) {
    channel = bg_audio.get();
  } else if (IsEffectCue(e)) {
    channel = audio.get();
  } else {
    // A value outside both ranges ends here, before it can index past the table.
    return;
  }
  // Each channel holds one clip, so a new cue replaces the last one there; an effect leaves the
  // music's clip alone.
  channel->clip = *clips[static_cast<int>(e)];
  channel->Play();
}

void SoundManager::stopmusic(Effects /*soundname*/) { bg_audio->Stop(); }

void PlayCue(Effects e) {
  if (SoundManager* s = SoundManager::instance) s->PlayAudioClip(e);
}
void StopMusic() {
  if (SoundManager* s = SoundManager::instance) s->stopmusic(Effects::MainMenu);
}
void ToggleSound() {
  if (SoundManager* s = SoundManager::instance) s->Sound();
}
void ToggleMusic() {
  if (SoundManager* s = SoundManager::instance) s->Music();
}

void SoundManager::Sound() {
  // The stored key decides the flip, not the mute flag: with the key at 1, it becomes 0 and the
  // channel is muted.
  if (keys::Read(keys::kSound) != 0) {
    keys::Write(keys::kSound, 0);
    audio->mute = true;
  } else {
    keys::Write(keys::kSound, 1);
    audio->mute = false;
  }
}

void SoundManager::Music() {
  if (keys::Read(keys::kMusic) != 0) {
    keys::Write(keys::kMusic, 0);
    bg_audio->mute = true;
  } else {
    keys::Write(keys::kMusic, 1);
    bg_audio->mute = false;
  }
}

// Changes the channel only, not the key, so an active SoundButton puts the key's state back on its
// next Update.
void SoundManager::_Sound(bool on) { audio->mute = !on; }

void SoundManager::_Music(bool on) { bg_audio->mute = !on; }

// ---------------------------------------------------------------- SoundButton

void SoundButton::SetSoundButtons() {
  const bool on = keys::IsSet(keys::kSound);
  SetShown(sound_off, !on);
  SetShown(sound_on, on);
  SoundManager::instance->audio->mute = !on;
}

void SoundButton::SetMusicButtons() {
  const bool on = keys::IsSet(keys::kMusic);
  SetShown(music_off, !on);
  SetShown(music_on, on);
  SoundManager::instance->bg_audio->mute = !on;
}

void SoundButton::Update() {
  SetSoundButtons();
  SetMusicButtons();
}

// ---------------------------------------------------------------- soundsslider

void soundsslider::Start() {
  // Read once at start; moving the slider later does not reach the volume from here.
  if (SoundManager* s = SoundManager::instance) s->bg_audio->volume = musicslider->value;
}

}  // namespace zv
