// Pointer events for widgets: turns the input model's queue of pointer events (the mouse and the
// fingers) into presses, releases and clicks on the PointerTargets of the loaded scenes.
//
// Each Step (the app installs it as Engine::inputStep, after the fixed steps and before Update) takes
// every queued event, in the order they came, so a press and release within one frame is a click:
//   - a pointer goes down (a Press event): the event system finds
//     the topmost raycast-target widget under it (UiLayout paint order, last painted first), then the
//     receiver: the first enabled PointerTarget component on that widget's object, else on its nearest
//     ancestor that has one. The receiver gets OnPointerDown. A raycast-target widget with no receiver
//     swallows the press (a panel in front of buttons stops them being pressed through it).
//   - the pointer comes up (a Release event): the receiver of the press gets OnPointerUp, then
//     OnPointerClick if the pointer is over that same receiver again. A Cancel event, or a pointer that
//     is no longer down (a finger gone from the touch list), gets OnPointerUp only.
//   - inactive objects, objects being destroyed and disabled components receive nothing.
// Touch fingerIds are the pointer ids; the mouse is pointer 0 (Input::kMousePointer). A Button that is not interactable still
// receives (so it swallows the press) but its click runs no listener.
//
// Handlers may change the scene, deactivate or destroy objects, or load a scene: every event is
// hit-tested afresh and targets are held by reference, so a vanished target simply gets nothing more.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/engine.h"
#include "platform/ui/layout.h"
#include "platform/ui/widgets.h"

namespace zv {

class UiEventSystem {
 public:
  explicit UiEventSystem(Engine& engine);
  ~UiEventSystem();
  UiEventSystem(const UiEventSystem&) = delete;
  UiEventSystem& operator=(const UiEventSystem&) = delete;

  // Becomes the engine's input step. Safe if this event system dies first (the step then does nothing).
  void Install();
  // One frame's worth of pointer events from Input::State().
  void Step();

  // The topmost raycast-target widget under a screen point, if any.
  std::optional<PaintItem> WidgetAt(Vec2 screenPos) const;
  // The component that a press at this point would reach (nullptr: nothing there, or swallowed).
  Component* ReceiverAt(Vec2 screenPos) const;
  // What pointer `id` pressed and still holds (nullptr if not down, pressed nothing, or gone).
  Component* PressedBy(int pointerId) const;
  bool IsDown(int pointerId) const { return presses_.count(pointerId) > 0; }

  // Presses the Button at an object path ("Canvas/Panel/Button") as a script would: the object must be
  // found by Engine::FindPath, active in the hierarchy and carry an enabled, interactable Button. No
  // hit-test: what covers the button on screen does not matter.
  struct ClickResult {
    bool clicked = false;
    std::string reason;  // "clicked", or "not found", "inactive", "no button", "button disabled",
                         // "not interactable" followed by ": " and the path
    explicit operator bool() const { return clicked; }
  };
  static ClickResult ClickPath(Engine& engine, std::string_view path);

 private:
  void Press(int id, Vec2 pos);
  void Release(int id, Vec2 pos, bool mayClick);

  Engine& engine_;
  std::map<int, Ref<Component>> presses_;  // pointer id -> receiver (empty Ref: pressed nothing)
  std::shared_ptr<UiEventSystem*> self_;
};

}  // namespace zv
