// Small helpers of the front end's components: showing or hiding an object a field may leave empty.
// (Cues go through PlayCue in audio/sound_manager.h, which minds a missing sound manager.)
#pragma once

#include "platform/engine/scene.h"

namespace zv {

inline void SetShown(const Ref<SceneObject>& o, bool shown) {
  if (SceneObject* p = o.get()) p->SetActive(shown);
}

}  // namespace zv
