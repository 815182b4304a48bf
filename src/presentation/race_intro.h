// The race intro: the camera sequence around the player's car, the countdown cues and the hand-over to
// the driving camera, plus two small presentation components of the intro.
//
// The intro timeline (a TimelinePlayer authored in the race scene) calls CountDown3, CountDown2,
// CountDown1, CountDownGo and Go at its authored times. Nothing but Go starts the race.
//
// Lifetime: per race (gone with the scene).
#pragma once

#include <array>
#include <vector>

#include "platform/camera/camera.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene.h"
#include "platform/ui/widgets.h"

namespace zv {

class TimeLineScript : public Component {
  ZV_COMPONENT(TimeLineScript)
 public:
  Ref<VirtualCamera> cam1, cam2, cam3;  // the intro's camera poses
  Ref<SceneObject> obj;                 // hidden when the race starts
  Ref<SceneObject> cam;                 // the intro camera, hidden when the race starts

  // Schedules SetTarget 1.0 s (game time) after the start, once the spawner has placed the cars.
  void Start() override;
  // Aims cam1, cam2 and cam3 at the player's car.
  void SetTarget();
  void CountDown3();
  void CountDown2();
  void CountDown1();
  void CountDownGo();
  // Hands over to the driving camera, sets the race running and gives every car control.
  void Go();
};

// A timed three-step label: waits, shows text1, then text2, then text3 for 5.6 s. Runs once, from start.
// While the race controller has a panel open (pause, settings, win, loss) the words are not drawn, so
// "GO!" never shows through a panel; they come back where the sequence is once the panel closes.
class _3DText : public Component {
  ZV_COMPONENT(_3DText)
 public:
  float waitTime1 = 0, waitTime2 = 0, waitTime3 = 0;  // seconds of game time
  Ref<SceneObject> text1, text2, text3;

  static constexpr float kLastStepSeconds = 5.6f;

  void Start() override;
  void Update() override;

 private:
  Routine Sequence();
};

// Hides its own object once the object's Animation has stopped playing, looking every 0.1 s of game
// time. The checks are delayed calls rather than a routine, since the last one deactivates the very object
// that would run the routine; they stop when the object goes inactive.
class DisableScript : public Component {
  ZV_COMPONENT(DisableScript)
 public:
  Ref<Animation> anim;  // found on the object each time it becomes active

  static constexpr float kCheckEverySeconds = 0.1f;

  void OnEnable() override;
  void OnDisable() override;
  // One check: look again in 0.1 s while the animation plays, else hide the object.
  void Check();
};

// The start lights over the countdown: a row of lamps that light red one by one (Light(1), Light(2),
// Light(3), with the cues three, two and one) and all turn green at Go(); a lamp that lights lands from
// larger to its size. `fadeAfter` seconds of game time after Go the row fades out over `fadeSeconds` and
// switches itself off. Game time throughout, so a pause holds the lights with the rest of the intro.
class StartLights : public Component {
  ZV_COMPONENT(StartLights)
 public:
  std::vector<Ref<Image>> lamps;
  Ref<Image> backing;  // the box the lamps sit in, faded with them (optional)
  Color off{0.13f, 0.13f, 0.16f, 1.0f};
  Color red{1.0f, 0.16f, 0.10f, 1.0f};
  Color green{0.25f, 1.0f, 0.38f, 1.0f};
  float popSeconds = 0.2f, popScale = 1.45f;
  float fadeAfter = 1.0f, fadeSeconds = 0.5f;
  int lit = 0;      // lamps lit red
  bool go = false;  // all green

  void Light(int n);
  void Go();
  void Update() override;

 private:
  void Capture();
  void Apply();
  std::vector<UiRect> rects_;
  std::vector<float> since_;  // since each lamp last changed
  float backingAlpha_ = 1.0f;
  float sinceGo_ = 0;
};

// A wall as seen from above: a segment in world x,z.
struct WallSegment {
  Vec2 a, b;
};
// The segments of every active barrier (ChainCollider) in the loaded scenes, in world x,z.
std::vector<WallSegment> ActiveWallSegments(Engine& engine);
// `eye` moved towards `target` just far enough that, seen from above, no wall lies between them and
// the eye keeps `margin` metres in front of the first wall it would meet; `eye` itself when clear.
Vec3 ClearOfWalls(Vec3 target, Vec3 eye, const std::vector<WallSegment>& walls, float margin);

// Puts the intro's camera rig (its own object, with the virtual cameras as children) on the player's
// grid slot as soon as the player's car exists, so the authored shots frame the car on any track. A shot
// that would stand behind a barrier (a grid slot beside the wall) is pulled in towards the car until
// the barrier is no longer in the way.
class IntroRig : public Component {
  ZV_COMPONENT(IntroRig)
 public:
  bool placed = false;
  // The point the shots look at, above the car's origin, and the room they keep from a wall.
  static constexpr float kAimHeight = 0.8f, kWallMargin = 1.2f;
  void LateUpdate() override;
};

}  // namespace zv
