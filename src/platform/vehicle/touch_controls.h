// The on-screen driving controls: a steering wheel, hold pads (left, right, gas, brake) and the tilt
// scheme's pedals, as pointer targets on UI widgets. They turn the fingers (or the mouse, pointer 0) on
// them into the TouchDriveControls that the player's input driver reads each physics step, so the
// keyboard, the gamepad and the touch controls all end in the same CarControls.
//
//   Canvas/.../Touch Controls         TouchControls: shows the group of the chosen MobileControlScheme
//     Steering Wheel                  (scheme 0) Wheel (TouchSteeringWheel, Knob), Gas, Brake
//     Touch Buttons                   (scheme 1) Left, Right, Gas, Brake (TouchPads)
//     Tilt                            (scheme 2) Gas (a strip across the bottom), Brake
//
// Every control keeps at least `minimumMillimetres` on screen at the display's DPI (InputState::dpi),
// growing around its centre when the window would make it smaller. Each control follows its own
// pointers, so one finger can steer while another holds the gas. A quick tap on the gas locks it on
// (the brake or another tap takes it off), so the mouse alone can drive: tap the gas, then steer.
#pragma once

#include <cstdint>
#include <optional>
#include <map>
#include <vector>

#include "platform/engine/scene.h"
#include "platform/ui/widgets.h"

namespace zv {

// The wheel's angle from a pointer that holds it, on a wheel of `radius` screen pixels about `centre`
// (screen y down; to the right is positive), limited to +-maxAngle. Where the pointer takes hold decides
// how it turns the wheel, for the rest of that hold:
//   - on the rim (at least rimFraction of the radius out): round the centre, as a real wheel turns; the
//     angle follows the pointer's turn about the centre, unwrapped across the half turn. Near the
//     centre (within deadFraction of the radius) the bearing is too unsteady to read, so the angle holds
//     there and takes the bearing afresh once out again;
//   - anywhere inside the rim (the hub, the spokes): sideways; the angle follows the pointer's sideways
//     travel from where it took hold, full lock for a radius of travel (the pointer may leave the wheel).
struct WheelDrag {
  static constexpr float kRimFraction = 0.55f;
  static constexpr float kDeadFraction = 0.24f;
  float maxAngle = 120;  // degrees either way
  float angle = 0;
  // A pointer takes hold at `p`; the wheel keeps its current angle.
  void Begin(Vec2 centre, float radius, Vec2 p);
  // The pointer is now at `p`.
  void Drag(Vec2 centre, float radius, Vec2 p);
  bool sideways() const { return sideways_; }
  // Degrees of the point `p` around `centre`: 0 straight up, 90 to the right.
  static float Bearing(Vec2 centre, Vec2 p);

 private:
  bool sideways_ = false;
  float startX_ = 0, startAngle_ = 0;  // sideways: where the hold began
  bool hasBearing_ = false;
  float lastBearing_ = 0;
};

// A hold control: held while any pointer that pressed it is still down. Released by that pointer's
// release or cancel wherever it happens (a finger that slides off keeps holding).
// With latchOnTap (the gas pedal), a quick tap (released within tapSeconds of real time, or in the
// same frame) locks it on until the next quick tap or Unlatch(): one pointer alone, the mouse, can
// then keep the gas down while it steers.
class TouchPad : public Component, public PointerTarget {
  ZV_COMPONENT(TouchPad)
 public:
  enum class Role { Left, Right, Gas, Brake };
  Role role = Role::Gas;
  bool latchOnTap = false;
  float tapSeconds = 0.25f;
  bool held() const { return !pointers_.empty() || latched_; }
  bool latched() const { return latched_; }
  void Unlatch() { latched_ = false; }
  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnDisable() override;

