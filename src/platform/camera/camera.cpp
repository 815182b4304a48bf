#include "platform/camera/camera.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace zv {

void VirtualCamera::LateUpdate() {
  if (SceneObject* f = follow.get()) gameObject().SetPosition(f->position() + f->rotation() * followOffset);
  if (SceneObject* t = lookAt.get()) gameObject().LookAt(t->position());
}

void CameraBrain::LateUpdate() {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* v : Engine::Current().FindObjectsOfType<VirtualCamera>())
    if (v->isActiveAndEnabled() && (!best || v->priority > best->priority)) best = v;
  if (best) gameObject().SetPositionAndRotation(best->gameObject().position(), best->gameObject().rotation());
}

void TimelinePlayer::Play() {
  std::stable_sort(cues.begin(), cues.end(), [](const Cue& a, const Cue& b) { return a.time < b.time; });
  playing_ = true;
  time_ = 0;
  next_ = 0;
}

void TimelinePlayer::OnEnable() {
  if (playOnAwake && !playing_ && next_ == 0) Play();
}

void TimelinePlayer::Update() {
  if (!playing_) return;
  time_ += Time::deltaTime();
  while (next_ < cues.size() && cues[next_].time <= time_ + 1e-6f) {
    const std::size_t i = next_++;
    if (cues[i].call) cues[i].call();
    if (!playing_) return;
  }
  const float end = std::max(duration, cues.empty() ? 0.0f : cues.back().time);
  if (next_ >= cues.size() && time_ >= end) playing_ = false;
}

}  // namespace zv
