// Input model: touches with phases, the mouse, keys, the named axes "Horizontal" and "Vertical", and
// the queue of pointer events. The desktop layer (or an autoplay script, or a test) writes the state
// before each frame; game code reads it through the static Input facade.
//
// Pointer events: every press, move, release and cancel of the mouse or a finger goes into
// InputState::events in the order it happened, with its pointer id and position. The UI's event system
// consumes the queue, so a press and release that both arrive between two frames still make one tap,
// and two fingers are two pointers. The mouse is pointer 0 (kMousePointer); the desktop numbers real
// fingers from 1, so the two never meet (scripts and tests may use finger 0 when no mouse is involved).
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
#include <optional>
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

enum class PointerEventType { Press, Move, Release, Cancel };

// One pointer event as it arrived.
struct InputEvent {
  PointerEventType type = PointerEventType::Press;
  int pointerId = 0;
  Vec2 position{0, 0};  // screen pixels, y down
};

// A game controller's state as the desktop reads it each frame (stick and triggers -1..1 / 0..1).
struct GamepadState {
  bool connected = false;
  float stickX = 0;                      // left stick, + right
  float leftTrigger = 0, rightTrigger = 0;  // brake, throttle
  bool dpadLeft = false, dpadRight = false, dpadUp = false, dpadDown = false;
  bool boost = false;      // a face button
  bool handbrake = false;  // another face button
  bool start = false;      // pauses
};

struct InputState {
  std::vector<Touch> touches;
  std::vector<InputEvent> events;  // pointer events since the last frame, oldest first
  Vec2 mousePosition{0, 0};
  bool mouseDown = false;
  bool mouseSeen = false;  // the mouse has reported a place (MouseMove/MouseDown/MouseUp)
  std::map<std::string, float, std::less<>> axes;  // "Horizontal", "Vertical": -1..1 (overrides keys)
  std::map<std::string, bool, std::less<>> keys;   // named keys, e.g. "Escape", "Space", "Left", "W"
  float tilt = 0;            // device tilt from a motion sensor, -1 (left) .. 1 (right)
  bool tiltSensor = false;   // a motion sensor writes `tilt`; without one Input::Tilt() follows the mouse
  Vec2 screenSize{1280, 720};
  bool hasFocus = true;  // false while the window (or the page) is in the background
  float dpi = 160;           // the display's pixels per inch (on-screen controls size themselves by it)

  // Bookkeeping for EndFrame, GetKeyDown and ApplyGamepad.
  GamepadState gamepad;
  bool gamepadAxes = false;  // ApplyGamepad set the axes (and clears them once the pad is idle)
  std::map<std::string, bool, std::less<>> keysLastFrame;
  std::set<int> endAfterFrame;  // fingers lifted in the frame they went down
};

struct Input {
  static constexpr int kMousePointer = 0;

  static InputState& State();
  static int touchCount() { return static_cast<int>(State().touches.size()); }
  static const Touch& GetTouch(int i) { return State().touches.at(static_cast<std::size_t>(i)); }
  // The touch of this finger, or nullptr.
  static const Touch* FindTouch(int fingerId);
  static Vec2 mousePosition() { return State().mousePosition; }
  // Where pointer `id` is while it is down: its finger's touch, else the held mouse for id 0.
  static std::optional<Vec2> PointerPosition(int id);
  // The steering tilt, -1..1: the sensor's when there is one, else the mouse's horizontal place
  // (the middle third of the window's width is neutral, the edges full lock; 0 before the mouse has
  // reported a place).
  static float Tilt();
  // Screen pixels for a length in millimetres at the display's DPI.
  static float Millimetres(float mm) { return mm / 25.4f * State().dpi; }

  static float GetAxis(std::string_view name);
  static void SetAxis(std::string_view name, float value);
  static void ClearAxis(std::string_view name);

  static bool GetKey(std::string_view name);
  // True in the first frame the key is held (since the last EndFrame).
  static bool GetKeyDown(std::string_view name);
  static void SetKey(std::string_view name, bool down);

  // --- the mouse (pointer 0): each call also queues its pointer event ---
  static void MouseDown(Vec2 position);
  // Moves the mouse; queues a Move only while the button is held.
  static void MouseMove(Vec2 position);
  static void MouseUp(Vec2 position);
  // The button is taken away (focus lost): released without a click.
  static void CancelMouse();

  // --- touches (the desktop's fingers, autoplay, tests): each call also queues its pointer event ---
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
  // Call after each Engine::Frame: see the frame protocol above. Pointer events left in the queue (no
  // event system ran this frame) are dropped.
  static void EndFrame();

  // Folds a game controller into the axes and keys, once a frame before Engine::Frame:
  //   "Horizontal" = keys + stick (dead zone 0.15) + d-pad,  "Vertical" = keys + right trigger - left
  //   trigger + d-pad, each limited to -1..1 (the keys keep working; an idle pad hands the axes back);
  //   key "GamepadBoost" and "GamepadHandbrake" follow their buttons; Start presses key "Escape" (its
  //   press and release only, so the keyboard's Escape is not overridden).
  static void ApplyGamepad(const GamepadState& pad);

  static void Reset() { State() = InputState{}; }
};

}  // namespace zv
