// Paints the widgets of the loaded scenes over the 3D view, in UiLayout's paint order.
//
// Looks, by widget:
//   Image      a filled rectangle in its colour; `fillAmount` keeps the left part of it. Its sprite
//              name picks a look: "" (flat), "panel" (rounded, with a rim and a soft shadow),
//              "button" (rounded, shaded top to bottom), "round"/"circle" (an ellipse filling the
//              rectangle), "minimap" (the track seen from above around the MiniMap's target, with a
//              disc per car in its body colour, the player's larger, yellow and nosed the way it points,
//              and a ring on the next gate, held at the map's rim while the gate is off it); any
//              other name paints flat. An Image on a Button that is not interactable greys out.
//   TextLabel  its text in its colour, `fontSize` reference pixels scaled with the window height,
//              aligned left/centre/right and centred vertically, wrapped at word gaps to the rectangle's
//              width. Light text gets a soft dark shadow so that it reads over the road and the sky.
//              Bold type from 20 reference pixels up, regular below.
//   Button     an Image on the same object is its look; without one the button paints a default look
//              (a shaded rounded rectangle, or a disc when it is square). It brightens under the mouse,
//              greys out, with its labels, when not interactable, and presses in while held: it sinks
//              with what it holds, darkens, and its shadow tightens; let go, it springs back over
//              Button::kReleaseSeconds of the engine's unscaled clock (a scripted click shows too).
//   Slider     a track, its filled part up to the value, and a knob.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/gl.h"
#include "desktop/model/font_atlas.h"
#include "desktop/model/map_projection.h"
#include "platform/engine/engine.h"
#include "platform/ui/event_system.h"
#include "platform/ui/layout.h"

namespace zv::desktop {

class UiPainter {
 public:
  // Draws the ground from above as `view` places it (its rectangle: window pixels, y down), over
  // `background` where no ground is (alpha 0: the window shows through there).
  using MapPainter = std::function<void(const MapProjection& view, Color background)>;

  UiPainter() = default;
  ~UiPainter();
  UiPainter(const UiPainter&) = delete;
  UiPainter& operator=(const UiPainter&) = delete;

  // Uploads the font atlas (faces: 0 bold, 1 regular) and builds the shader.
  bool Init(std::unique_ptr<FontAtlas> atlas, std::string& error);

  // The mouse position is for hover looks; buttons keep their own press (Button::PressDepth), so
  // `events` is not needed any more.
  void Paint(Engine& engine, Vec2 screenSize, const UiEventSystem* events, const MapPainter& map);

  // Text anywhere on screen (messages of the desktop layer itself).
  void Text(std::string_view text, const ScreenRect& box, float emPixels, Color color, TextLabel::Align align);
  void Flush();

  const FontAtlas* atlas() const { return atlas_.get(); }

 private:
  struct Vertex {
    float x, y, u, v, lx, ly;
    float r, g, b, a;
    float hw, hh, radius, mode;
    float s0, s1, s2, s3;
  };
  struct Shape {
    float radius = 0;       // corner radius in pixels (>= half the smaller side: an ellipse-ish disc)
    bool ellipse = false;   // true: an ellipse filling the rectangle
    float gradient = 0;     // lighter at the top, darker at the bottom
    float border = 0;       // rim width in pixels
    float borderLight = 0;  // rim brightness change (-1..1)
    float softness = 1;     // edge blur in pixels
  };

  void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, float cx, float cy,
            Color c, float hw, float hh, float radius, float mode, float s0, float s1, float s2, float s3);
  // `hole` (optional): a part of the window that something opaque covers later; the quads leave it out.
  void Rect(const ScreenRect& r, Color c, const Shape& s, float fill = 1.0f, const ScreenRect* hole = nullptr);
  // A rectangle of plain colour running from `top` to `bottom` (the flat inside of a box).
  void FlatQuad(float x0, float y0, float x1, float y1, Color top, Color bottom);
  void Shadow(const ScreenRect& r, float radius, float blur, float alpha, const ScreenRect* hole = nullptr);
  void Label(const TextLabel& label, const ScreenRect& r, float scale, float dim);
  // `press`: how far it is pressed in (Button::PressDepth); `hover`: the mouse is over it.
  void DefaultButton(const Button& b, const ScreenRect& r, float scale, float press, bool hover);
  void SliderLook(const Slider& s, const ScreenRect& r, float scale);
  void MapIcons(const MapProjection& view, float scale);

  std::unique_ptr<FontAtlas> atlas_;
  Program programs_[4];  // boxes, ellipses, text, flat colour
  GLuint texture_ = 0, vao_ = 0, vbo_ = 0;
  std::vector<Vertex> batch_;
  Vec2 screen_{1280, 720};
};

}  // namespace zv::desktop
