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
  Ref<SceneObject> follow;  // when set, the pose keeps `followOffset` (in the target's frame) from it
  Vec3 followOffset{0, 2, -6};
  // Moves the pose to follow and face its targets now (LateUpdate does it every frame).
  void UpdatePose();
  void LateUpdate() override { UpdatePose(); }
  void Awake() override;
  void OnDestroy() override;
  // Every live virtual camera, in the order they came alive.
  static const std::vector<VirtualCamera*>& All();
};

// Puts its object (the one with the render Camera) on the pose of the virtual camera with the highest
// priority among those enabled on active objects; a tie goes to the one created first. The cut is
// immediate. With no virtual camera live, the object keeps its pose.
class CameraBrain : public Component {
  ZV_COMPONENT(CameraBrain)
 public:
  // The virtual camera that drives the view (as of the last LateUpdate).
  VirtualCamera* ActiveVirtualCamera() const { return active_.get(); }
  // Chooses the virtual camera now.
  static VirtualCamera* Choose();
  void LateUpdate() override;

 private:
  Ref<VirtualCamera> active_;
};

// Plays an authored list of timed calls on game time: it advances by Time::deltaTime in Update, so it
// stands still while the time scale is 0 or its object is inactive. Each cue runs once per play, in
// time order (cues at the same time in their authored order), in the first Update whose timeline time
// has reached it. Set the cues before Play.
class TimelinePlayer : public Component {
  ZV_COMPONENT(TimelinePlayer)
 public:
  struct Cue {
    float time;
    std::string name;               // for logs and inspection
    std::function<void()> call;     // bound by the scene author
  };
  std::vector<Cue> cues;
  bool playOnAwake = true;  // plays when first enabled
  float duration = 0;  // optional; the player stops at max(duration, last cue)

  // Starts from the beginning (again, if it was playing or has finished).
  void Play();
  void Stop();
  bool isPlaying() const { return playing_; }
  float time() const { return time_; }
  // How many cues of this play have run.
  std::size_t cuesRun() const { return next_; }
  void OnEnable() override;
  void Update() override;

 private:
  bool playing_ = false;
  bool everPlayed_ = false;
  float time_ = 0;
  std::size_t next_ = 0;
  long serial_ = 0;  // bumped by Play and Stop: a cue that restarts or stops the player ends this Update
};

}  // namespace zv
