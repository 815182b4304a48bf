#include "presentation/showroom.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace zv {

// --- FixedTouchField ---

void FixedTouchField::OnPointerDown(const PointerEvent& e) {
  Pressed = true;
  PointerId = e.pointerId;
  PointerOld = e.position;
}

void FixedTouchField::OnPointerUp(const PointerEvent&) { Pressed = false; }

void FixedTouchField::OnEnable() { instance = this; }

void FixedTouchField::Update() {
  if (!Pressed) {
    TouchDist = Vec2(0, 0);
    return;
  }
  // By pointer id, not by place in the touch list: lifting another finger first reorders the list.
  // Pointer 0 is the mouse when no finger 0 is down.
  const std::optional<Vec2> now = Input::PointerPosition(PointerId);
  if (!now) {
    TouchDist = Vec2(0, 0);
    return;
  }
  TouchDist = *now - PointerOld;
  PointerOld = *now;
}

void FixedTouchField::OnDisable() {
  Pressed = false;
  TouchDist = Vec2(0, 0);
}

void FixedTouchField::OnDestroy() {
  if (instance == this) instance = nullptr;
}

// --- OrbitMovement ---

float OrbitMovement::ClampAngle(float angle, float min, float max) {
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  if (angle < min) return min;
  if (angle > max) return max;
  return angle;
}

void OrbitMovement::OnEnable() { instance = this; }

void OrbitMovement::Start() {
  const Quat r = gameObject().rotation();
  rotationYAxis = HeadingDeg(r);
  // Pitch in (-180, 180]: a camera authored looking slightly up starts at, say, -10, not at 350 (which
  // the clamp would throw up to the highest pitch).
  rotationXAxis = PitchDeg(r);
  // The showroom camera carries no physics body here, so there is no body rotation to freeze.
}

void OrbitMovement::LateUpdate() {
  SceneObject* t = target.get();
  if (!t) return;
  // Without a touch field there is simply no drag: the camera still settles around the target.
  const Vec2 drag = FixedTouchField::instance ? FixedTouchField::instance->TouchDist : Vec2(0, 0);
  // Per frame, not per second: the drag is already "this frame's" movement. Screen y grows downwards,
  // so a drag up (negative y) is the positive pitch momentum that lowers the camera.
  velocityX += xSpeed * drag.x * 0.02f;
  velocityY += ySpeed * -drag.y * 0.02f;

  rotationYAxis += velocityX;
  rotationXAxis -= velocityY;
  rotationXAxis = ClampAngle(rotationXAxis, yMinLimit, yMaxLimit);

  const Quat rotation = EulerDeg(rotationXAxis, rotationYAxis, 0.0f);
  const Vec3 position = t->position() + rotation * Vec3(xpos, ypos, -distance);
  gameObject().SetRotation(rotation);
  gameObject().SetPosition(position);

  const float fraction = Clamp01(Time::deltaTime() * smoothTime);
  velocityX -= velocityX * fraction;
  velocityY -= velocityY * fraction;
}

void OrbitMovement::OnDestroy() {
  if (instance == this) instance = nullptr;
}

// --- Rotate_CharacterByTouch ---

void Rotate_CharacterByTouch::Update() {
  if (Input::touchCount() == 0) return;
  touch = Input::GetTouch(0);
  if (touch.phase != TouchPhase::Moved) return;
  rotationY = EulerDeg(0.0f, -touch.deltaPosition.x * rotation_Speed, 0.0f);
  gameObject().SetRotation(rotationY * gameObject().rotation());
}

// --- Player ---

void Player::Update() {
  const float dt = Time::deltaTime();
  SceneObject& o = gameObject();
  o.SetPosition(o.position() + o.forward() * (moveSpeed * Input::GetAxis("Vertical") * dt));
  o.SetRotation(o.rotation() * EulerDeg(0.0f, rotationSpeed * Input::GetAxis("Horizontal") * dt, 0.0f));
}

// --- StageLights ---

int StageLights::Shown() const {
  for (std::size_t i = 0; i < cars.size(); ++i)
    if (const SceneObject* c = cars[i].get(); c && c->activeInHierarchy()) return static_cast<int>(i);
  return -1;
}

float StageLights::Level() const {
  const float t = seconds > 0 ? Clamp01(elapsed / seconds) : 1.0f;
  const float u = 1.0f - t;
  return dimTo + (1.0f - dimTo) * (1.0f - u * u * u);
}

void StageLights::Update() {
  if (base_.size() != meshes.size()) {
    base_.clear();
    for (const Ref<MeshRenderer>& m : meshes) base_.push_back(m ? m->color : Color{});
  }
  const int now = Shown();
  if (now != shown_) {
    // The first car of the page comes up too; a page with none shown keeps the lights as they are.
    if (now >= 0) {
      elapsed = 0;
      settled_ = false;
    }
    shown_ = now;
  }
  if (settled_) return;
  elapsed += std::min(Time::unscaledDeltaTime(), 1.0f / 30.0f);
  const float level = Level();
  Apply(level);
  if (level >= 1.0f) settled_ = true;
}

void StageLights::Apply(float level) {
  for (std::size_t i = 0; i < meshes.size() && i < base_.size(); ++i)
    if (MeshRenderer* m = meshes[i].get()) {
      const Color& b = base_[i];
      m->color = Color{b.r * level, b.g * level, b.b * level, b.a};
    }
}

}  // namespace zv
