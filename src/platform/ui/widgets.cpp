#include "platform/ui/widgets.h"

#include "platform/engine/engine.h"

namespace zv {

bool Button::Click() {
  if (!interactable || !isActiveAndEnabled()) return false;
  const auto listeners = onClick;  // a listener may change the list (or load a scene)
  for (auto& fn : listeners) fn();
  return true;
}

void Animation::Update() {
  if (!playing_) return;
  elapsed_ += Time::deltaTime();
  if (elapsed_ >= length) playing_ = false;
}

}  // namespace zv
