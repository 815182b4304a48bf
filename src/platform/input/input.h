// Input model: touches with phases, the mouse, keys and the named axes "Horizontal" and "Vertical".
// The desktop layer (or an autoplay script) writes the state before each frame; game code reads it
// through the static Input facade.
//
// Frame protocol: whoever drives the engine writes input before Engine::Frame and calls
// Input::EndFrame() right after it. EndFrame moves touches on (Began/Moved -> Stationary, Ended and
// Canceled ones are dropped), zeroes the touch deltas and remembers the keys for GetKeyDown. So a phase
// is seen by exactly one frame, the way a phone reports it.
//
// Named axes: a value set directly (SetAxis, or the axes map) wins; otherwise the axis comes from keys:
//   "Horizontal" = (Right or D) - (Left or A)      "Vertical" = (Up or W) - (Down or S)
// with key names exactly as written here. ClearAxis hands an axis back to the keys.
#pragma once

#include <map>
#include <set>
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
  std::map<std::string, float, std::less<>> axes;  // "Horizontal", "Vertical": -1..1 (overrides keys)
  std::map<std::string, bool, std::less<>> keys;   // named keys, e.g. "Escape", "Space", "Left", "W"
  float tilt = 0;                                   // device tilt, -1 (left) .. 1 (right)
  Vec2 screenSize{1280, 720};

  // Bookkeeping for EndFrame and GetKeyDown.
  std::map<std::string, bool, std::less<>> keysLastFrame;
  std::set<int> endAfterFrame;  // fingers lifted in the frame they went down
};

struct Input {
  static InputState& State();
  static int touchCount() { return static_cast<int>(State().touches.size()); }
  static const Touch& GetTouch(int i) { return State().touches.at(static_cast<std::size_t>(i)); }
  // The touch of this finger, or nullptr.
  static const Touch* FindTouch(int fingerId);
  static Vec2 mousePosition() { return State().mousePosition; }

  static float GetAxis(std::string_view name);
  static void SetAxis(std::string_view name, float value);
  static void ClearAxis(std::string_view name);

  static bool GetKey(std::string_view name);
  // True in the first frame the key is held (since the last EndFrame).
  static bool GetKeyDown(std::string_view name);
  static void SetKey(std::string_view name, bool down);

  // --- touch scripting (autoplay, tests, the desktop's mouse-as-finger mode) ---
  // A finger goes down (phase Began). A finger already down is lifted first: replaced by the new one.
  static void BeginTouch(int fingerId, Vec2 position);
  // A finger moves: position and delta follow; the phase turns Moved (a touch still in its Began frame
  // stays Began). Unknown fingers are ignored.
  static void MoveTouch(int fingerId, Vec2 position);
  // A finger is lifted (phase Ended). Lifted in its Began frame, it ends one frame later, so that the
  // press is seen first. Unknown fingers are ignored.
  static void EndTouch(int fingerId);
  static void EndTouch(int fingerId, Vec2 position);
  // The system took the touch away (phase Canceled: no click).
  static void CancelTouch(int fingerId);
  // Call after each Engine::Frame: see the frame protocol above.
  static void EndFrame();

  static void Reset() { State() = InputState{}; }
};

}  // namespace zv
