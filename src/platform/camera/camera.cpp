/*
 * Poses the render camera from virtual cameras and runs timed cues. Virtual cameras keep
 * themselves in a per-thread list from Awake to OnDestroy; CameraBrain picks one from it in
 * LateUpdate and copies its pose. TimelinePlayer works apart from them: Play sorts and rewinds the
 * cues, and Update runs those whose time has come.
 */
#include "platform/camera/camera.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace zv {

void VirtualCamera::UpdatePose() {
  // Position comes first, because the direction to the look-at target depends on it.
  if (SceneObject* f = follow.get()) gameObject().SetPosition(f->position() + f->rotation() * followOffset);
  if (SceneObject* t = lookAt.get()) gameObject().LookAt(t->position());
}

namespace {
std::vector<VirtualCamera*>& LiveVirtualCameras() {
  static thread_local std::vector<VirtualCamera*> live;
  return live;
}
}  // namespace

void VirtualCamera::Awake() { LiveVirtualCameras().push_back(this); }
void VirtualCamera::OnDestroy() { std::erase(LiveVirtualCameras(), this); }
const std::vector<VirtualCamera*>& VirtualCamera::All() { return LiveVirtualCameras(); }

VirtualCamera* CameraBrain::Choose() {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* v : VirtualCamera::All())
    if (v->isActiveAndEnabled() && !v->gameObject().destroyPending() && (!best || v->priority > best->priority))
      best = v;
  return best;
}

void CameraBrain::LateUpdate() {
  VirtualCamera* best = Choose();
  active_ = best;
  if (!best) return;
  // The virtual camera may not have had its LateUpdate yet this frame: pose it first, so the view
  // never trails its target by a frame.
  best->UpdatePose();
  gameObject().SetPositionAndRotation(best->gameObject().position(), best->gameObject().rotation());
}

void TimelinePlayer::Play() {
  std::stable_sort(cues.begin(), cues.end(), [](const Cue& a, const Cue& b) { return a.time < b.time; });
  playing_ = true;
  everPlayed_ = true;
  time_ = 0;
  next_ = 0;
  ++serial_;
}

void TimelinePlayer::Stop() {
  playing_ = false;
  ++serial_;
}

void TimelinePlayer::OnEnable() {
  if (playOnAwake && !everPlayed_) Play();
}

void TimelinePlayer::Update() {
  if (!playing_) return;
  time_ += Time::deltaTime();
  const long serial = serial_;
  // The small margin lets a cue at 1.0 run although the summed deltas stop just short. A long
  // frame may run several cues.
  while (next_ < cues.size() && cues[next_].time <= time_ + 1e-6f) {
    // Copied: a cue may edit the list.
    const std::function<void()> call = cues[next_++].call;
    if (call) call();
    if (serial_ != serial) return;
  }
  // The last cue's time is a lower bound for the end, so a duration left at 0 still lets the whole
  // list run.
  const float end = std::max(duration, cues.empty() ? 0.0f : cues.back().time);
  if (next_ >= cues.size() && time_ >= end) playing_ = false;
}

}  // namespace zv
