// Plays a sound cue when a sound manager exists (scenes started on their own in tests may have none).
#pragma once

#include "audio/sound_manager.h"

namespace zv {

inline void PlayFrontendCue(Effects e) {
  if (SoundManager* s = SoundManager::instance) s->PlayAudioClip(e);
}

}  // namespace zv