 private:
  std::map<int, double> pointers_;  // pointer id -> real time it pressed
  bool latched_ = false;
};

// The on-screen steering wheel on a round widget, turned by a pointer dragged anywhere on it (WheelDrag:
// round the centre from the rim, sideways from inside it). One pointer turns it at a time; let go, it
// springs back to the middle at returnSpeed degrees a second (real time, so it also settles while paused).
// A child kKnob ("Knob") widget, when present, is moved round the rim to show the angle.
class TouchSteeringWheel : public Component, public PointerTarget {
  ZV_COMPONENT(TouchSteeringWheel)
 public:
  static constexpr const char* kKnob = "Knob";
  float maxAngle = 120;
  float returnSpeed = 600;
  float angle() const { return drag_.angle; }
  bool held() const { return pointer_.has_value(); }
  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void Update() override;
  void OnDisable() override;

 private:
  Vec2 Centre() const;
  float Radius() const;
  std::optional<int> pointer_;
  WheelDrag drag_;
};

// The touch controls' root: shows only the chosen scheme's group (switching as soon as the scheme
// changes), keeps the controls thumb-sized, tints held controls, and writes TouchDriveControls every
// frame from the shown group's controls. When it goes inactive or away, every touch control lets go.
//
// The first race with each scheme shows `hint` (an object holding the label `hintText`) with kHints of
// that scheme, once per scheme: for hintSeconds of game time (a pause holds it), or until the player
// does what it says (turns the wheel a quarter of its lock, locks the gas on). It counts as shown once it
// has gone, or when the scheme changes while it shows; VehicleSettings remembers it for later runs.
class TouchControls : public Component {
  ZV_COMPONENT(TouchControls)
 public:
  static constexpr const char* kHints[3] = {"Drag the wheel to steer", "Tap GAS to hold it", "Tilt to steer"};
  Ref<SceneObject> wheelGroup, buttonsGroup, tiltGroup;  // by scheme: 0, 1, 2
  Ref<SceneObject> hint;
  Ref<TextLabel> hintText;
  float hintSeconds = 10;
  float minimumMillimetres = 9;
  // After every control's Update (the wheel reads its pointer there).
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

  // The smallest side, in reference pixels, that keeps `mm` millimetres on a screen of `screenSize`
  // pixels at `dpi`.
  static float MinimumReferenceSize(float mm, float dpi, Vec2 screenSize);
  // `r` grown about its centre so that every point-anchored side is at least `minSide` reference pixels.
  static UiRect AtLeast(const UiRect& r, float minSide);

 private:
  SceneObject* Shown() const;
  void FitForThumbs(SceneObject& group);
  // Shows, times and retires the hint; `done` when the player did what the hint says this frame.
  void UpdateHint(bool done);
  struct HintState {
    int scheme = -1;  // the scheme the hint was last decided for
    bool showing = false;
    float elapsed = 0;
    HintState() = default;
    HintState(const HintState&) {}
    HintState& operator=(const HintState&) { return *this; }
  };
  HintState hint_;
  struct Design {
    Ref<Widget> widget;
    UiRect rect;
    Color color;
  };
  std::vector<Design> designs_;  // every control's authored rectangle and colour, taken on first sight
  Design* DesignOf(Widget& w);

  // The shown group's objects in pre-order, with the controls each carries, so that a frame does not
  // look the controls up again: worked out afresh when the group, any hierarchy or an object's
  // component list changes.
  struct Node {
    SceneObject* object = nullptr;
    TouchPad* pad = nullptr;
    TouchSteeringWheel* wheel = nullptr;
    Widget* widget = nullptr;
    std::size_t components = 0;  // the object's component count when this was taken
    std::size_t end = 0;         // the index just past this object's subtree
  };
  std::vector<Node> nodes_;
  SceneObject* nodesOf_ = nullptr;
  std::uint64_t nodesAt_ = 0;  // SceneObject::HierarchyVersion() when nodes_ was taken
  const std::vector<Node>& NodesOf(SceneObject& group);
};

}  // namespace zv
