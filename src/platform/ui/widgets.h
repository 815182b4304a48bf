// UI widget models. They hold what a screen shows (text, colours, fill amounts, interactable flags) and
// take pointer events; the desktop layer paints them at any window size from their anchored rectangles.
// Nothing here draws.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/scene.h"

namespace zv {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
  static Color White() { return {1, 1, 1, 1}; }
  static Color Red() { return {1, 0, 0, 1}; }
  // From 0xRRGGBB, each channel times `scale` (shades of one colour).
  static Color FromRgb(unsigned rgb, float alpha = 1.0f, float scale = 1.0f) {
    auto ch = [&](int shift) { return static_cast<float>((rgb >> shift) & 0xffu) / 255.0f * scale; };
    return {ch(16), ch(8), ch(0), alpha};
  }
};

// Anchored layout, as fractions of the parent rectangle (the nearest ancestor with a widget, else the
// screen): the widget's rectangle runs from anchorMin + offsetMin to anchorMax + offsetMax, offsets in
// reference pixels of a 1280 x 720 canvas, scaled with the window's height. y grows downwards (0 = top).
// UiLayout (layout.h) computes the rectangles; UiEventSystem (event_system.h) delivers pointer events.
struct UiRect {
  Vec2 anchorMin{0, 0}, anchorMax{1, 1};
  Vec2 offsetMin{0, 0}, offsetMax{0, 0};
  static UiRect Fill() { return {}; }
  // A box of size (w, h) reference pixels centred on the anchor point (ax, ay).
  static UiRect At(float ax, float ay, float w, float h) {
    return UiRect{{ax, ay}, {ax, ay}, {-w / 2, -h / 2}, {w / 2, h / 2}};
  }
};

struct ScreenRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

struct PointerEvent {
  int pointerId = 0;  // the mouse is 0; the desktop's fingers are 1..n
  Vec2 position{0, 0};  // screen pixels
};

// Something that takes pointer presses over its rectangle (buttons, touch fields, on-screen pedals).
class PointerTarget {
 public:
  virtual ~PointerTarget() = default;
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  virtual void OnPointerClick(const PointerEvent&) {}
};

// Base of every widget: its rectangle and draw order (later siblings and children paint over earlier
// ones and their parents).
class Widget : public Component {
 public:
  UiRect rect;
  // Whether the widget stops pointer events reaching widgets below it.
  bool raycastTarget = true;
};

// On a root object: where its whole tree of widgets paints among the other roots' (higher on top; roots
// without one are at 0, in scene order). A screen's own canvas sits above labels placed in the world.
class UiCanvas : public Component {
  ZV_COMPONENT(UiCanvas)
 public:
  int sortingOrder = 0;
};

// Marks an object as a panel: a page, an overlay or a dialog that shows and hides as one. Scripted play
// and tests list the visible panels by this marker; it draws nothing.
class UiPanel : public Component {
  ZV_COMPONENT(UiPanel)
};

class TextLabel : public Widget {
  ZV_COMPONENT(TextLabel)
 public:
  std::string text;
  Color color = Color::White();
  float fontSize = 28;  // reference pixels
  enum class Align { Left, Center, Right } align = Align::Center;
  TextLabel() { raycastTarget = false; }
};

class Image : public Widget {
  ZV_COMPONENT(Image)
 public:
  std::string sprite;  // name of a sprite the painter knows (a flat panel when empty)
  Color color = Color::White();
  float fillAmount = 1.0f;  // 0..1, horizontal fill from the left
};

class Slider : public Widget {
  ZV_COMPONENT(Slider)
 public:
  float minValue = 0, maxValue = 1;
  float value = 0;
  void SetValue(float v) { value = v < minValue ? minValue : (v > maxValue ? maxValue : v); }
};

class Button : public Widget, public PointerTarget {
  ZV_COMPONENT(Button)
 public:
  bool interactable = true;
  std::vector<std::function<void()>> onClick;
  void AddListener(std::function<void()> fn) { onClick.push_back(std::move(fn)); }
  // Presses the button as a click would: listeners run only while it is interactable and active. A
  // click that no pointer pressed first (a script's) shows as a press let go at once.
  bool Click();
  void OnPointerDown(const PointerEvent&) override;
  void OnPointerUp(const PointerEvent&) override;
  void OnPointerClick(const PointerEvent&) override { Click(); }

  // The pressed-in look, on the engine's unscaled clock: when a pointer last pressed the button and let
  // go of it (-1: never).
  double pressedAt = -1, releasedAt = -1;
  static constexpr float kReleaseSeconds = 0.15f;
  // How far the button is pressed in at unscaled time `now`, 0..1: 1 while held, easing back to 0 over
  // kReleaseSeconds once let go; 0 while not interactable.
  float PressDepth(double now) const;
};

// Boolean parameters of an animated object (panels that slide in and out).
class Animator : public Component {
  ZV_COMPONENT(Animator)
 public:
  std::map<std::string, bool> bools;
  void SetBool(const std::string& name, bool v) { bools[name] = v; }
  bool GetBool(const std::string& name) const {
    auto it = bools.find(name);
    return it != bools.end() && it->second;
  }
};

// A simple legacy animation clip player: plays for `length` seconds of game time.
class Animation : public Component {
  ZV_COMPONENT(Animation)
 public:
  float length = 1.0f;
  bool playAutomatically = true;
  bool isPlaying() const { return playing_; }
  void Play() {
    playing_ = true;
    elapsed_ = 0;
  }
  void Stop() { playing_ = false; }
  void OnEnable() override {
    if (playAutomatically) Play();
  }
  void Update() override;

 private:
  bool playing_ = false;
  float elapsed_ = 0;
};

}  // namespace zv
