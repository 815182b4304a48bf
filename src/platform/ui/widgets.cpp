#include "platform/ui/widgets.h"

#include "platform/engine/engine.h"

namespace zv {

namespace {
double Now() { return Engine::HasCurrent() ? Engine::Current().unscaledTime() : 0.0; }
}  // namespace

void Button::OnPointerDown(const PointerEvent&) { pressedAt = Now(); }

void Button::OnPointerUp(const PointerEvent&) { releasedAt = Now(); }

float Button::PressDepth(double now) const {
  if (!interactable || pressedAt < 0) return 0.0f;
  if (releasedAt < pressedAt) return 1.0f;  // held
  const double t = (now - releasedAt) / kReleaseSeconds;
  if (t >= 1.0) return 0.0f;
  const float k = 1.0f - static_cast<float>(t < 0 ? 0 : t);
  return k * k;  // springs out fast, settles softly
}

bool Button::Click() {
  if (!interactable || !isActiveAndEnabled()) return false;
  if (releasedAt >= pressedAt) pressedAt = releasedAt = Now();  // not held: a press let go at once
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
