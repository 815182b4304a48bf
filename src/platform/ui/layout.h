// Where widgets sit on the screen, and the order they paint in.
//
// Rectangles: a widget's rectangle is its UiRect anchored in its parent's rectangle. The parent
// rectangle is that of the nearest ancestor carrying a Widget (the whole screen when none does), so an
// object without a Widget is a transparent group: its children lay out in the rectangle it sits in.
// An object's own rectangle is that of its first Widget; further widgets on the same object anchor in
// the same parent rectangle with their own UiRects.
//
// Units: anchors are fractions of the parent rectangle; offsets are reference pixels of a 1280 x 720
// canvas, multiplied by (the shorter side) / 720 in both directions. A 1920 x 1080 window thus shows the
// reference layout at 1.5x; a wider window keeps every widget's size and its distance from the edge it
// is anchored to, and the extra width goes between them. y grows downwards (0 = top). Rectangles with
// a negative extent collapse to zero width or height.
//
// Buttons keep a finger's size: a button that its anchors and offsets would make smaller than
// kMinButtonPixels screen pixels on a side (a small window, a phone held sideways) grows about its centre
// to that size, and what it holds lays out in the grown rectangle. Painting and pointer events alike see
// the grown button.
//
// Paint order: scene by scene (the active scene, then the persistent one, which holds the overlays that
// live across loads), roots in order, each object before its children and its widgets in component
// order; later items paint over earlier ones. Only widgets that are enabled on objects active in the
// hierarchy (and not being destroyed) take part.
#pragma once

#include <vector>

#include "platform/engine/engine.h"
#include "platform/ui/widgets.h"

namespace zv {

enum class WidgetKind { Text, Image, Slider, Button, Other };

struct PaintItem {
  SceneObject* object = nullptr;
  Widget* widget = nullptr;
  ScreenRect rect;
  WidgetKind kind = WidgetKind::Other;
};

struct UiLayout {
  static constexpr float kReferenceWidth = 1280.0f;
  static constexpr float kReferenceHeight = 720.0f;

  // Screen pixels per reference pixel.
  // The reference canvas is matched to the screen's shorter side (its height in landscape).
  static float Scale(Vec2 screenSize) {
    return (screenSize.x < screenSize.y ? screenSize.x : screenSize.y) / kReferenceHeight;
  }
  // About 7 mm on a phone: 48 px of a 360 px tall window.
  static constexpr float kMinButtonPixels = 48.0f;
  // `r` laid out inside `parent` at the given scale.
  static ScreenRect Anchor(const UiRect& r, const ScreenRect& parent, float scale);
  // Where widget `w` goes inside `parent`: Anchor, and a button grown to kMinButtonPixels.
  static ScreenRect Place(const Widget& w, const ScreenRect& parent, float scale);
  // The rectangle of an object (its first Widget's, or its parent's for a group).
  static ScreenRect RectOf(const SceneObject& o, Vec2 screenSize);
  // The rectangle of one widget.
  static ScreenRect RectOf(const Widget& w, Vec2 screenSize);
  // The rectangle children of `o` anchor in.
  static ScreenRect ParentRectOf(const SceneObject& o, Vec2 screenSize);

  // The root objects of the loaded scenes in paint order (active scene, then persistent; roots by
  // canvas sorting order, scene order among equals).
  static std::vector<SceneObject*> RootsInPaintOrder(Engine& engine);
  // Every widget that paints, in paint order (see above), with its rectangle.
  static std::vector<PaintItem> Collect(Engine& engine, Vec2 screenSize);

  static WidgetKind KindOf(const Widget& w);
  static Widget* FirstWidget(const SceneObject& o) { return o.GetComponent<Widget>(); }
};

}  // namespace zv
