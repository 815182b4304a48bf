/*
 * Keeps one input state per thread, so input written on one thread is not seen on another. Pointer
 * writers update two records: the touch list or mouse fields, which show the current frame, and
 * the event queue, which keeps the sequence. Keys feed an axis unless it has an explicit entry,
 * which is how a gamepad is mixed in. EndFrame ages the touches, empties the queue and copies the
 * keys, so it must follow the frame's readers.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cmath>

namespace zv {

namespace {
// The result points into the touches vector, so it is good only until a touch is added or erased.
Touch* Find(int fingerId) {
  for (auto& t : Input::State().touches)
    if (t.fingerId == fingerId) return &t;
  return nullptr;
}
bool Key(std::string_view name) { return Input::GetKey(name); }
}  // namespace

InputState& Input::State() {
  static thread_local InputState state;
  return state;
}

const Touch* Input::FindTouch(int fingerId) { return Find(fingerId); }

std::optional<Vec2> Input::PointerPosition(int id) {
  if (const Touch* t = Find(id); t && t->phase != TouchPhase::Ended && t->phase != TouchPhase::Canceled)
    return t->position;
  if (id == kMousePointer && State().mouseDown) return State().mousePosition;
  return std::nullopt;
}

float Input::Tilt() {
  const InputState& s = State();
  if (s.tiltSensor) return std::clamp(s.tilt, -1.0f, 1.0f);
  if (!s.mouseSeen || s.screenSize.x <= 0) return 0.0f;
  // Centre third neutral, then linear to full lock at the window's edges.
  const float x = (s.mousePosition.x / s.screenSize.x) * 2.0f - 1.0f;  // -1 .. 1
  constexpr float kDead = 1.0f / 3.0f;
  // Dividing by the remaining two thirds makes the tilt grow from 0 at the edge of the neutral
  // zone instead of jumping. In a window 1200 wide, a mouse at 1000 gives x = 0.667 and a tilt of
  // 0.5.
  const float a = std::max(0.0f, std::abs(x) - kDead) / (1.0f - kDead);
  return std::clamp(x < 0 ? -a : a, -1.0f, 1.0f);
}

namespace {
void Queue(PointerEventType type, int id, Vec2 position) {
  Input::State().events.push_back(InputEvent{type, id, position});
}
}  // namespace

void Input::MouseDown(Vec2 position) {
  auto& s = State();
  // The stale press is closed at the old position, before that is overwritten.
  if (s.mouseDown) Queue(PointerEventType::Release, kMousePointer, s.mousePosition);  // a missed release
  s.mousePosition = position;
  s.mouseSeen = true;
  s.mouseDown = true;
  Queue(PointerEventType::Press, kMousePointer, position);
}

void Input::MouseMove(Vec2 position) {
  auto& s = State();
  s.mousePosition = position;
  s.mouseSeen = true;
  if (s.mouseDown) Queue(PointerEventType::Move, kMousePointer, position);
}

void Input::MouseUp(Vec2 position) {
  auto& s = State();
  s.mousePosition = position;
  s.mouseSeen = true;
  if (!s.mouseDown) return;
  s.mouseDown = false;
  Queue(PointerEventType::Release, kMousePointer, position);
}

void Input::CancelMouse() {
  auto& s = State();
  if (!s.mouseDown) return;
  s.mouseDown = false;
  Queue(PointerEventType::Cancel, kMousePointer, s.mousePosition);
}

float Input::GetAxis(std::string_view name) {
  auto& a = State().axes;
  // An explicit entry of 0 still masks the keys until it is erased.
  if (auto it = a.find(name); it != a.end()) return it->second;
  auto pair = [](bool plus, bool minus) { return (plus ? 1.0f : 0.0f) - (minus ? 1.0f : 0.0f); };
  if (name == "Horizontal") return pair(Key("Right") || Key("D"), Key("Left") || Key("A"));
  if (name == "Vertical") return pair(Key("Up") || Key("W"), Key("Down") || Key("S"));
  return 0.0f;
}

void Input::SetAxis(std::string_view name, float value) {
  auto& a = State().axes;
  if (auto it = a.find(name); it != a.end())
    it->second = value;
  else
    a.emplace(std::string(name), value);
}

void Input::ClearAxis(std::string_view name) {
  auto& a = State().axes;
  if (auto it = a.find(name); it != a.end()) a.erase(it);
}

bool Input::GetKey(std::string_view name) {
  auto& k = State().keys;
  auto it = k.find(name);
  return it != k.end() && it->second;
}

bool Input::GetKeyDown(std::string_view name) {
  if (!GetKey(name)) return false;
  auto& prev = State().keysLastFrame;
  auto it = prev.find(name);
  return it == prev.end() || !it->second;
}

void Input::SetKey(std::string_view name, bool down) {
  auto& k = State().keys;
  if (auto it = k.find(name); it != k.end())
    it->second = down;
  else
    k.emplace(std::string(name), down);
}

void Input::BeginTouch(int fingerId, Vec2 position) {
  auto& s = State();
  std::erase_if(s.touches, [&](const Touch& t) { return t.fingerId == fingerId; });
  // A lift still pending for the old touch would make EndFrame end the new one.
  s.endAfterFrame.erase(fingerId);
  s.touches.push_back(Touch{fingerId, position, Vec2(0), TouchPhase::Began});
  Queue(PointerEventType::Press, fingerId, position);
}

void Input::MoveTouch(int fingerId, Vec2 position) {
  Touch* t = Find(fingerId);
  if (!t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) return;
  // Several moves in one frame add up: x going 100, 110, 125 leaves a delta of 25. A touch in its
  // Began frame changes position but keeps a zero delta.
  if (t->phase != TouchPhase::Began) {
    t->deltaPosition += position - t->position;
    t->phase = TouchPhase::Moved;
  }
  t->position = position;
  Queue(PointerEventType::Move, fingerId, position);
}

void Input::EndTouch(int fingerId) {
  Touch* t = Find(fingerId);
  if (!t) return;
  EndTouch(fingerId, t->position);
}

void Input::EndTouch(int fingerId, Vec2 position) {
  Touch* t = Find(fingerId);
  if (!t || t->phase == TouchPhase::Canceled) return;
  if (State().endAfterFrame.count(fingerId)) return;  // already lifted
  if (t->phase == TouchPhase::Began) {
    // The touch list shows the press for this frame and the lift in the next; the queue has both now.
    if (position != t->position) Queue(PointerEventType::Move, fingerId, position);
    t->position = position;
    State().endAfterFrame.insert(fingerId);
    Queue(PointerEventType::Release, fingerId, position);
    return;
  }
  // This must run before the phase becomes Ended, since MoveTouch ignores ended touches. It adds
  // or erases no touch, so t stays valid.
  if (position != t->position) MoveTouch(fingerId, position);
  t->phase = TouchPhase::Ended;
  Queue(PointerEventType::Release, fingerId, position);
}

void Input::CancelTouch(int fingerId) {
  Touch* t = Find(fingerId);
  if (!t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) return;
  // A finger lifted in its Began frame has already queued its Release, so no Cancel may follow.
  const bool lifted = State().endAfterFrame.erase(fingerId) > 0;
  t->phase = TouchPhase::Canceled;
  if (!lifted) Queue(PointerEventType::Cancel, fingerId, t->position);
}

void Input::ApplyGamepad(const GamepadState& pad) {
  auto& s = State();
  const GamepadState before = s.gamepad;
  s.gamepad = pad;
  // The last call's pad values must go before GetAxis is read below; otherwise a held stick would
  // be added again on each call until the axis hit its limit.
  if (s.gamepadAxes) {
    ClearAxis("Horizontal");
    ClearAxis("Vertical");
    s.gamepadAxes = false;
  }
  auto b = [](bool on) { return on ? 1.0f : 0.0f; };
  float stick = pad.connected ? pad.stickX : 0.0f;
  constexpr float kDead = 0.15f;
  // Rescaling avoids a jump at the edge of the dead zone: 0.575 gives (0.575 - 0.15) / 0.85 = 0.5,
  // and full deflection still gives 1.
  stick = std::abs(stick) < kDead ? 0.0f : (stick - std::copysign(kDead, stick)) / (1.0f - kDead);
  const float h = pad.connected ? stick + b(pad.dpadRight) - b(pad.dpadLeft) : 0.0f;
  const float v = pad.connected ? std::clamp(pad.rightTrigger, 0.0f, 1.0f) - std::clamp(pad.leftTrigger, 0.0f, 1.0f) +
                                      b(pad.dpadUp) - b(pad.dpadDown)
                                : 0.0f;
  if (h != 0.0f || v != 0.0f) {
    const float kh = GetAxis("Horizontal"), kv = GetAxis("Vertical");
    SetAxis("Horizontal", std::clamp(kh + h, -1.0f, 1.0f));
    SetAxis("Vertical", std::clamp(kv + v, -1.0f, 1.0f));
    s.gamepadAxes = true;
  }
  SetKey("GamepadBoost", pad.connected && pad.boost);
  SetKey("GamepadHandbrake", pad.connected && pad.handbrake);
  const bool start = pad.connected && pad.start;
  // A pad unplugged with Start held also counts as a change, so Escape is released.
  if (start != (before.connected && before.start)) SetKey("Escape", start);
}

void Input::EndFrame() {
  auto& s = State();
  // Dropping comes first, because touches turned to Ended below must survive this call for the
  // next frame to see. A finger pressed and lifted in frame 1 shows Began in frame 1 and Ended in
  // frame 2, then is gone.
  std::erase_if(s.touches,
                [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (auto& t : s.touches) {
    t.deltaPosition = Vec2(0);
    if (s.endAfterFrame.count(t.fingerId))
      t.phase = TouchPhase::Ended;
    else if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved)
      t.phase = TouchPhase::Stationary;
  }
  s.endAfterFrame.clear();
  s.events.clear();
  s.keysLastFrame = s.keys;
}

}  // namespace zv
