// Small helpers of the front end's components: playing a cue when a sound manager exists (scenes
// started on their own in tests may have none), showing or hiding an object a field may leave empty.
#pragma once

#include "audio/sound_manager.h"
#include "platform/engine/scene.h"

namespace zv {

inline void SetShown(const Ref<SceneObject>& o, bool shown) {
  if (SceneObject* p = o.get()) p->SetActive(shown);
}

inline void PlayFrontendCue(Effects e) {
  if (SoundManager* s = SoundManager::instance) s->PlayAudioClip(e);
}

}  // namespace zv
