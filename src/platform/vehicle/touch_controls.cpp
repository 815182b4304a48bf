/*
 * Turns pointers on the on-screen driving controls into the shared TouchDriveControls state that
 * PlayerInputDriver reads. The pads and the wheel take pointer events and keep their own held,
 * latched or angle state. TouchControls::LateUpdate then shows the current scheme's group, walks
 * its objects through a cached flat list, enlarges controls too small for a thumb and rebuilds the
 * shared state from what it finds. The same pass decides when a scheme's hint goes away. Disabling
 * or destroying TouchControls puts the shared state back to its defaults.
 */
#include "platform/vehicle/touch_controls.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/ui/layout.h"
#include "platform/vehicle/player_input.h"
#include "platform/vehicle/vehicle.h"
#include "platform/vehicle/vehicle_settings.h"

namespace zv {

namespace {

constexpr float kPi = 3.14159265358979f;

// Held controls light up.
Color Lit(Color c) { return Color{std::min(1.0f, c.r + 0.3f), std::min(1.0f, c.g + 0.3f), std::min(1.0f, c.b + 0.3f), std::min(1.0f, c.a + 0.15f)}; }

}  // namespace

// --- WheelDrag ---

float WheelDrag::Bearing(Vec2 centre, Vec2 p) {
  // Screen y grows downwards, hence -d.y: straight up gives 0, right 90 and left -90, with a jump
  // between 180 and -180 straight below.
  const Vec2 d = p - centre;
  return std::atan2(d.x, -d.y) * 180.0f / kPi;
}

void WheelDrag::Begin(Vec2 centre, float radius, Vec2 p) {
  const float r = glm::length(p - centre);
  // Near the hub a small movement would swing the bearing widely, so a grab there steers by
  // sideways travel instead. The mode holds until the next Begin.
  sideways_ = r < kRimFraction * radius;
  startX_ = p.x;
  startAngle_ = angle;
  hasBearing_ = !sideways_ && r > kDeadFraction * radius;
  if (hasBearing_) lastBearing_ = Bearing(centre, p);
}

void WheelDrag::Drag(Vec2 centre, float radius, Vec2 p) {
  if (sideways_) {
    // Measured from the grab, not step by step: one radius of travel to the right adds maxAngle,
    // and travel beyond full lock must be undone before the wheel comes back.
    if (radius > 0) angle = std::clamp(startAngle_ + (p.x - startX_) / radius * maxAngle, -maxAngle, maxAngle);
    return;
  }
  if (glm::length(p - centre) <= kDeadFraction * radius) {
    hasBearing_ = false;  // too near the middle: hold, and take the bearing afresh once out again
    return;
  }
  const float b = Bearing(centre, p);
  if (hasBearing_) {
    float turn = b - lastBearing_;
    // Takes the short way across the jump below the centre: from 170 to -170 the difference is
    // -340, which becomes a turn of 20.
    if (turn > 180.0f) turn -= 360.0f;
    if (turn < -180.0f) turn += 360.0f;
    // Turns add to the already clamped angle, so turning back from full lock answers at once.
    angle = std::clamp(angle + turn, -maxAngle, maxAngle);
  }
  lastBearing_ = b;
  hasBearing_ = true;
}

// --- TouchPad ---

void TouchPad::OnPointerDown(const PointerEvent& e) { pointers_[e.pointerId] = Engine::Current().unscaledTime(); }

void TouchPad::OnPointerUp(const PointerEvent& e) {
  auto it = pointers_.find(e.pointerId);
  // A pointer whose press was forgotten by OnDisable must not toggle the latch.
  if (it == pointers_.end()) return;
  const double heldFor = Engine::Current().unscaledTime() - it->second;
  pointers_.erase(it);
  if (latchOnTap && heldFor <= tapSeconds) latched_ = !latched_;
}

void TouchPad::OnDisable() {
  pointers_.clear();
  latched_ = false;
}

// --- TouchSteeringWheel ---

Vec2 TouchSteeringWheel::Centre() const {
  const ScreenRect r = UiLayout::RectOf(gameObject(), Input::State().screenSize);
  return Vec2(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
}

float TouchSteeringWheel::Radius() const {
  const ScreenRect r = UiLayout::RectOf(gameObject(), Input::State().screenSize);
  return 0.5f * std::min(r.w, r.h);
}

void TouchSteeringWheel::OnPointerDown(const PointerEvent& e) {
  if (pointer_) return;  // one hand on the wheel at a time
  pointer_ = e.pointerId;
  drag_.maxAngle = maxAngle;
  drag_.Begin(Centre(), Radius(), e.position);
}

void TouchSteeringWheel::OnPointerUp(const PointerEvent& e) {
  if (pointer_ && *pointer_ == e.pointerId) {
    drag_.Drag(Centre(), Radius(), e.position);
    pointer_.reset();
  }
}

void TouchSteeringWheel::OnDisable() {
  pointer_.reset();
  // This also drops maxAngle, which OnPointerDown and Update copy in again before they use the
  // drag.
  drag_ = WheelDrag{};
}

void TouchSteeringWheel::Update() {
  drag_.maxAngle = maxAngle;
  if (pointer_) {
    if (const auto p = Input::PointerPosition(*pointer_)) drag_.Drag(Centre(), Radius(), *p);
    else pointer_.reset();  // the pointer went without a release reaching us
  }
  // Let go, the wheel runs back to the middle; the max and min stop it at 0 when the last step is
  // larger than the angle left.
  if (!pointer_) {
    const float step = returnSpeed * Time::unscaledDeltaTime();
    drag_.angle = drag_.angle > 0 ? std::max(0.0f, drag_.angle - step) : std::min(0.0f, drag_.angle + step);
  }
  if (SceneObject* knob = gameObject().FindChild(kKnob)) {
    if (auto* w = knob->GetComponent<Widget>()) {
      const float a = drag_.angle * kPi / 180.0f;
      const Vec2 size = w->rect.offsetMax - w->rect.offsetMin;
      // The knob rides a circle of 0.38 of the wheel's size: at angle 0 its anchor is (0.5, 0.12),
      // at 90 it is (0.88, 0.5). Both anchors coincide and the offsets are centred on them, so its
      // size stays the same.
      const Vec2 at(0.5f + 0.38f * std::sin(a), 0.5f - 0.38f * std::cos(a));
      w->rect = UiRect{at, at, -size * 0.5f, size * 0.5f};
    }
  }
}

// --- TouchControls ---

float TouchControls::MinimumReferenceSize(float mm, float dpi, Vec2 screenSize) {
  // Millimetres to pixels, then to layout units: 10 mm at 254 dpi is 100 px, or 50 units at scale
  // 2. A dpi of 0 counts as 1.
  const float px = mm / 25.4f * std::max(dpi, 1.0f);
  const float scale = UiLayout::Scale(screenSize);
  return scale > 0 ? px / scale : px;
}

UiRect TouchControls::AtLeast(const UiRect& r, float minSide) {
  UiRect out = r;
  for (int axis = 0; axis < 2; ++axis) {
    if (r.anchorMin[axis] != r.anchorMax[axis]) continue;  // stretches with its parent: leave it
    const float size = r.offsetMax[axis] - r.offsetMin[axis];
    if (size >= minSide) continue;
    // Grows evenly about the middle: offsets 10 to 40 with a minimum of 50 become 0 to 50.
    const float mid = 0.5f * (r.offsetMin[axis] + r.offsetMax[axis]);
    out.offsetMin[axis] = mid - 0.5f * minSide;
    out.offsetMax[axis] = mid + 0.5f * minSide;
  }
  return out;
}

TouchControls::Design* TouchControls::DesignOf(Widget& w) {
  // The rect and colour are recorded on first sight, before FitForThumbs changes them. Working
  // from the current values instead would brighten a held control further every frame.
  for (auto& d : designs_)
    if (d.widget.get() == &w) return &d;
  Design d;
  d.widget = &w;
  d.rect = w.rect;
  if (auto* img = dynamic_cast<Image*>(&w)) d.color = img->color;
  designs_.push_back(d);
  return &designs_.back();
}

SceneObject* TouchControls::Shown() const {
  switch (MobileControlScheme::Current()) {
    case MobileControlScheme::SteeringWheel: return wheelGroup.get();
    case MobileControlScheme::TouchButtons: return buttonsGroup.get();
    case MobileControlScheme::Tilt: return tiltGroup.get();
  }
  return nullptr;
}

const std::vector<TouchControls::Node>& TouchControls::NodesOf(SceneObject& group) {
  // The stored object pointers are followed only while the hierarchy version still matches.
  // Component counts are compared too, because the nodes also keep pointers to components.
  bool fresh = nodesOf_ == &group && nodesAt_ == SceneObject::HierarchyVersion();
  for (std::size_t i = 0; fresh && i < nodes_.size(); ++i) fresh = nodes_[i].object->components().size() == nodes_[i].components;
  if (fresh) return nodes_;
  nodes_.clear();
  std::vector<std::size_t> open;  // the nodes whose subtree is still being walked, by depth
  group.Walk([&](SceneObject& o) {
    // Parents come before their children, so an open node that isn't this object's parent has a
    // complete subtree. With R holding A and B, and A holding C, the order is R, A, C, B; reaching
    // B closes C and A with end 3, and R ends at 4.
    while (!open.empty() && nodes_[open.back()].object != o.parent()) {
      nodes_[open.back()].end = nodes_.size();
      open.pop_back();
    }
    Node n;
    n.object = &o;
    n.pad = o.GetComponent<TouchPad>();
    n.wheel = o.GetComponent<TouchSteeringWheel>();
    n.widget = o.GetComponent<Widget>();
    n.components = o.components().size();
    open.push_back(nodes_.size());
    nodes_.push_back(n);
    return true;
  });
  for (std::size_t i : open) nodes_[i].end = nodes_.size();
  nodesOf_ = &group;
  nodesAt_ = SceneObject::HierarchyVersion();
  return nodes_;
}

void TouchControls::FitForThumbs(SceneObject& group) {
  const InputState& in = Input::State();
  const float minSide = MinimumReferenceSize(minimumMillimetres, in.dpi, in.screenSize);
  const std::vector<Node>& nodes = NodesOf(group);
  for (std::size_t i = 0; i < nodes.size();) {
    const Node& n = nodes[i];
    if (!n.pad && !n.wheel) {
      ++i;
      continue;
    }
    if (Widget* w = n.widget) {
      Design* d = DesignOf(*w);
      w->rect = AtLeast(d->rect, minSide);
      if (auto* img = dynamic_cast<Image*>(w)) {
        bool held = false;
        if (n.pad) held = n.pad->held();
        if (n.wheel) held = n.wheel->held();
        img->color = held ? Lit(d->color) : d->color;
      }
    }
    i = n.end;  // a control's own children (its caption, the knob) keep their layout
  }
}

void TouchControls::LateUpdate() {
  SceneObject* shown = Shown();
  for (SceneObject* g : {wheelGroup.get(), buttonsGroup.get(), tiltGroup.get()})
    if (g && g->activeSelf() != (g == shown)) g->SetActive(g == shown);

  TouchDriveControls& t = TouchDriveControls::State();
  // Everything else starts afresh each frame, so a released control drops out by itself; full lock
  // is kept for frames in which no wheel reports one.
  const float keepMaxAngle = t.wheelMaxAngle;
  t = TouchDriveControls{};
  t.wheelMaxAngle = keepMaxAngle;
  if (!shown) {
    UpdateHint(false);
    return;
  }
  const std::vector<Node>& nodes = NodesOf(*shown);
  // The brake takes the gas off, latched or not.
  bool braking = false;
  for (const Node& n : nodes)
    if (n.pad && n.pad->role == TouchPad::Role::Brake && n.pad->held()) braking = true;
  // Must come before FitForThumbs and the reading below, so that the gas pad's colour and t.gas
  // both see the latch gone in this frame.
  if (braking)
    for (const Node& n : nodes)
      if (n.pad && n.pad->role == TouchPad::Role::Gas) n.pad->Unlatch();
  FitForThumbs(*shown);
  bool gasLocked = false;
  for (std::size_t i = 0; i < nodes.size();) {
    const Node& n = nodes[i];
    if (!n.object->activeInHierarchy()) {
      i = n.end;
      continue;
    }
    if (TouchPad* pad = n.pad; pad && pad->isActiveAndEnabled() && pad->held()) {
      switch (pad->role) {
        case TouchPad::Role::Left: t.left = true; break;
        case TouchPad::Role::Right: t.right = true; break;
        case TouchPad::Role::Gas: t.gas = true; break;
        case TouchPad::Role::Brake: t.brake = true; break;
      }
    }
    if (TouchSteeringWheel* wheel = n.wheel; wheel && wheel->isActiveAndEnabled()) {
      t.wheelAngle = wheel->angle();
      t.wheelMaxAngle = wheel->maxAngle;
    }
    if (n.pad && n.pad->role == TouchPad::Role::Gas && n.pad->latched()) gasLocked = true;
    ++i;
  }
  bool done = false;
  // The hint has done its work once the wheel passes a quarter of full lock (30 of 120 degrees) or
  // the gas is latched; with tilt only the time ends it.
  switch (MobileControlScheme::Current()) {
    case MobileControlScheme::SteeringWheel: done = std::fabs(t.wheelAngle) >= 0.25f * t.wheelMaxAngle; break;
    case MobileControlScheme::TouchButtons: done = gasLocked; break;
    case MobileControlScheme::Tilt: break;
  }
  UpdateHint(done);
}

void TouchControls::UpdateHint(bool done) {
  const int scheme = static_cast<int>(MobileControlScheme::Current());
  // Switching scheme while a hint is up counts that hint as shown, then starts the new scheme's
  // hint from zero unless it was shown before.
  if (scheme != hint_.scheme) {
    if (hint_.showing) VehicleSettings::MarkHintShown(hint_.scheme);
    hint_.scheme = scheme;
    hint_.showing = hint.get() && !VehicleSettings::HintShown(scheme);
    hint_.elapsed = 0;
    if (hint_.showing && hintText) hintText->text = kHints[scheme];
  }
  if (hint_.showing) {
    hint_.elapsed += Time::deltaTime();
    if (done || hint_.elapsed >= hintSeconds) {
      hint_.showing = false;
      VehicleSettings::MarkHintShown(scheme);
    }
  }
  if (SceneObject* h = hint.get(); h && h->activeSelf() != hint_.showing) h->SetActive(hint_.showing);
}

// Without this the last gas or steering value would stay in the shared state and go on driving the
// car.
void TouchControls::OnDisable() { TouchDriveControls::Reset(); }

void TouchControls::OnDestroy() { TouchDriveControls::Reset(); }

}  // namespace zv
