// Input model: touches with phases, the mouse, keys and the named axes "Horizontal" and "Vertical".
// The desktop layer (or an autoplay script) writes the state before each frame; game code reads it
// through the static Input facade.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace zv {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position{0, 0};       // screen pixels, y down
  Vec2 deltaPosition{0, 0};  // since the previous frame
  TouchPhase phase = TouchPhase::Began;
};

struct InputState {
  std::vector<Touch> touches;
  Vec2 mousePosition{0, 0};
  bool mouseDown = false;
  std::map<std::string, float, std::less<>> axes;  // "Horizontal", "Vertical": -1..1
  std::map<std::string, bool, std::less<>> keys;   // named keys, e.g. "Escape", "Space"
  float tilt = 0;                                   // device tilt, -1 (left) .. 1 (right)
  Vec2 screenSize{1280, 720};
};

struct Input {
  static InputState& State();
  static int touchCount() { return static_cast<int>(State().touches.size()); }
  static const Touch& GetTouch(int i) { return State().touches.at(static_cast<std::size_t>(i)); }
  static Vec2 mousePosition() { return State().mousePosition; }
  static float GetAxis(std::string_view name);
  static bool GetKey(std::string_view name);
  static void Reset() { State() = InputState{}; }
};

}  // namespace zv
