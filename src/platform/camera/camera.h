// Camera rig: the rendering camera, virtual camera poses with a look-at target, and a timeline player
// that calls the game's operations at authored times.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/scene.h"

namespace zv {

// The camera that renders: its object's pose is the view. The painter uses the highest-priority enabled
// camera on an active object.
class Camera : public Component {
  ZV_COMPONENT(Camera)
 public:
  float fieldOfView = 60.0f;  // degrees, vertical
  float nearClip = 0.3f, farClip = 1000.0f;
  int priority = 0;
  bool audioListener = false;  // the camera whose position the mixer hears from
};

// A camera pose of the intro rig; the active camera with the highest priority drives the render camera
// of its rig (see CameraBrain).
class VirtualCamera : public Component {
  ZV_COMPONENT(VirtualCamera)
 public:
  int priority = 10;
  Ref<SceneObject> lookAt;  // the pose turns to face this target each frame when set
  Ref<SceneObject> follow;  // when set, the pose keeps `followOffset` from this target
  Vec3 followOffset{0, 2, -6};
  void LateUpdate() override;
};

// Puts its Camera on the pose of the live virtual camera with the highest priority.
class CameraBrain : public Component {
  ZV_COMPONENT(CameraBrain)
 public:
  void LateUpdate() override;
};

// Plays an authored list of timed calls on game time (paused with the time scale).
class TimelinePlayer : public Component {
  ZV_COMPONENT(TimelinePlayer)
 public:
  struct Cue {
    float time;
    std::string name;               // for logs and inspection
    std::function<void()> call;     // bound by the scene author
  };
  std::vector<Cue> cues;
  bool playOnAwake = true;
  float duration = 0;  // optional; the player stops at max(duration, last cue)

  void Play();
  bool isPlaying() const { return playing_; }
  float time() const { return time_; }
  void OnEnable() override;
  void Update() override;

 private:
  bool playing_ = false;
  float time_ = 0;
  std::size_t next_ = 0;
};

}  // namespace zv
