// The showroom: turning the car on show with a finger.
//
//   FixedTouchField        a screen area (give its object a transparent raycast Image over the area) that
//                          measures how far the finger or mouse holding it moved each frame
//   OrbitMovement          a camera that orbits a target, turned by the touch field's drag, with a little
//                          momentum that dies away after the finger lifts
//   Rotate_CharacterByTouch  spins its own object by horizontal drags of the first finger anywhere on
//                          the screen (over buttons too)
//   Player                 moves and turns its own object from the "Vertical" and "Horizontal" axes
//   StageLights            brings the garage stage's lights up on each car shown
//
// Nothing calls them; each acts every frame on its own. An orbit camera reads the touch field that was
// made active last, so the scene places one touch field with each orbit camera.
#pragma once

#include "platform/engine/scene.h"
#include <vector>

#include "platform/input/input.h"
#include "platform/render/mesh.h"
#include "platform/ui/widgets.h"

namespace zv {

class FixedTouchField : public Component, public PointerTarget {
  ZV_COMPONENT(FixedTouchField)
 public:
  Vec2 TouchDist{0, 0};   // screen pixels (y down) moved since the previous frame; (0, 0) unless held
  Vec2 PointerOld{0, 0};  // the pointer position seen last, screen pixels
  int PointerId = 0;      // the pointer holding the area: a touch's finger id, or 0 for the mouse
  bool Pressed = false;
  static inline FixedTouchField* instance = nullptr;  // the touch field made active last

  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;

  void OnEnable() override;
  // Each frame while held: TouchDist = where the holding finger (or, for the mouse, the mouse) is now,
  // less PointerOld; then PointerOld follows. A finger that is no longer on the screen moves nothing.
  void Update() override;
  // A field switched off (its page hidden) hears no pointer-up: it lets go and reports no movement,
  // so an orbit camera does not keep turning from the last drag.
  void OnDisable() override;
  void OnDestroy() override;
};

class OrbitMovement : public Component {
  ZV_COMPONENT(OrbitMovement)
 public:
  Ref<SceneObject> target;  // the point orbited; with none the camera does nothing
  float distance = 5;       // from the target, along the view direction
  float xSpeed = 120;       // heading momentum per pixel of horizontal drag (x 0.02)
  float ySpeed = 120;       // pitch momentum per pixel of vertical drag (x 0.02)
  float yMinLimit = -20;    // lowest pitch, degrees
  float yMaxLimit = 80;     // highest pitch, degrees
  float distanceMin = 0.5f;
  float distanceMax = 15;
  float smoothTime = 2;      // 1/s: how fast the turning momentum dies away
  float rotationYAxis = 0;   // current heading, degrees
  float rotationXAxis = 0;   // current pitch, degrees (positive looks down)
  float velocityX = 0;       // heading momentum, degrees per frame
  float velocityY = 0;       // pitch momentum, degrees per frame (positive while dragging up)
  static inline float HorizontalInput = 0;
  static inline OrbitMovement* instance = nullptr;  // the orbit camera made active last
  float xpos = 0;  // sideways offset of the camera in its own frame
  float ypos = 0;  // upward offset of the camera in its own frame

  float GetX() const { return velocityX; }
  // Brings an angle back by one turn if it lies beyond +-360 degrees, then clamps it into [min, max]
  // (min wins should the limits be crossed).
  static float ClampAngle(float angle, float min, float max);

  void OnEnable() override;
  // Starts from the camera's own heading and pitch.
  void Start() override;
  // After every component's Update (the touch field has measured this frame's drag): adds the drag to
  // the momentum, turns by the momentum, clamps the pitch, places the camera around the target and lets
  // the momentum decay by dt x smoothTime (the whole of it once that reaches 1).
  void LateUpdate() override;
  void OnDestroy() override;
};

class Rotate_CharacterByTouch : public Component {
  ZV_COMPONENT(Rotate_CharacterByTouch)
 public:
  Touch touch;                       // the last touch read
  Vec2 touch_position{0, 0};
  Quat rotationY = QuatIdentity();   // the last turn applied
  float rotation_Speed = 1;          // degrees per pixel

  // On a frame where the first finger moved: turns the object about the world's vertical axis by
  // -(its horizontal movement) x rotation_Speed degrees, whatever the object's tilt.
  void Update() override;
};

class Player : public Component {
  ZV_COMPONENT(Player)
 public:
  float moveSpeed = 20;      // world units per second at full "Vertical"
  float rotationSpeed = 30;  // degrees per second at full "Horizontal"

  // Moves along the object's own forward direction and turns it about its own up axis.
  void Update() override;
};

// The garage stage's lights come up on each car shown: when the car on show changes (another of `cars`
// is the active one), `meshes` drop to `dimTo` of their own colour and come back up to it over
// `seconds` of the engine's unscaled clock, eased. Nothing changes while the same car stays on show.
class StageLights : public Component {
  ZV_COMPONENT(StageLights)
 public:
  std::vector<Ref<MeshRenderer>> meshes;
  std::vector<Ref<SceneObject>> cars;
  float seconds = 0.6f;
  float dimTo = 0.3f;
  float elapsed = 0;  // since the car on show changed

  void Update() override;
  // How far up the lights are: dimTo just after a change, 1 once `seconds` have passed.
  float Level() const;
  // The index in `cars` of the car on show, -1 when none is.
  int Shown() const;

 private:
  void Apply(float level);
  std::vector<Color> base_;
  int shown_ = -2;  // not looked yet
  bool settled_ = true;
};

}  // namespace zv
