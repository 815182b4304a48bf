#include "platform/input/input.h"

#include <algorithm>

namespace zv {

namespace {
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

float Input::GetAxis(std::string_view name) {
  auto& a = State().axes;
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
  s.endAfterFrame.erase(fingerId);
  s.touches.push_back(Touch{fingerId, position, Vec2(0), TouchPhase::Began});
}

void Input::MoveTouch(int fingerId, Vec2 position) {
  Touch* t = Find(fingerId);
  if (!t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) return;
  if (t->phase != TouchPhase::Began) {
    t->deltaPosition += position - t->position;
    t->phase = TouchPhase::Moved;
  }
  t->position = position;
}

void Input::EndTouch(int fingerId) {
  Touch* t = Find(fingerId);
  if (!t) return;
  EndTouch(fingerId, t->position);
}

void Input::EndTouch(int fingerId, Vec2 position) {
  Touch* t = Find(fingerId);
  if (!t || t->phase == TouchPhase::Canceled) return;
  if (t->phase == TouchPhase::Began) {
    t->position = position;
    State().endAfterFrame.insert(fingerId);
    return;
  }
  MoveTouch(fingerId, position);
  t->phase = TouchPhase::Ended;
}

void Input::CancelTouch(int fingerId) {
  Touch* t = Find(fingerId);
  if (!t) return;
  State().endAfterFrame.erase(fingerId);
  t->phase = TouchPhase::Canceled;
}

void Input::EndFrame() {
  auto& s = State();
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
  s.keysLastFrame = s.keys;
}

}  // namespace zv
